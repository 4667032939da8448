// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/signal_bridge.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace varnel {
namespace {

// Carries termination signals out of the handler and into the Qt event loop: the handler writes
// the signal's number as one byte into a pipe, and a notifier on the read end runs readSignals,
// which emits quitRequested for each byte. The pipe is global because a C handler is given no
// object pointer.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};

extern "C" void onSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe drops the byte: a quit is on its way already.
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
  if (pipeEnds[0] != -1) {
    throw std::logic_error("SignalBridge: only one at a time");
  }
  // Made before the handlers are installed, since they write to it. O_NONBLOCK keeps a full pipe
  // from stalling the handler and ends the read loop once the pipe is empty.
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("SignalBridge: pipe2 failed");
  }
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SignalBridge::readSignals);

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signalNumber : kSignals) {
    ::sigaction(signalNumber, &action, nullptr);
  }
}

SignalBridge::~SignalBridge() {
  // The handlers go before the pipe is closed, so that a late signal can't write to a closed or
  // reused descriptor.
  for (const int signalNumber : kSignals) {
    ::signal(signalNumber, SIG_DFL);
  }
  delete notifier_;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalBridge::readSignals() {
  unsigned char byte = 0;
  while (::read(pipeEnds[0], &byte, 1) == 1) {
    emit quitRequested(byte);
  }
}

}  // namespace varnel
