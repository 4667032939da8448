#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A tray that comes after the program, as at login when the panel starts beside the autostart
# entries: the program starts into the tray with no tray there, waits on the task bar, and
# moves into the tray the moment one appears; a tray that goes gives the window back to the
# task bar, and its return takes it again. Both kinds of host: an XEmbed tray (trayer) and a
# StatusNotifierWatcher with a host on a private D-Bus.
#   late_tray.sh VARNEL DEMO_DIR WORK_DIR
set -euo pipefail

exe="$1"
demo="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xsession.sh"
require_session_tools trayer xdotool xwininfo xprop dbus-daemon dbus-send python3
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ||
  { echo "missing python3-dbus or python3-gi (scripts/install-deps)" >&2; exit 1; }
trap stop_program_and_session EXIT
prepare_program_run "$exe" "$work"

start_x "$work"
serve_demo_page "$demo" "$work"
# A session bus of this run's own, with no watcher on it until one is started.
start_session_bus "$work"

printf '[SETTINGS]\nStartMinimized=1\nAutoRun=0\n' >"$app/varnel.ini"
start_varnel() {
  "$app/varnel" >"$work/$1.log" 2>&1 &
  varnel_pid=$!
}
main_window() { xdotool search --onlyvisible --name '^Варнел$' 2>/dev/null | head -n1; }
main_window_hidden() { [ -z "$(main_window)" ]; }
# On the screen and minimised: with no window manager here the window stays mapped, marked
# iconic for the task bar.
waits_on_task_bar() {
  local window
  window="$(main_window)"
  [ -n "$window" ] && xprop -id "$window" WM_HINTS | grep -q 'Initial state is Iconic'
}

# 1. XEmbed.
start_varnel xembed
# The tray comes once the program has settled without one.
check "no tray: the window waits on the task bar" wait_for 30 waits_on_task_bar
start_tray "$work"
trayer_pid="${session_pids[-1]}"
icon_docked() { xwininfo -tree -id "$tray_window" | grep -q '("varnel" '; }
in_xembed_tray() { icon_docked && main_window_hidden; }
check "XEmbed: a tray that comes late takes the icon, and the window leaves the screen" \
  wait_for 15 in_xembed_tray
kill "$trayer_pid"
check "XEmbed: the tray gone, the window is back on the task bar" wait_for 15 waits_on_task_bar
start_tray "$work"
trayer_pid="${session_pids[-1]}"
check "XEmbed: the tray back, the window is in it again" wait_for 15 in_xembed_tray
check "the log names the display" grep -q '^Display: X11 (' "$app/log.log"
stop_varnel
kill "$trayer_pid"
wait_for 10 bash -c "! kill -0 $trayer_pid 2>/dev/null" || fail "trayer did not end"

# 2. StatusNotifierItem.
start_watcher() {
  : >"$work/items"
  /usr/bin/python3 "$here/sni_watcher.py" "$work/items" 2>>"$work/watcher.log" &
  watcher_pid=$!
  session_pids+=($watcher_pid)
}
start_varnel sni
check "no host: the window waits on the task bar" wait_for 30 waits_on_task_bar
start_watcher
in_sni_host() { test -s "$work/items" && main_window_hidden; }
check "SNI: a host that comes late gets the item, and the window leaves the screen" \
  wait_for 15 in_sni_host
kill "$watcher_pid"
check "SNI: the host gone, the window is back on the task bar" wait_for 15 waits_on_task_bar
start_watcher
check "SNI: the host back, the item registers again and the window is in it" \
  wait_for 15 in_sni_host
# As if it had started in the tray: a click shows the window, no longer minimised.
dbus-send --session --type=method_call --dest="$(tail -n1 "$work/items")" /StatusNotifierItem \
  org.kde.StatusNotifierItem.Activate int32:0 int32:0
shown_normal() {
  local window
  window="$(main_window)"
  [ -n "$window" ] && xprop -id "$window" WM_HINTS | grep -q 'Initial state is Normal'
}
check "SNI: a click shows the window as it was before it waited" wait_for 10 shown_normal
stop_varnel

echo "late tray: all checks passed"
