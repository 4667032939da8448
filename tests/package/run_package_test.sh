#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb as a user meets it: installed with apt, the installed program started by a normal
# (non-root) user the way the desktop's menu starts it, under Xvfb with a tray host against a
# release page on 127.0.0.1, and the package purged again.
#   run_package_test.sh DEB BUILD_DIR DEMO_DIR
# Needs root, or sudo without a password; skips with a message otherwise. Leaves the system
# as it found it (but for the test user, created once).
set -euo pipefail

deb="$(realpath "$1")"
build="$(realpath "$2")"
demo="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
user=varnel-test

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "package test: needs root or sudo to install the package: skipped"
  exit 0
fi
if dpkg-query -W -f='${Status}' varnel 2>/dev/null | grep -q "install ok installed"; then
  echo "package test: varnel is already installed on this system, and stays: skipped"
  exit 0
fi
# Two runs at once (two work trees on one machine) would remove each other's package.
exec 9>/tmp/varnel-package-test.lock
flock 9

source "$here/../e2e/xsession.sh"
source "$here/../../scripts/dpkg_lock.sh"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

work="$(mktemp -d /tmp/varnel-package.XXXXXX)"
chmod 755 "$work"
home="$work/home"
runtime="$work/runtime"
mkdir "$home" "$runtime"
chmod 700 "$runtime"

# The program runs as a normal user: as root, the test user; under sudo, the caller.
if [ ${#sudo[@]} -eq 0 ]; then
  id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user"
  chown "$user:" "$home" "$runtime"
  # setpriv execs the program itself (su and runuser would stand between it and its signals).
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
else
  as_user=()
fi

apt_get() {
  tell_dpkg_lock_wait "package test"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${APT_LOCK_WAIT[@]}" -y -q "$@"
}
installed=0
cleanup() {
  stop_program_and_session
  if [ "$installed" -eq 1 ]; then
    apt_get purge varnel >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

fail() {
  report_failure "$*" "$work/failure.png" "$work"/*.log
  echo "(the test's files are kept in $work)" >&2
  exit 1
}

# What of the package's paths the system has before: those stay after the removal.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep . >"$work/contents"
while read -r path; do
  if [ -e "$path" ]; then echo "$path"; fi
done <"$work/contents" >"$work/existed-before"

apt_get install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || fail "apt-get install $deb"
installed=1
echo "ok: apt-get install $(basename "$deb")"
dpkg -L varnel | grep -vx "/." | sort >"$work/installed"
# Only the program, its helper, its desktop files and its documentation: no tool, test or
# library of the build.
owned='^/usr/(bin/varnel|libexec/varnel/varnel-fetch|share/(applications/ru\.varnel\.Varnel\.desktop|metainfo/ru\.varnel\.Varnel\.metainfo\.xml|icons/hicolor/[^/]+/apps/ru\.varnel\.Varnel\.(png|svg)|man/man1/varnel\.1\.gz|doc/varnel/(changelog\.gz|copyright)|lintian/overrides/varnel))$'
strangers="$(while read -r path; do [ -d "$path" ] || echo "$path"; done <"$work/installed" | grep -vE "$owned" || true)"
check "dpkg -L varnel lists only the package's own files (others: ${strangers:-none})" \
  test -z "$strangers"

launcher=/usr/share/applications/ru.varnel.Varnel.desktop
key() { sed -n "s/^$1=//p" "$2" | head -n1; }
check "the program is installed as /usr/bin/varnel" test -x /usr/bin/varnel
if [ -x "$build/bin/varnel-fetch" ]; then
  check "its helper is installed in /usr/libexec/varnel" test -x /usr/libexec/varnel/varnel-fetch
fi
icon="$(key Icon "$launcher")"
check "the launcher's icon $icon is in the hicolor theme" \
  test -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
for png in /usr/share/icons/hicolor/*x*/apps/"$icon".png; do
  size="$(basename "$(dirname "$(dirname "$png")")")"
  check "the $size icon is $size pixels" test "$(identify -format '%wx%h' "$png")" = "$size"
done

start_x "$work"
start_tray "$work"
page="$work/page.html"
cp "$demo/earlier.html" "$page"
serve_page "$page" "$work/server.log" || fail "the page server did not start"

# As the menu starts it: the launcher's Exec line looked up on PATH, from the home folder,
# in an environment that holds only what a desktop session would pass.
exec_line="$(key Exec "$launcher")"
[[ "$exec_line" =~ ^[a-z-]+$ ]] || fail "the launcher's Exec line '$exec_line' is not a bare command"
runs=0
start_installed() {
  runs=$((runs + 1))
  "${as_user[@]}" env -i -C "$home" HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" \
    VARNEL_RELEASE_URL="$page_url" \
    "$exec_line" >"$work/run$runs.log" 2>&1 &
  varnel_pid=$!
}

state="$home/.local/state/varnel"
config="$home/.config"
state_files_written() { [ -s "$state/TL77.tls" ] && [ -s "$state/TL81.tls" ] && [ -s "$state/TLReglament.tls" ]; }
main_window() { xdotool search --onlyvisible --name '^Варнел$' 2>/dev/null | head -n1; }
main_window_shown() { [ -n "$(main_window)" ]; }

start_installed
check "the state files land in ~/.local/state/varnel" wait_for 30 state_files_written
check "the main window is shown" wait_for 30 main_window_shown
wm_class="$(xprop -id "$(main_window)" WM_CLASS | sed 's/.*= "\(.*\)", "\(.*\)"$/\2/')"
check "the window's WM_CLASS ($wm_class) is the launcher's StartupWMClass" \
  test "$wm_class" = "$(key StartupWMClass "$launcher")"
stop_varnel
settings_written() { tr -d '\r' <"$config/varnel/varnel.ini" | grep -qx '\[SETTINGS\]'; }
check "the settings land in ~/.config/varnel" settings_written
entry="$config/autostart/VRN.desktop"
check "the autostart entry points at /usr/bin/varnel" grep -qxF 'Exec="/usr/bin/varnel"' "$entry"
check "the autostart entry carries the icon" grep -qxF "Icon=$icon" "$entry"
check "the autostart entry is a valid desktop entry" test -z "$(desktop-file-validate "$entry" 2>&1)"

# A page without tables is what the log is for.
printf '<html><body><p>No tables today.</p></body></html>' >"$page"
start_installed
# Every start writes its display line; the page's own line is the one to wait for, or the
# program is ended before it has even read the page.
log_written() { grep -qv '^Display: ' "$state/log.log" 2>/dev/null; }
check "the log lands in ~/.local/state/varnel" wait_for 30 log_written
stop_varnel
check "the state files survive a page without tables" state_files_written

apt_get purge varnel >"$work/apt-purge.log" 2>&1 || fail "apt-get purge varnel"
installed=0
check "dpkg keeps no record of varnel after the purge" \
  test -z "$(dpkg-query -W -f='${Status}' varnel 2>/dev/null | grep -v 'not-installed')"
left=()
while read -r path; do
  if [ -e "$path" ] && ! grep -qxF "$path" "$work/existed-before"; then left+=("$path"); fi
done <"$work/installed"
check "the purge removes every installed file (left: ${left[*]:-none})" test ${#left[@]} -eq 0

trap - EXIT
cleanup
rm -rf "$work"
