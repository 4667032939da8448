# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end run, the package test and the footprint measurement: a private X
# server with a tray host, and helpers to wait for things and to check them. Everything
# started here is stopped on exit.

declare -a session_pids=()
session_demo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../share/demo" && pwd)"

session_cleanup() {
  local pid
  for pid in "${session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}

# require_session_tools TOOL...: skips the run (exit 77) without Xvfb, fails without a TOOL.
require_session_tools() {
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is not installed: skipped"
    exit 77
  fi
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps --test)" >&2; exit 1; }
  done
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if ((SECONDS >= deadline)); then
      return 1
    fi
    sleep 0.1
  done
}

# serve_page PAGE LOG [OPTION...]: the demo's page server (OPTIONs are its own) for the file
# PAGE on a free port of 127.0.0.1, its requests logged to LOG (NAME.log, the port in
# NAME.port), stopped on exit; sets page_url to the release page's address on it.
serve_page() {
  local page="$1" log="$2"
  local portFile="${log%.log}.port"
  shift 2
  rm -f "$portFile"
  python3 "$session_demo/serve.py" "$page" "$@" --port-file "$portFile" >/dev/null 2>"$log" &
  session_pids+=($!)
  wait_for 20 test -s "$portFile" || { echo "the page server did not start" >&2; return 1; }
  page_url="http://127.0.0.1:$(cat "$portFile")/table_renew/index.php"
}

# serve_demo_page DEMO_DIR WORK: the demo's earlier page served from WORK/page.html (a run may
# put the later one in its place), and the program pointed at it.
serve_demo_page() {
  cp "$1/earlier.html" "$2/page.html"
  serve_page "$2/page.html" "$2/server.log" || fail "the page server did not start"
  export VARNEL_RELEASE_URL="$page_url"
}

# start_session_bus WORK: a D-Bus session bus of this run's own, exported.
start_session_bus() {
  dbus-daemon --session --nofork --print-address=3 3>"$1/bus" 2>"$1/dbus.log" &
  session_pids+=($!)
  wait_for 20 test -s "$1/bus" || fail "dbus-daemon did not start"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$1/bus")"
}

# start_x WORKDIR: Xvfb on a free display, exported as DISPLAY once it answers.
# -noreset: without it the server resets when its last client leaves, and a
# client that connects during the reset is refused.
start_x() {
  local displayFile="$1/display"
  rm -f "$displayFile"
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$displayFile" 2>"$1/xvfb.log" &
  session_pids+=($!)
  wait_for 20 test -s "$displayFile" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$displayFile")"
  wait_for 20 xdpyinfo_answers || { echo "Xvfb does not answer on $DISPLAY" >&2; return 1; }
}

xdpyinfo_answers() {
  xdpyinfo >/dev/null 2>&1
}

# start_tray WORKDIR: trayer as the notification area; sets tray_window.
start_tray() {
  trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    --transparent false >"$1/trayer.log" 2>&1 &
  session_pids+=($!)
  tray_window=""
  wait_for 20 find_tray_window || { echo "trayer did not start" >&2; return 1; }
}

find_tray_window() {
  tray_window="$(xdotool search --onlyvisible --classname '^panel$' 2>/dev/null | head -n1)"
  [ -n "$tray_window" ]
}

# The number of windows below the tray host: an icon docked in it adds some.
tray_descendants() {
  xwininfo -tree -id "$tray_window" | grep -cE '^ +0x' || true
}

# visible_windows NAME: how many mapped windows carry NAME in their title.
visible_windows() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l
}

# screenshot FILE: a picture of the screen once it has settled, two in a row alike, so that
# what was just shown is painted in it; after 10 s the last one as it is.
screenshot() {
  local previous="" current deadline=$((SECONDS + 10))
  while :; do
    import -window root "$1"
    current="$(md5sum <"$1")"
    if [ "$current" = "$previous" ] || ((SECONDS >= deadline)); then
      return 0
    fi
    previous="$current"
  done
}

# report_failure WHAT SCREENSHOT LOG...: says what failed, keeps a picture of the screen and
# prints the logs.
report_failure() {
  echo "FAILED: $1" >&2
  import -window root "$2" 2>/dev/null || true
  local log
  for log in "${@:3}"; do
    echo "--- $log" >&2
    cat "$log" >&2
  done
}

# fail WHAT: the run's failure, with a picture of the screen and every log of its folder
# $work; a run may have its own.
fail() {
  report_failure "$*" "$work/failure.png" "$work"/*.log
  exit 1
}

# check WHAT COMMAND...: runs COMMAND, and fail WHAT when it fails.
check() {
  local what="$1"
  shift
  "$@" || fail "$what"
  echo "ok: $what"
}

# The program under test, varnel_pid while it runs; a failed check stops it too.
varnel_pid=""
stop_program_and_session() {
  [ -z "$varnel_pid" ] || kill -TERM "$varnel_pid" 2>/dev/null || true
  session_cleanup
}

# stop_varnel: ends the program with SIGTERM; any status but 0 is the caller's fail.
stop_varnel() {
  kill -TERM "$varnel_pid"
  local status=0
  wait "$varnel_pid" || status=$?
  varnel_pid=""
  [ "$status" -eq 0 ] || fail "varnel ended with status $status after SIGTERM"
}

# prepare_program_run EXE WORK: the program and its page helper copied alone into WORK/app
# (set as app), with a home and XDG folders of their own under WORK, on the real X server of
# this run whatever the caller's environment says (the widget tests' offscreen platform, say).
prepare_program_run() {
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  # In a sanitizer build: system libraries' leaks are suppressed by their module names,
  # which only the slow unwinder reliably finds (libdbus' realloc loses its callers otherwise).
  if [ -n "${LSAN_OPTIONS:-}" ]; then
    export LSAN_OPTIONS="$LSAN_OPTIONS:fast_unwind_on_malloc=0"
  fi
  rm -rf "$2"
  mkdir -p "$2/app"
  app="$2/app"
  cp "$1" "$app/varnel"
  cp "$(dirname "$1")/varnel-fetch" "$app/varnel-fetch"
  export HOME="$2/home" XDG_CONFIG_HOME="$2/config" XDG_STATE_HOME="$2/state"
  export XDG_RUNTIME_DIR="$2/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}
