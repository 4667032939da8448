#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures varnel against a plain Qt Widgets program with the same widget set (a tab widget,
# three table views of 150 rows, a tray icon, the default skin's style sheet) under Xvfb:
# resident and private dirty memory once the window is up (for varnel: after its first
# refresh of a page with 150 rows a table), the time from start to the shown window (varnel's
# page download, timed apart, taken off), and the CPU used while idle (varnel in the tray)
# over IDLE seconds.
#   bench/footprint/measure.sh BUILD_DIR [RUNS] [IDLE]
set -euo pipefail
build="$(cd "$1" && pwd)"
runs="${2:-5}"
idle="${3:-20}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$build/footprint"
source "$root/tests/e2e/xsession.sh"
trap session_cleanup EXIT

# The program and its helper alone in $work/app, with a home and XDG folders of their own.
prepare_program_run "$build/bin/varnel" "$work"
start_x "$work"
start_tray "$work"
python3 "$root/bench/grown_page.py" "$work/page.html"
serve_page "$work/page.html" "$work/server.log"
url="$page_url"
export VARNEL_RELEASE_URL="$url"
# Pages of a file just written count as private dirty memory of whoever maps them until they
# reach the disk: both programs are written back first, as installed programs are.
sync "$work/app/varnel" "$work/app/varnel-fetch" "$build/bin/varnel-footprint-bare"

now_ms() { date +%s%3N; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
dirty_kib() { awk '/^Private_Dirty:/ {print $2}' "/proc/$1/smaps_rollup"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# A window of the process, big enough to be a main window (the tray icon is a small one).
shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry:/ {split($2, s, "x"); print s[1]}')" -gt 100 ] && return 0
  done
  return 1
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# A first run fills the state files, so that every measured start is an ordinary one
# (one download, no first-run double download).
printf '[SETTINGS]\nAutoRun=0\nStartMinimized=0\n' >"$work/app/varnel.ini"
"$work/app/varnel" & pid=$!
wait_for 30 shown "$pid"
kill -TERM "$pid"; wait "$pid"

download_ms() {
  python3 -c 'import sys, time, urllib.request
t = time.monotonic(); urllib.request.urlopen(sys.argv[1]).read()
print(round((time.monotonic() - t) * 1000))' "$url"
}

measure_start() {  # measure_start KIND COMMAND...: prints "start_ms rss_kib dirty_kib"
  local kind="$1" t0 pid t1
  shift
  t0=$(now_ms)
  "$@" & pid=$!
  # A tight poll: wait_for's tenth of a second would swamp the difference.
  until shown "$pid"; do
    (($(now_ms) - t0 < 30000)) || { echo "no window from $kind" >&2; return 1; }
    sleep 0.005
  done
  t1=$(now_ms)
  sleep 1
  echo "$((t1 - t0)) $(rss_kib "$pid") $(dirty_kib "$pid")"
  kill -TERM "$pid"
  wait "$pid" || true
}

# The share of the libraries alone: the bare window with the libraries that varnel needs
# beyond it loaded (not initialised) as well.
extra_libs="$(comm -13 <(ldd "$build/bin/varnel-footprint-bare" | awk '/=>/ {print $3}' | sort) \
  <(ldd "$build/bin/varnel" | awk '/=>/ {print $3}' | sort) | tr '\n' ':')"

declare -a bare_start bare_rss bare_dirty libs_start libs_rss varnel_start varnel_rss varnel_dirty
for ((i = 0; i < runs; i++)); do
  read -r s r d < <(measure_start bare "$build/bin/varnel-footprint-bare")
  bare_start+=("$s"); bare_rss+=("$r"); bare_dirty+=("$d")
  read -r s r d < <(measure_start bare+libs env LD_PRELOAD="$extra_libs" "$build/bin/varnel-footprint-bare")
  libs_start+=("$s"); libs_rss+=("$r")
  read -r s r d < <(measure_start varnel "$work/app/varnel")
  varnel_start+=("$s"); varnel_rss+=("$r"); varnel_dirty+=("$d")
done
download="$(for ((i = 0; i < 5; i++)); do download_ms; done | median)"

idle_cpu() {  # idle_cpu PID: CPU ticks used over $idle seconds, after a settling second
  sleep 2
  local a b
  a=$(cpu_ticks "$1")
  sleep "$idle"
  b=$(cpu_ticks "$1")
  echo $((b - a))
}
"$build/bin/varnel-footprint-bare" & pid=$!
wait_for 30 shown "$pid"
bare_idle=$(idle_cpu "$pid")
kill -TERM "$pid"; wait "$pid" || true

sed -i 's/^StartMinimized=0/StartMinimized=1/' "$work/app/varnel.ini"
"$work/app/varnel" & pid=$!
wait_for 30 shown "$pid"
in_tray() { ! shown "$pid"; }
wait_for 10 in_tray
varnel_idle=$(idle_cpu "$pid")
kill -TERM "$pid"; wait "$pid" || true

bs=$(printf '%s\n' "${bare_start[@]}" | median)
br=$(printf '%s\n' "${bare_rss[@]}" | median)
ls_=$(printf '%s\n' "${libs_start[@]}" | median)
lr=$(printf '%s\n' "${libs_rss[@]}" | median)
vs=$(printf '%s\n' "${varnel_start[@]}" | median)
vr=$(printf '%s\n' "${varnel_rss[@]}" | median)
bd=$(printf '%s\n' "${bare_dirty[@]}" | median)
vd=$(printf '%s\n' "${varnel_dirty[@]}" | median)
vs_net=$((vs - download))
hz=$(getconf CLK_TCK)
cat <<REPORT
runs: $runs (medians), idle window: ${idle} s, clock ticks: $hz/s
bare:   start ${bs} ms, RSS ${br} KiB, private dirty ${bd} KiB, idle CPU ${bare_idle} ticks
bare with varnel's further $(tr ':' '\n' <<<"$extra_libs" | grep -c .) libraries: start ${ls_} ms, RSS ${lr} KiB
varnel: start ${vs} ms (download ${download} ms, net ${vs_net} ms), RSS ${vr} KiB, private dirty ${vd} KiB, idle CPU in tray ${varnel_idle} ticks
ratios: RSS $(awk "BEGIN {printf \"%.2f\", $vr / $br}") (goal <= 1.2), private dirty $(awk "BEGIN {printf \"%.2f\", $vd / $bd}") (goal <= 1.2), start $(awk "BEGIN {printf \"%.2f\", $vs_net / $bs}") (goal <= 1.5)
REPORT
