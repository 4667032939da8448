# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run apt-get: another package manager (unattended upgrades on
# a freshly started desktop, say) may hold the dpkg lock. apt-get waits for it, and the
# user is told what the wait is for.
APT_LOCK_WAIT=(-o DPkg::Lock::Timeout=300)

# Tells on stderr, prefixed with $1, which process holds the dpkg lock, if one does.
tell_dpkg_lock_wait() {
  local lock=/var/lib/dpkg/lock-frontend inode pid
  inode="$(stat -c %i "$lock" 2>/dev/null)" || return 0
  # /proc/locks: "N: POSIX ADVISORY WRITE PID MAJOR:MINOR:INODE START END".
  pid="$(awk -v inode="$inode" '$2 != "->" && $6 ~ (":" inode "$") { print $5; exit }' /proc/locks)"
  if [ -n "$pid" ]; then
    echo "$1: $(ps -o comm= -p "$pid" 2>/dev/null || echo "process") ($pid) holds the dpkg lock;" \
      "waiting up to 5 minutes for it to finish" >&2
  fi
}
