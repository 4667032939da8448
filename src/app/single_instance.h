#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QtGlobal>

class QSocketNotifier;

namespace varnel {

// One running program per working directory, since two would write the same files. The
// first process holds a lock file and listens on a local socket; a later one finds the
// lock taken, asks the first to show its window, and is told to leave.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const QString& workingDirectory, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the one for the directory. False when another holds it;
  // that one has then been asked to show its window.
  bool claim();

  // Derived from the directory's absolute path, so every way of naming it agrees.
  static QString serverNameFor(const QString& workingDirectory);

 signals:
  // A later start asked this one to show its window.
  void showRequested();

 private:
  void acceptConnections();
  bool askRunningInstanceToShow() const;

  QString name_;
  QString socketPath_;  // the socket file, in the temporary folder
  QLockFile lock_;
  int server_ = -1;
  QSocketNotifier* serverNotifier_ = nullptr;
};

}  // namespace varnel
