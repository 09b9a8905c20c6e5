# Sourced by the set-up scripts: apt_get ARGS... runs apt-get (through $SUDO) and waits up to ten
# minutes for the dpkg and apt locks instead of failing at once: a freshly booted Debian runs its
# unattended upgrades, and a newcomer's first command would die with "Could not get lock".
apt_lock_holder() {  # prints the first lock file another process holds, if any
  local f ino
  for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock; do
    ino=$(stat -c %i "$f" 2>/dev/null) || continue
    # /proc/locks names a held lock by device:inode; readable without root.
    if grep -qE ":$ino [0-9]+ " /proc/locks 2>/dev/null; then echo "$f"; return 0; fi
  done
  return 1
}
apt_get() {
  local held
  if held=$(apt_lock_holder); then
    echo "${0##*/}: another apt or dpkg holds $held (unattended upgrades?); waiting for it, up to 10 minutes" >&2
  fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@"
}
