#include "app/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>

// A plain Unix socket rather than QLocalServer: the program needs no more of QtNetwork,
// and leaving that library (and libproxy behind it) out saves memory and start time.
namespace varnel {
namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "ok\n";
constexpr int kConnectTimeoutMs = 2000;
// The first process may hold the lock but not yet listen: give it a moment.
constexpr int kConnectAttempts = 10;
constexpr int kRetryPauseMs = 100;
// A request is one short line; anything longer is not one.
constexpr qsizetype kMaxRequest = 64;

// False when the path does not fit a socket address.
bool socketAddress(const QString& path, sockaddr_un& address) {
  const QByteArray encoded = QFile::encodeName(path);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) return false;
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

// One accepted connection: reads the request line, answers it, and closes.
class Connection : public QObject {
 public:
  Connection(int fd, SingleInstance* instance)
      : QObject(instance), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this, instance] {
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
        emit instance->showRequested();
      }
      finish();
    });
  }
  ~Connection() override { ::close(fd_); }

 private:
  void finish() {
    notifier_.setEnabled(false);
    deleteLater();
  }

  int fd_;
  QSocketNotifier notifier_;
  QByteArray received_;
};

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
      socketPath_(QDir(QDir::tempPath()).filePath(name_)),
      lock_(socketPath_ + QStringLiteral(".lock")) {
  // Held for the whole run, so age says nothing: only a lock whose process is gone is stale.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_ < 0) return;
  delete serverNotifier_;
  ::close(server_);
  // Removed while the lock is still held, so that it can't be a later run's socket.
  QFile::remove(socketPath_);
}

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
  sockaddr_un address;
  const auto fail = [this](const char* why) {
    qWarning("varnel: can't listen on %s: %s", qPrintable(name_), why);
    if (server_ >= 0) ::close(server_);
    server_ = -1;
    return true;
  };
  if (!socketAddress(socketPath_, address)) return fail("the path is too long");
  // With the lock held, a socket file still there was left by a process that died.
  QFile::remove(socketPath_);
  server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (server_ < 0) return fail(std::strerror(errno));
  if (::bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(address.sun_path, S_IRUSR | S_IWUSR | S_IXUSR) != 0 || ::listen(server_, 8) != 0) {
    const int error = errno;
    QFile::remove(socketPath_);
    return fail(std::strerror(error));
  }
  serverNotifier_ = new QSocketNotifier(server_, QSocketNotifier::Read, this);
  connect(serverNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
  return true;
}

void SingleInstance::acceptConnections() {
  for (;;) {
    const int client = ::accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    new Connection(client, this);
  }
}

bool SingleInstance::askRunningInstanceToShow() const {
  sockaddr_un address;
  if (!socketAddress(socketPath_, address)) return false;
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      bool sent = false;
      if (waitFor(fd, POLLOUT, kConnectTimeoutMs)) {
        sent = ::send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL) ==
               static_cast<ssize_t>(sizeof kShowRequest - 1);
      }
      // The answer tells that the request was read before this process goes.
      if (sent && waitFor(fd, POLLIN, kConnectTimeoutMs)) {
        char answer[sizeof kShowAnswer];
        [[maybe_unused]] const ssize_t got = ::read(fd, answer, sizeof answer);
      }
      ::close(fd);
      return true;
    }
    ::close(fd);
    QThread::msleep(kRetryPauseMs);
  }
  return false;
}

}  // namespace varnel
