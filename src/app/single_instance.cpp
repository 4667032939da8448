// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "infra/diagnostic_log.h"
#include "infra/file_io.h"
#include "infra/varnel_error.h"

// A plain Unix socket rather than QLocalServer: the program needs no more of QtNetwork,
// and leaving that library (and libproxy behind it) out saves memory and start time.
namespace varnel {
namespace {

constexpr char kLockFileName[] = "varnel.lock";
constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "ok\n";
// How long a later start tries to reach the running one, all steps together: long enough
// to wait out a few idle connections that hold the running one's slots.
constexpr int kAskTimeoutMs = 10000;
// The first process may hold the lock but not yet listen: give it a moment.
constexpr int kNotListeningAttempts = 10;
constexpr int kRetryPauseMs = 100;
// A request is one short line; anything longer is not one.
constexpr qsizetype kMaxRequest = 64;

// False when the path does not fit a socket address.
bool socketAddress(const QString& path, sockaddr_un& address) {
  const QByteArray encoded = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (encoded.isEmpty() || static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
  return true;
}

// Waits for EVENTS on FD; false on a timeout or an error.
bool waitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A folder only this user may write to: a real folder (no link), owned by the user, that
// neither the group nor others can write.
bool isPrivateFolder(const QByteArray& path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

// One accepted connection: reads the request line, answers it, and closes; one that has
// not delivered its line in time is dropped.
class ShowConnection : public QObject {
 public:
  ShowConnection(int fd, SingleInstance* instance)
      : QObject(instance),
        fd_(fd),
        instance_(instance),
        notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, &ShowConnection::readRequest);
    QTimer::singleShot(SingleInstance::kRequestTimeoutMs, this, &ShowConnection::finish);
  }
  ~ShowConnection() override { ::close(fd_); }

 private:
  void readRequest() {
    char buffer[kMaxRequest];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got <= 0) {
      finish();
      return;
    }
    received_.append(buffer, got);
    const qsizetype end = received_.indexOf('\n');
    if (end < 0) {
      if (received_.size() >= kMaxRequest) finish();
      return;
    }
    if (received_.first(end + 1) == kShowRequest) {
      // The answer tells the later start that the request was read; it may be gone already.
      [[maybe_unused]] const ssize_t sent =
          ::send(fd_, kShowAnswer, sizeof kShowAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      emit instance_->showRequested();
    }
    finish();
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    notifier_.setEnabled(false);
    instance_->connectionFinished();
    deleteLater();
  }

  int fd_;
  SingleInstance* instance_;
  QSocketNotifier notifier_;
  QByteArray received_;
  bool finished_ = false;
};

QString SingleInstance::serverNameFor(const QString& stateDirectory) {
  const QString canonical = QFileInfo(stateDirectory).canonicalFilePath();
  const QString path = canonical.isEmpty() ? QDir(stateDirectory).absolutePath() : canonical;
  const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256);
  return QStringLiteral("varnel-") + QString::fromLatin1(hash.toHex().left(32));
}

QString SingleInstance::runtimeDirectory() {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  if (xdg.startsWith('/') && isPrivateFolder(xdg)) return QFile::decodeName(xdg);
  // Not the temporary folder of TMPDIR: two starts with different ones must meet.
  const QByteArray own = "/tmp/varnel-" + QByteArray::number(::getuid());
  if (::mkdir(own.constData(), S_IRWXU) != 0 && errno != EEXIST) return {};
  // A folder someone else made under this name is never used.
  if (!isPrivateFolder(own)) return {};
  // Ours, and made 0700: a later change of its mode by the user is taken back.
  ::chmod(own.constData(), S_IRWXU);
  return QFile::decodeName(own);
}

SingleInstance::SingleInstance(const QString& stateDirectory, QObject* parent)
    : QObject(parent), lockPath_(QDir(stateDirectory).filePath(QLatin1String(kLockFileName))) {
  const QString runtime = runtimeDirectory();
  if (!runtime.isEmpty()) socketPath_ = QDir(runtime).filePath(serverNameFor(stateDirectory));
}

SingleInstance::~SingleInstance() {
  if (server_ >= 0) {
    delete serverNotifier_;
    ::close(server_);
    // Removed while the lock is still held, so that it can't be a later run's socket.
    QFile::remove(socketPath_);
  }
  if (lockFd_ >= 0) {
    // The lock goes with its file; a start that opened the file just now sees that it was
    // removed and opens it again.
    ::unlink(QFile::encodeName(lockPath_).constData());
    ::close(lockFd_);
  }
}

bool SingleInstance::lockFile() {
  const QByteArray path = QFile::encodeName(lockPath_);
  for (;;) {
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw VarnelError(lockPath_.toStdString(), errnoText(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return false;
      if (error == EINTR) continue;
      throw VarnelError(lockPath_.toStdString(), errnoText(error));
    }
    // The holder before may have removed the file between our open and our lock.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      lockFd_ = fd;
      return true;
    }
    ::close(fd);
  }
}

bool SingleInstance::claim() {
  // The kernel lets go of the lock of a process that died, so there is nothing stale.
  if (!lockFile()) {
    if (!askRunningInstanceToShow()) {
      // It lives but doesn't answer: still, its files are its own.
      qWarning("varnel: another instance holds %s but does not answer", qPrintable(lockPath_));
    }
    return false;
  }
  listen();
  return true;
}

void SingleInstance::listen() {
  sockaddr_un address;
  const auto fail = [this](const std::string& why) {
    const std::string line = "Later starts can't reach this one: " + why;
    WriteLog(0, line);
    qWarning("varnel: %s", line.c_str());
    if (server_ >= 0) ::close(server_);
    server_ = -1;
  };
  if (socketPath_.isEmpty()) return fail("no private runtime folder for the socket");
  if (!socketAddress(socketPath_, address)) {
    return fail(socketPath_.toStdString() + ": the path is too long");
  }
  // With the lock held, a socket file still there was left by a process that died.
  QFile::remove(socketPath_);
  server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (server_ < 0) return fail(errnoText(errno));
  if (::bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR | S_IXUSR) != 0 ||
      ::listen(server_, kMaxConnections) != 0) {
    const int error = errno;
    QFile::remove(socketPath_);
    return fail(socketPath_.toStdString() + ": " + errnoText(error));
  }
  serverNotifier_ = new QSocketNotifier(server_, QSocketNotifier::Read, this);
  connect(serverNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections() {
  while (connections_ < kMaxConnections) {
    const int client = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    ++connections_;
    new ShowConnection(client, this);
  }
  // Full: the rest wait in the socket's queue, which costs this process nothing.
  serverNotifier_->setEnabled(false);
}

void SingleInstance::connectionFinished() {
  --connections_;
  if (serverNotifier_ != nullptr && !serverNotifier_->isEnabled()) {
    serverNotifier_->setEnabled(true);
  }
}

bool SingleInstance::askRunningInstanceToShow() const {
  sockaddr_un address;
  if (!socketAddress(socketPath_, address)) return false;
  const QDeadlineTimer deadline(kAskTimeoutMs);
  int notListening = 0;
  while (!deadline.hasExpired()) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A full queue makes connect wait; it waits no longer than the deadline.
    const qint64 left = qMax<qint64>(deadline.remainingTime(), 1);
    const timeval limit{static_cast<time_t>(left / 1000),
                        static_cast<suseconds_t>((left % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const int waitMs = static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1));
      const bool sent = ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(sizeof kShowRequest - 1);
      // The answer tells that the request was read before this process goes.
      if (sent && waitFor(fd, POLLIN, waitMs)) {
        char answer[sizeof kShowAnswer];
        [[maybe_unused]] const ssize_t got = ::read(fd, answer, sizeof answer);
      }
      ::close(fd);
      return sent;
    }
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EINTR) continue;
    if (++notListening == kNotListeningAttempts) return false;
    QThread::msleep(kRetryPauseMs);
  }
  return false;
}

}  // namespace varnel
