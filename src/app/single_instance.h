// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

class QSocketNotifier;

namespace varnel {

// One running program per folder of state files, since two would write the same files.
// The first process holds a lock on a file in that folder and listens on a local socket in
// the user's runtime folder; a later one finds the lock taken, asks the first to show its
// window, and is told to leave.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // Connections served at once; a later one waits until one of them has gone.
  static constexpr int kMaxConnections = 4;
  // A connection that has not delivered its request by then is dropped.
  static constexpr int kRequestTimeoutMs = 2000;

  explicit SingleInstance(const QString& stateDirectory, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the one for the folder. False when a running copy holds
  // it; that one has then been asked to show its window. Throws VarnelError when the lock
  // can't be taken for another reason (the lock file can't be opened or locked).
  bool claim();

  QString lockFilePath() const { return lockPath_; }
  // Empty when the user has no private runtime folder: then no later start can reach this
  // one, but the lock still keeps it alone.
  QString socketPath() const { return socketPath_; }

  // Derived from the folder's absolute path, so every way of naming it agrees.
  static QString serverNameFor(const QString& stateDirectory);
  // $XDG_RUNTIME_DIR when it is the user's own and no one else may write there; otherwise
  // a folder of ours made so in /tmp; empty when neither can be had.
  static QString runtimeDirectory();

 signals:
  // A later start asked this one to show its window.
  void showRequested();

 private:
  friend class ShowConnection;

  bool lockFile();
  void listen();
  void acceptConnections();
  void connectionFinished();
  bool askRunningInstanceToShow() const;

  QString lockPath_;
  QString socketPath_;
  int lockFd_ = -1;
  int server_ = -1;
  int connections_ = 0;
  QSocketNotifier* serverNotifier_ = nullptr;
};

}  // namespace varnel
