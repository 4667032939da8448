#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a process that the program starts finds in its environment: the user's own, whatever
# the program chose for itself. The program runs where it has to choose its platform (a
# Wayland session whose compositor does not answer, with an X server beside it), and a click on
# a link in its header starts a stub xdg-open that records its arguments and environment.
#   child_environment.sh VARNEL DEMO_DIR WORK_DIR
set -euo pipefail

exe="$1"
demo="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xsession.sh"
require_session_tools xdotool python3
trap stop_program_and_session EXIT
prepare_program_run "$exe" "$work"

start_x "$work"
serve_demo_page "$demo" "$work"
export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=varnel-no-compositor

# The browser's stand-in, first on the PATH.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >"$work/opened.tmp"
env -0 >"$work/environment.tmp"
mv "$work/environment.tmp" "$work/environment"
mv "$work/opened.tmp" "$work/opened"
STUB
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
unset DBUS_SESSION_BUS_ADDRESS
# The shells on the way set these three themselves.
shell_own() { grep -zv -e '^PWD=' -e '^SHLVL=' -e '^_='; }
env -0 | shell_own | sort -z >"$work/environment.given"

printf '[SETTINGS]\nStartMinimized=0\nAutoRun=0\n' >"$app/varnel.ini"
"$app/varnel" >"$work/run.log" 2>&1 &
varnel_pid=$!
main_window() { xdotool search --onlyvisible --name '^Варнел$' 2>/dev/null | head -n1; }
main_window_shown() { [ -n "$(main_window)" ]; }
check "the main window is shown" wait_for 30 main_window_shown
check "the program chose X11 for itself" grep -q '^Display: X11 (.*): the Wayland display varnel-no-compositor does not answer' "$app/log.log"

# The first link of the header (Label2), below the caption bar.
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
xdotool mousemove $((X + 500)) $((Y + 22 + 10)) click 1
check "a click on the header's link starts the opener" wait_for 15 test -s "$work/opened"
check "... with the site's address" grep -qx 'http://www.varnel.ru' "$work/opened"
tr '\0' '\n' <"$work/environment" | grep -q '^QT_QPA_PLATFORM=' && fail "the opener inherited QT_QPA_PLATFORM"
shell_own <"$work/environment" | sort -z >"$work/environment.seen"
environment_kept() { cmp -s "$work/environment.given" "$work/environment.seen"; }
environment_kept || diff <(tr '\0' '\n' <"$work/environment.given") <(tr '\0' '\n' <"$work/environment.seen") >&2 || true
check "the opener gets the environment the program was given, unchanged" environment_kept
stop_varnel

echo "child environment: all checks passed"
