#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace varnel {
namespace {

constexpr char kShowRequest[] = "show\n";
constexpr int kConnectTimeoutMs = 2000;
// The first process may hold the lock but not yet listen: give it a moment.
constexpr int kConnectAttempts = 10;
constexpr int kRetryPauseMs = 100;

}  // namespace

QString SingleInstance::serverNameFor(const QString& workingDirectory) {
  const QString canonical = QFileInfo(workingDirectory).canonicalFilePath();
  const QString path = canonical.isEmpty() ? QDir(workingDirectory).absolutePath() : canonical;
  const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("varnel-") + QString::fromLatin1(hash.toHex().left(32));
}

SingleInstance::SingleInstance(const QString& workingDirectory, QObject* parent)
    : QObject(parent),
      name_(serverNameFor(workingDirectory)),
      lock_(QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock"))) {
  // Held for the whole run, so age says nothing: only a lock whose process is gone is stale.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
  // tryLock clears a lock left by a process that died.
  if (!lock_.tryLock(0)) {
    if (!askRunningInstanceToShow()) {
      // It lives but doesn't answer: still, its files are its own.
      qWarning("varnel: another instance holds %s but does not answer",
               qPrintable(lock_.fileName()));
    }
    return false;
  }
  // With the lock held, a socket file still there was left by a process that died.
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
  if (!server_->listen(name_)) {
    qWarning("varnel: can't listen on %s: %s", qPrintable(name_),
             qPrintable(server_->errorString()));
  }
  return true;
}

void SingleInstance::acceptConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->canReadLine() && socket->readLine() == kShowRequest) {
        socket->write("ok\n");
        emit showRequested();
      }
    });
  }
}

bool SingleInstance::askRunningInstanceToShow() const {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
      socket.write(kShowRequest);
      socket.waitForBytesWritten(kConnectTimeoutMs);
      // The answer tells that the request was read before this process goes.
      socket.waitForReadyRead(kConnectTimeoutMs);
      return true;
    }
    QThread::msleep(kRetryPauseMs);
  }
  return false;
}

}  // namespace varnel
