#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on Wayland alone: a headless weston without XWayland and no X server at
# all. It has to run on Qt's wayland plugin, show its main window, open its options, show its
# update pop-ups where the compositor puts them, and end in order. Seen through AT-SPI on a
# private session bus, since a headless compositor takes no input.
#   wayland_session.sh VARNEL DEMO_DIR WORK_DIR
set -euo pipefail

exe="$1"
demo="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xsession.sh"
if ! command -v weston >/dev/null; then
  echo "weston is not installed: skipped"
  exit 77
fi
for tool in dbus-daemon python3 /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps --test)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "missing python3-pyatspi (scripts/install-deps --test)" >&2; exit 1; }
trap stop_program_and_session EXIT
prepare_program_run "$exe" "$work"
unset DISPLAY XDG_SESSION_TYPE
state_tool() { python3 "$here/state_tool.py" "$@"; }
atspi() { /usr/bin/python3 "$here/wayland_atspi.py" "$@"; }

serve_demo_page "$demo" "$work"

start_session_bus "$work"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
session_pids+=($!)
# Qt offers its widgets to AT-SPI without a desktop that asks it to.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

socket="varnel-test-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
session_pids+=($!)
wait_for 20 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start"
export WAYLAND_DISPLAY="$socket"

runs=0
start_varnel() {
  runs=$((runs + 1))
  "$app/varnel" >"$work/run$runs.log" 2>&1 &
  varnel_pid=$!
}
state_files_written() { [ -s "$app/TL77.tls" ] && [ -s "$app/TL81.tls" ] && [ -s "$app/TLReglament.tls" ]; }

# 1. The main window and its options.
printf '[SETTINGS]\nStartMinimized=0\nAutoRun=0\n' >"$app/varnel.ini"
start_varnel
check "the first start writes the three state files" wait_for 30 state_files_written
check "it runs on Qt's wayland plugin, and the log says so" \
  grep -q "^Display: Wayland ($socket) through Qt's wayland plugin" "$app/log.log"
check "the main window is shown" atspi window "Варнел" 1
check "its options open" atspi options
stop_varnel
check "it ended in order: the settings file is written" grep -q '^SkinName=' "$app/varnel.ini"

# 2. Pop-ups that the compositor places: three changed releases, three pop-ups, no crash.
state_tool tick "$app/TL77.tls" "Бухгалтерский учет" "Деньги"
state_tool tick "$app/TL81.tls" "Бухгалтерия предприятия"
state_tool tick "$app/TLReglament.tls" "Бухгалтерский учет"
cp "$demo/later.html" "$work/page.html"
start_varnel
check "three pop-ups appear" atspi window "Доступны обновления !" 3
check "the program still runs" kill -0 "$varnel_pid"
stop_varnel

echo "wayland session: all checks passed"
