#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, copied with its helper into a fresh folder, run under Xvfb with a tray host and a
# release page on 127.0.0.1: first start, orderly end by SIGTERM, a second start that only
# wakes the first, an announced change, and a start into the tray.
#   run_e2e.sh VARNEL DEMO_DIR WORK_DIR
set -euo pipefail

exe="$1"
demo="$2"
work="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xsession.sh"
require_session_tools trayer xdotool xwininfo import python3
trap stop_program_and_session EXIT
prepare_program_run "$exe" "$work"
mkdir -p "$work/elsewhere"
state_tool() { python3 "$here/state_tool.py" "$@"; }

fail() {
  report_failure "$*" "$work/failure.png" "$work"/run*.log
  exit 1
}

start_x "$work"
start_tray "$work"

serve_demo_page "$demo" "$work"

runs=0
# Started from another folder: the program's files must still go beside it.
start_varnel() {
  runs=$((runs + 1))
  (cd "$work/elsewhere" && exec "$app/varnel") >"$work/run$runs.log" 2>&1 &
  varnel_pid=$!
}
main_window_shown() { [ "$(visible_windows '^Варнел$')" -ge 1 ]; }
main_window_hidden() { [ "$(visible_windows '^Варнел$')" -eq 0 ]; }
state_files_written() { [ -s "$app/TL77.tls" ] && [ -s "$app/TL81.tls" ] && [ -s "$app/TLReglament.tls" ]; }

# 1. First start: no settings, no state. The window should stay, so StartMinimized is off.
printf '[SETTINGS]\nStartMinimized=0\n' >"$app/varnel.ini"
start_varnel
check "the first start writes the three state files" wait_for 30 state_files_written
check "the main window is shown" wait_for 30 main_window_shown
check "the 7.7 table holds the page's 32 products" test "$(state_tool rows "$app/TL77.tls")" -eq 32
check "nothing lands in the folder it was started from" test -z "$(ls -A "$work/elsewhere")"
# The page is read by the helper: the resident program maps no network, TLS or HTML library.
page_libraries() { grep -E 'lib(curl|ssl|crypto|gnutls|nghttp2|ssh2?|ldap|gssapi|krb5|gumbo|seccomp)[.-]' "/proc/$varnel_pid/maps" || true; }
check "the program maps neither libcurl, its TLS libraries nor gumbo" test -z "$(page_libraries)"
check "nothing lands in the XDG folders" test ! -e "$XDG_STATE_HOME" -a ! -e "$XDG_CONFIG_HOME/varnel"
import -window root "$work/first-start.png"

# 2. A second start for the same folder wakes the first and leaves at once.
folder_state() { (cd "$app" && stat -c '%n %s %y' . .[!.]* * 2>/dev/null; cat varnel.ini) }
before="$(folder_state)"
second_status=0
timeout 20 "$app/varnel" >"$work/run-second.log" 2>&1 || second_status=$?
check "a second start ends with status 0" test "$second_status" -eq 0
check "the first one still runs" kill -0 "$varnel_pid"
after="$(folder_state)"
[ "$after" = "$before" ] || diff <(echo "$before") <(echo "$after") >&2 || true
check "the second start wrote nothing in the program's folder" test "$after" = "$before"

# 3. SIGTERM ends the program in order: settings file and autostart entry.
stop_varnel
ini="$(tr -d '\r' <"$app/varnel.ini")"
# The key that was there keeps its line; the three missing ones follow in their order.
check "the settings file holds the four keys" test "$ini" = "$(printf '[SETTINGS]\nStartMinimized=0\nSkinName=BlueGauze (internal)\nAutoRun=1\nAutoMode=1')"
entry="$XDG_CONFIG_HOME/autostart/VRN.desktop"
check "the autostart entry is written" test -f "$entry"
check "the autostart entry starts this program" grep -qxF "Exec=\"$app/varnel\"" "$entry"

# 4. Ticked products whose release changed get a pop-up each; an unchanged ticked one does not.
state_tool tick "$app/TL77.tls" "Бухгалтерский учет" "Деньги"
state_tool tick "$app/TL81.tls" "Бухгалтерия предприятия"
state_tool tick "$app/TLReglament.tls" "Бухгалтерский учет"
old_date="$(state_tool cell "$app/TL77.tls" "Зарплата и Кадры" date)"
cp "$demo/later.html" "$work/page.html"
start_varnel
# Their title is the caption alone: nothing appended to it.
popups_shown() { [ "$(visible_windows '^Доступны обновления !$')" -eq 3 ]; }
check "three pop-ups appear, titled with their caption alone" wait_for 60 popups_shown
saved_new_release() { [ "$(state_tool cell "$app/TL77.tls" "Бухгалтерский учет" release)" = "7.70.403" ]; }
check "the saved 7.7 row takes the new release" wait_for 30 saved_new_release
check "... and the new date" test "$(state_tool cell "$app/TL77.tls" "Бухгалтерский учет" date)" = "18.02.2008"
check "the saved 8.1 row takes the new date" test "$(state_tool cell "$app/TL81.tls" "Бухгалтерия предприятия" date)" = "20.02.2008"
check "an unticked product keeps its old date" test "$(state_tool cell "$app/TL77.tls" "Зарплата и Кадры" date)" = "$old_date"
screenshot "$work/popups.png"
stop_varnel
check "the pop-ups are gone with the program" test "$(visible_windows 'Доступны обновления !')" -eq 0

