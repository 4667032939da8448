// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

namespace varnel {

// A repeating timer of a form, counting from its start. The program's run on the system
// clock; a test hands the form timers of a clock it moves itself, so that no test sleeps
// through an interval.
class FormTimer : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual int interval() const = 0;
  // A running timer starts counting again, as QTimer's does.
  virtual void setInterval(int milliseconds) = 0;
  virtual bool isActive() const = 0;
  virtual void start() = 0;
  virtual void stop() = 0;

 signals:
  void timeout();
};

// Makes a form's timer as a child of `parent`.
using FormTimerMaker = std::function<FormTimer*(QObject* parent)>;

// A timer on the system clock.
FormTimer* makeSystemTimer(QObject* parent);

}  // namespace varnel
