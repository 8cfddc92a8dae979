#!/usr/bin/env bash
# The README's two commands on a fresh Debian 12: a minimal bookworm root made with debootstrap
# from this machine's own package mirror, clean clones of this checkout's HEAD in it, then
#  1. ./test as an ordinary user before any package is there: one apt-get line naming exactly
#     what is missing, and nothing built;
#  2. ./test as root: it installs what it needs by itself and every test passes;
#  3. ./test as the user again on their own clone, the packages now there;
#  4. ./play with no display (the headless driver) and under xvfb-run (the window, no audio device).
# Slow (the packages and two full builds), so not part of CI. Run as root.
# Usage: tools/fresh-debian.sh [--keep] DIR
#   DIR must not exist; it gets the root (DIR/root) and a log of each step (DIR/*.log).
#   The root is removed at the end unless --keep.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
keep=0
[[ ${1:-} == --keep ]] && { keep=1; shift; }
(($# == 1)) || { echo "usage: $0 [--keep] DIR" >&2; exit 2; }
[[ $(id -u) == 0 ]] || { echo "fresh-debian: run as root (debootstrap, chroot, mounts)" >&2; exit 2; }
[[ ! -e $1 ]] || { echo "fresh-debian: $1 exists; give a new directory" >&2; exit 2; }
mkdir -p "$1"
work=$(cd "$1" && pwd)
root=$work/root
user=player
fail() { echo "fresh-debian: $*" >&2; exit 1; }
step_start=0
step() { step_start=$SECONDS; echo "== $*" >&2; }
took() { echo "   took $((SECONDS - step_start)) s" >&2; }

# The first deb source of this machine that serves bookworm, read from its apt configuration.
mirror() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk -v RS= '{
      t = u = s = ""; on = 1; n = split($0, line, "\n")
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Types:/) t = line[i]; else if (line[i] ~ /^URIs:/) u = line[i]
        else if (line[i] ~ /^Suites:/) s = line[i]; else if (line[i] ~ /^Enabled:[ \t]*no/) on = 0
      }
      if (on && (t " ") ~ /[ \t]deb[ \t]/ && (s " ") ~ /[ \t]bookworm[ \t]/) { split(u, w, /[ \t]+/); print w[2]; exit }
    }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -E 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && $3 == "bookworm" { print $2 }'
  done
}
url=$(mirror | sed -n 1p)
[[ -n $url ]] || fail "no bookworm deb source in /etc/apt"

mounted=()
in_root() { local p; for p in /proc/[0-9]*; do if [[ $(readlink "$p/root" 2>/dev/null) == "$root" ]]; then echo "${p#/proc/}"; fi; done; }
cleanup() {
  local i
  # What ran in the root ends before its mounts go: xvfb-run stops its X server without waiting for it.
  for ((i = 0; i < 30; i++)); do [[ -z $(in_root) ]] && break; sleep 1; done
  for i in $(in_root); do echo "fresh-debian: still running in the root: $i $(tr '\0' ' ' <"/proc/$i/cmdline")" >&2; done
  local stuck=0
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || { echo "fresh-debian: could not unmount ${mounted[i]}" >&2; stuck=1; }
  done
  mounted=()
  ((stuck == 0)) || exit 1
  if ((keep == 0)) && [[ -d $root ]]; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
trap "exit 130" INT TERM
mnt() { mount "$@"; mounted+=("${!#}"); }

# A command in the root with a login's clean environment: as root, or as the user.
as_root() { chroot "$root" /usr/bin/env -i HOME=/root USER=root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"; }
as_user() {
  chroot "$root" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i HOME="/home/$user" USER="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin bash -c "$1"
}

command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; }
step "debootstrap bookworm (minbase)"
debootstrap --variant=minbase bookworm "$root" "$url" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; fail "debootstrap failed"; }
took
mnt -t proc proc "$root/proc"
mnt -t sysfs sysfs "$root/sys"
mnt --bind /dev "$root/dev"
mnt --bind /dev/pts "$root/dev/pts"
mnt -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
# No services start inside the root: nothing is left running to hold its mounts.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
as_root "useradd -m -s /bin/bash $user"
git clone --quiet "$src" "$root/root/office-boss"
git clone --quiet "$src" "$root/home/$user/office-boss"
chown -R "$(as_root "id -u $user"):$(as_root "id -g $user")" "$root/home/$user/office-boss"
echo "   clones of $(git -C "$src" rev-parse --short HEAD)" >&2

step "./test as $user with no packages"
status=0
as_user "cd ~/office-boss && ./test" >"$work/user-before.log" 2>&1 || status=$?
cat "$work/user-before.log" >&2
((status != 0)) || fail "./test passed with no packages installed"
(($(grep -c 'apt-get install' "$work/user-before.log") == 1)) || fail "not exactly one apt-get install line"
[[ ! -e $root/home/$user/office-boss/build ]] || fail "./test went on to build"
named=$(grep 'apt-get install' "$work/user-before.log" | sed 's/.*apt-get install\( -y\)*//' | tr ' ' '\n' | sed '/^$/d' | sort)
missing=$(grep -v '^\s*#' "$src/scripts/packages.txt" | sed '/^\s*$/d' | while read -r p; do
  [[ $(as_root "dpkg-query -W -f='\${Status}' $p 2>/dev/null" || true) == "install ok installed" ]] || echo "$p"
done | sort)
[[ $named == "$missing" ]] || fail "the line names: $(tr '\n' ' ' <<<"$named"); missing are: $(tr '\n' ' ' <<<"$missing")"
took

step "./test as root"
as_root "cd ~/office-boss && ./test" >"$work/root-test.log" 2>&1 || { tail -60 "$work/root-test.log"; fail "./test as root failed"; }
grep -E '^[0-9]+% tests passed|^Total Test time' "$work/root-test.log" >&2
took

step "./test as $user"
as_user "cd ~/office-boss && ./test" >"$work/user-test.log" 2>&1 || { tail -60 "$work/user-test.log"; fail "./test as $user failed"; }
grep -E '^[0-9]+% tests passed|^Total Test time' "$work/user-test.log" >&2
took

step "./play as $user with no display, then under xvfb-run"
as_user "cd ~/office-boss && printf 'press playbt\nstep 5\n' | ./play --data-dir ~/play-headless" \
  >"$work/play-headless.log" 2>&1 || { cat "$work/play-headless.log"; fail "./play headless failed"; }
grep -q 'no display: starting the headless driver' "$work/play-headless.log" || fail "./play did not say it fell back"
(($(grep -c '"ok":true' "$work/play-headless.log") == 2)) || { cat "$work/play-headless.log"; fail "./play headless: not two ok replies"; }
as_user "cd ~/office-boss && printf 'step 30\nscreenshot /tmp/play.png\nquit\n' >/tmp/play.txt &&
  timeout 240 xvfb-run -a -s '-screen 0 1280x720x24' ./play --script /tmp/play.txt --data-dir ~/play-window" \
  >"$work/play-window.log" 2>&1 || { cat "$work/play-window.log"; fail "./play under xvfb-run failed"; }
(($(grep -c '"ok":true' "$work/play-window.log") == 3)) || { cat "$work/play-window.log"; fail "./play window: not three ok replies"; }
[[ $(head -c 8 "$root/tmp/play.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "./play window: no screenshot"
took
echo "fresh-debian: ok (logs in $work)" >&2
