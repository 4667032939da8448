# Sourced by the end-to-end run, the package test and the footprint measurement: a private X
# server with a tray host, and helpers to wait for things and to check them. Everything
# started here is stopped on exit.

declare -a session_pids=()

session_cleanup() {
  local pid
  for pid in "${session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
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

# start_x WORKDIR: Xvfb on a free display, exported as DISPLAY.
start_x() {
  local displayFile="$1/display"
  rm -f "$displayFile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayFile" 2>"$1/xvfb.log" &
  session_pids+=($!)
  wait_for 20 test -s "$displayFile" || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$displayFile")"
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

# check WHAT COMMAND...: runs COMMAND, and the caller's fail WHAT when it fails.
check() {
  local what="$1"
  shift
  "$@" || fail "$what"
  echo "ok: $what"
}
