// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <exception>
#include <string>

class QWidget;

namespace varnel {

// The program's handler for unexpected errors (an error that ended a refresh, or one that
// escaped an event handler). Every error leaves a line in the log; the user sees one
// message box at a time, which does not block: the refresh that failed goes on to release
// its parser, and errors while the box is open only reach the log.
class ErrorReporter : public QObject {
  Q_OBJECT

 public:
  explicit ErrorReporter(QObject* parent = nullptr);
  ~ErrorReporter() override;

  // The box belongs to this window when it is given (it is placed over it).
  void setOwnerWindow(QWidget* owner) { owner_ = owner; }
  void report(const std::exception& error);
  // From now on each error gets a box of its own that report() waits on until the user has
  // closed it. For the shutdown: once the event loop has ended nothing would ever show a
  // box that does not wait, and the program would end with the error unseen.
  void setWaitForUser(bool wait) { waitForUser_ = wait; }

  // The box on screen now, or nullptr.
  QMessageBox* visibleBox() const { return box_; }

 private:
  QPointer<QWidget> owner_;
  QPointer<QMessageBox> box_;
  bool waitForUser_ = false;
};

// A line on stderr, for what nobody would see in a window.
void complain(const std::string& what);

// An error that keeps the program from starting: a line in the log, a line on stderr, and a
// message box that waits for the user.
void reportStartFailure(const std::exception& error);

}  // namespace varnel
