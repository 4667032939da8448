// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray_watcher.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <cstdlib>

namespace varnel {
namespace {

// Finds out whether a notification area exists by two independent routes, the owner of an X11
// selection and a watcher service on the session bus, and reports a possible change in either
// through one signal. The constructor sets up each route only when its connection exists. X events
// reach nativeEventFilter, which renews the watched window through watchManager, while bus signals
// reach busChanged; both paths end in announce, which queues changed(). The signal carries no
// state, so a listener calls present(), which asks the X server and the bus afresh.
constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr int kBusTimeoutMs = 2000;

// Waits for the server's reply. The 0 for only_if_exists creates a missing atom, so the selection
// can be named before a tray manager has ever run; a result of 0 means that the request failed.
std::uint32_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
      nullptr);
  const std::uint32_t atom = reply != nullptr ? reply->atom : 0;
  // xcb allocates the reply with malloc and leaves it to the caller; free takes the null of a
  // failed request.
  std::free(reply);
  return atom;
}

xcb_window_t selectionOwner(xcb_connection_t* connection, std::uint32_t selection) {
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr);
  const xcb_window_t owner = reply != nullptr ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
  std::free(reply);
  return owner;
}

// The service's name alone is not enough, as the watcher can run with no host registered, so its
// property is read too. An error, a timeout or an empty reply counts as no host.
bool statusNotifierHostThere() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() ||
      !bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService))) {
    return false;
  }
  QDBusMessage get = QDBusMessage::createMethodCall(
      QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << QString::fromLatin1(kWatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, kBusTimeoutMs);
  // Get wraps the value in a variant, hence the two steps of unwrapping; an argument of another
  // type ends up as false.
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

}  // namespace

TrayWatcher::TrayWatcher(QObject* parent) : QObject(parent) {
  // The offscreen platform has the interface too, without a connection.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  connection_ = x11 != nullptr ? x11->connection() : nullptr;
  if (connection_ != nullptr) {
    // The screen of DISPLAY, Qt's primary one; the first when it can't be read.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // The parse returns 0 on failure. With DISPLAY at ":0.1" the screen is 1, and the selection
    // becomes _NET_SYSTEM_TRAY_S1.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    selection_ = internAtom(connection_, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    managerAtom_ = internAtom(connection_, "MANAGER");
    // Qt listens to the root window's structure events, which carry MANAGER.
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A manager that is already running has sent its MANAGER message before the filter was there,
    // so its window is looked up now; this needs selection_ to be set.
    watchManager();
  }

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    // Owner changes show the watcher service itself starting or ending; the two signals below show
    // a host coming or going while the service stays.
    auto* names = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), bus,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayWatcher::busChanged);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
      bus.connect(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                  QString::fromLatin1(kWatcherService), QString::fromLatin1(signal), this,
                  SLOT(busChanged()));
    }
  }
}

TrayWatcher::~TrayWatcher() {
  if (connection_ != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayWatcher::present() const {
  // An owned selection settles the answer without a blocking call on the bus.
  if (connection_ != nullptr && selectionOwner(connection_, selection_) != XCB_WINDOW_NONE) {
    return true;
  }
  return statusNotifierHostThere();
}

void TrayWatcher::watchManager() {
  // Cleared first, so that with no owner or a failed request no old window id is left to match a
  // later DestroyNotify.
  manager_ = 0;
  const xcb_window_t owner = selectionOwner(connection_, selection_);
  if (owner == XCB_WINDOW_NONE) return;
  // The same mask as Qt's own tray code asks for on that window, so neither undoes the other.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_generic_error_t* error = xcb_request_check(
      connection_,
      xcb_change_window_attributes_checked(connection_, owner, XCB_CW_EVENT_MASK, &mask));
  // An error: the window went meanwhile.
  if (error == nullptr) manager_ = owner;
  std::free(error);
}

bool TrayWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event made by SendEvent, as client messages are; it is masked off so that
  // they still match their case.
  switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
      const auto* client = static_cast<const xcb_client_message_event_t*>(message);
      // The second data word names the selection taken, so a manager of another screen's tray is
      // passed over.
      if (client->type == managerAtom_ && client->format == 32 &&
          client->data.data32[1] == selection_) {
        watchManager();
        announce();
      }
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (manager_ != 0 && destroyed->window == manager_) {
        // Another manager may hold the selection by now; if so, its window is watched next.
        watchManager();
        announce();
      }
      break;
    }
    default:
      break;
  }
  // Qt sees every event too.
  return false;
}

void TrayWatcher::busChanged() { announce(); }

void TrayWatcher::announce() {
  // Not from inside Qt's event handling: what listens shows and hides windows.
  QMetaObject::invokeMethod(this, &TrayWatcher::changed, Qt::QueuedConnection);
}

}  // namespace varnel
