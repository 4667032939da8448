// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;

namespace varnel {

// Tells when a notification area comes or goes, by the signals of both kinds: the X11 tray
// manager's selection _NET_SYSTEM_TRAY_S<screen> (announced by its MANAGER message on the
// root window, gone with the manager's window) and the StatusNotifierWatcher on the session
// bus (its name's owner, and its host's registration).
class TrayWatcher : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit TrayWatcher(QObject* parent = nullptr);
  ~TrayWatcher() override;

  // Whether a notification area is there now, asked of the X server and the bus. Not of Qt:
  // Qt decides once per run, when it first looks, whether a StatusNotifierItem host is
  // there, and a host that comes later would never be used.
  bool present() const;

 signals:
  // Something changed; present() says what there is now.
  void changed();

 protected:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private slots:
  void busChanged();

 private:
  // Watches the present manager's window for its end; none: nothing to watch.
  void watchManager();
  void announce();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t selection_ = 0;
  std::uint32_t managerAtom_ = 0;
  std::uint32_t manager_ = 0;
};

}  // namespace varnel
