#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tray icon on both kinds of host, with the real program and its helper under Xvfb: an
# XEmbed tray (trayer), where a double-click shows the window and a single click does nothing,
# and a StatusNotifierItem host (a watcher on a private D-Bus), whose click is an Activate call
# that shows the window too; there the item's icon name, pixmaps and (empty) tool tip are read
# back as a host reads them.
#   tray_hosts.sh VARNEL DEMO_DIR WORK_DIR
set -euo pipefail

exe="$1"
demo="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xsession.sh"
require_session_tools trayer xdotool xwininfo dbus-daemon dbus-send python3
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ||
  { echo "missing python3-dbus or python3-gi (scripts/install-deps)" >&2; exit 1; }
trap stop_program_and_session EXIT
prepare_program_run "$exe" "$work"
# The icon theme holds the program's icon, as an installed program's does.
export XDG_DATA_DIRS="$here/../../share:/usr/local/share:/usr/share"
# The session bus is one of this run's own (or none, for the XEmbed host).
unset DBUS_SESSION_BUS_ADDRESS

start_x "$work"
serve_demo_page "$demo" "$work"

# Each start goes into the tray at once; a click has to bring the window back.
page_read() { grep -q 'GET /table_renew/index.php' "$work/server.log"; }
printf '[SETTINGS]\nStartMinimized=1\nAutoRun=0\n' >"$app/varnel.ini"
start_varnel() {
  "$app/varnel" >"$work/$1.log" 2>&1 &
  varnel_pid=$!
}
main_window_shown() { [ "$(visible_windows '^Варнел$')" -ge 1 ]; }
main_window_hidden() { [ "$(visible_windows '^Варнел$')" -eq 0 ]; }

# 1. XEmbed: trayer docks the icon as a window of the program.
start_tray "$work"
tray_before="$(tray_descendants)"
start_varnel xembed
icon_docked() { [ "$(tray_descendants)" -gt "$tray_before" ]; }
check "XEmbed: the icon docks in the tray" wait_for 30 icon_docked
check "XEmbed: the window went to the tray" wait_for 10 main_window_hidden
# Ours by its window class; its title is Qt's business.
icon_window="$(xwininfo -tree -id "$tray_window" | awk '/\("varnel" / {print $1; exit}')"
[ -n "$icon_window" ] || fail "XEmbed: no icon window in the tray"
# The program's windows on the screen: the icon's, and the tray's menu while it is open.
program_windows() { xdotool search --onlyvisible --classname '^varnel$' 2>/dev/null | wc -l; }
windows_before="$(program_windows)"
xdotool mousemove --window "$icon_window" 6 6 click 1
# The program handles its clicks in order: once the menu of a right-click after it is open,
# the single click has had whatever effect it has.
xdotool click 3
menu_open() { [ "$(program_windows)" -gt "$windows_before" ]; }
check "XEmbed: a right-click opens the tray's menu" wait_for 10 menu_open
check "XEmbed: a single click does nothing" main_window_hidden
xdotool key Escape
menu_closed() { [ "$(program_windows)" -eq "$windows_before" ]; }
check "XEmbed: Escape closes the menu" wait_for 10 menu_closed
xdotool mousemove --window "$icon_window" 6 6 click --repeat 2 --delay 60 1
check "XEmbed: a double-click shows the window" wait_for 10 main_window_shown
stop_varnel
kill "${session_pids[-1]}" 2>/dev/null || true

# 2. StatusNotifierItem: a private session bus with a watcher that has a host.
start_session_bus "$work"
: >"$work/items"
/usr/bin/python3 "$here/sni_watcher.py" "$work/items" 2>"$work/watcher.log" &
session_pids+=($!)
watcher_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
    grep -q 'boolean true'
}
wait_for 20 watcher_up || fail "the watcher did not start"

start_varnel sni
check "SNI: the icon registers with the watcher" wait_for 30 test -s "$work/items"
check "SNI: the window went to the tray" wait_for 10 main_window_hidden
check "SNI: the page was read" page_read
item="$(head -n1 "$work/items")"
described="$(/usr/bin/python3 "$here/sni_watcher.py" --describe "$item")"
echo "$described"
check "SNI: the item names its icon in the theme" grep -qx 'IconName=ru.varnel.Varnel' <<<"$described"
check "SNI: ... and carries its pixmaps" grep -Eq '^IconPixmap=[0-9]+x[0-9]+' <<<"$described"
check "SNI: the tool tip is empty" grep -qx 'ToolTip=|' <<<"$described"
dbus-send --session --type=method_call --dest="$item" /StatusNotifierItem \
  org.kde.StatusNotifierItem.Activate int32:0 int32:0
check "SNI: a click (Activate) shows the window" wait_for 10 main_window_shown
stop_varnel

echo "tray hosts: all checks passed"
