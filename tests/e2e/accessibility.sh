#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a screen reader meets it: a private session bus with the accessibility
# bus of at-spi2-core on it, Xvfb and a release page on 127.0.0.1; accessible_tree.py walks
# the program's accessible tree and works it through accessible actions.
#   accessibility.sh VARNEL DEMO_DIR WORK_DIR
set -euo pipefail

exe="$1"
demo="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xsession.sh"
require_session_tools python3
# The screen reader's side: without at-spi2-core or its Python bindings the run is skipped.
bus_launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && bus_launcher="$candidate" && break
done
reader_python=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then
    reader_python="$candidate"
    break
  fi
done
if [ -z "$bus_launcher" ] || [ -z "$reader_python" ] || ! command -v dbus-daemon >/dev/null ||
  ! command -v dbus-send >/dev/null; then
  echo "at-spi2-core, python3-pyatspi, dbus-daemon or dbus-send is not installed: skipped"
  exit 77
fi

trap stop_program_and_session EXIT
prepare_program_run "$exe" "$work"

fail() {
  report_failure "$*" "$work/failure.png" "$work"/*.log
  exit 1
}

start_x "$work"

# A session bus of this run's own, and the accessibility bus that it starts on request.
unset DBUS_SESSION_BUS_ADDRESS
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus.address" \
  2>"$work/bus.log" &
session_pids+=($!)
wait_for 20 test -s "$work/bus.address" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus.address")"
export DBUS_SESSION_BUS_ADDRESS
"$bus_launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
session_pids+=($!)
a11y_bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1
}
wait_for 30 a11y_bus_up || fail "the accessibility bus did not start"

cp "$demo/earlier.html" "$work/page.html"
serve_page "$work/page.html" "$work/server.log" || fail "the page server did not start"
export VARNEL_RELEASE_URL="$page_url"
# Qt speaks to the accessibility bus even where no screen reader has asked for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

printf '[SETTINGS]\nStartMinimized=0\nAutoRun=0\n' >"$app/varnel.ini"
"$app/varnel" >"$work/varnel.log" 2>&1 &
varnel_pid=$!
state_files_written() { [ -s "$app/TL77.tls" ] && [ -s "$app/TL81.tls" ] && [ -s "$app/TLReglament.tls" ]; }
check "the first refresh writes the state files" wait_for 60 state_files_written

tree_status=0
PYTHONPATH="$here" "$reader_python" "$here/accessible_tree.py" "$app" "$demo/later.html" \
  "$work/page.html" || tree_status=$?
import -window root "$work/accessibility.png" 2>/dev/null || true
[ "$tree_status" -eq 0 ] || fail "the accessible tree or its actions (above)"
stop_varnel
echo "accessibility: all checks passed"