# 5. StartMinimized: the window appears, goes to the tray, and the icon docks in the tray host.
sed -i 's/^StartMinimized=0/StartMinimized=1/' "$app/varnel.ini"
tray_before="$(tray_descendants)"
start_varnel
icon_docked() { [ "$(tray_descendants)" -gt "$tray_before" ]; }
check "the tray icon appears" wait_for 30 icon_docked
check "the main window is hidden" wait_for 10 main_window_hidden
# Ours by its window class; its title is Qt's business.
icon_window="$(xwininfo -tree -id "$tray_window" | awk '/\("varnel" / {print $1; exit}')"
[ -n "$icon_window" ] || fail "no window of the program in the tray"
icon_colours=0
icon_painted() {
  icon_colours="$(import -window "$icon_window" png:- | identify -format '%k' -)"
  [ "$icon_colours" -gt 4 ]
}
check "the icon shows a picture, not a blank square" wait_for 10 icon_painted
echo "the icon's colours: $icon_colours"
screenshot "$work/tray.png"
stop_varnel
icon_gone() { [ "$(tray_descendants)" -eq "$tray_before" ]; }
check "the icon leaves the tray with the program" wait_for 10 icon_gone
check "the setting survives" grep -q '^StartMinimized=1' "$app/varnel.ini"

# 6. SIGTERM while the first refresh waits for a page the server holds back for a minute: the
#    helper is killed and the program ends in order at once, without ever showing its window.
sed -i 's/^StartMinimized=1/StartMinimized=0/' "$app/varnel.ini"
states_before="$(cat "$app"/*.tls | md5sum)"
state_files_kept() { [ "$(cat "$app"/*.tls | md5sum)" = "$states_before" ]; }
serve_page "$work/page.html" "$work/slow-server.log" --delay 60 ||
  fail "the slow page server did not start"
VARNEL_RELEASE_URL="$page_url" start_varnel
request_held() { grep -q 'holding' "$work/slow-server.log"; }
check "the first refresh is waiting for the page" wait_for 20 request_held
helper_running() { pgrep -f -P "$varnel_pid" varnel-fetch >/dev/null; }
check "the page is read by the helper" helper_running
t0=$(date +%s%3N)
kill -TERM "$varnel_pid"
window_seen=0
deadline=$((SECONDS + 30))
while kill -0 "$varnel_pid" 2>/dev/null && ((SECONDS < deadline)); do
  main_window_shown && window_seen=1
  sleep 0.02
done
t1=$(date +%s%3N)
kill -0 "$varnel_pid" 2>/dev/null && fail "still running 30 s after SIGTERM"
status=0
wait "$varnel_pid" || status=$?
echo "SIGTERM during the held read: ended after $((t1 - t0)) ms"
check "it ends before the server answers" test $((t1 - t0)) -lt 30000
check "it ends with status 0" test "$status" -eq 0
check "its window never appeared" test "$window_seen" -eq 0
check "its settings were written" grep -q '^StartMinimized=0' "$app/varnel.ini"
check "the state files are kept as they were" state_files_kept
check "no helper is left" test -z "$(pgrep -f "$app/varnel-fetch" || true)"

# 7. Stored files that are no regular files block nothing: a FIFO as the settings file and as
#    "TL77.tls". The settings file and the autostart entry stay as they are.
app="$work/fifo"
mkdir -p "$app"
cp "$exe" "$app/varnel"
mkfifo "$app/varnel.ini" "$app/TL77.tls"
entry_before="$(cat "$entry")"
start_varnel
check "with FIFOs for the settings and a state file the window appears" wait_for 30 main_window_shown
check "the log says the settings file can't be read" grep -q 'varnel.ini: cannot be read' "$app/log.log"
check "... and that TL77.tls can't be opened" grep -q 'TL77.tls: cannot open' "$app/log.log"
stop_varnel
check "the settings FIFO is still a FIFO" test -p "$app/varnel.ini"
check "the state FIFO is still a FIFO" test -p "$app/TL77.tls"
check "the autostart entry is as it was" test "$(cat "$entry")" = "$entry_before"

# 8. A state file of 100 MB garbage is refused without being read: a short error, and the
#    window soon (the figure is printed, not asserted).
app="$work/garbage"
mkdir -p "$app"
cp "$exe" "$app/varnel"
head -c 100000000 /dev/urandom >"$app/TL81.tls"
garbage_sum="$(md5sum <"$app/TL81.tls")"
started_ns="$(date +%s%N)"
start_varnel
check "with a 100 MB garbage state file the window appears" wait_for 60 main_window_shown
echo "figure: window after $(( ($(date +%s%N) - started_ns) / 1000000 )) ms with a 100 MB garbage TL81.tls"
error_line="$(grep 'TL81.tls' "$app/log.log" | head -n1)"
check "the error names TL81.tls" test -n "$error_line"
check "the error stays short ($(printf '%s' "$error_line" | wc -c) bytes)" \
  test "$(printf '%s' "${error_line#Unexpected error: }" | wc -c)" -le 200
stop_varnel
check "the garbage file is left as it was" test "$(md5sum <"$app/TL81.tls")" = "$garbage_sum"

echo "e2e: all checks passed; screenshots in $work"
