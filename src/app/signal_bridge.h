// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace varnel {

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the GUI thread, so that they end the
// program in order. The handler only writes a byte into a pipe, which is all a signal
// handler may safely do; a notifier on the other end reads it in the event loop.
// One object at a time; its destruction restores the default handlers.
class SignalBridge : public QObject {
  Q_OBJECT

 public:
  explicit SignalBridge(QObject* parent = nullptr);
  ~SignalBridge() override;

 signals:
  void quitRequested(int signalNumber);

 private:
  void readSignals();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace varnel
