#!/usr/bin/env bash
# Runs the README's two quick-start commands on a bare Debian 12, as a new user
# would: a minbase bookworm root made with debootstrap, with only git and
# ca-certificates added, /proc, /sys, /dev and /dev/pts bound in, and a shell
# with no LANG. Each command runs twice, in two such roots: as root from a clone
# in root's home folder (mode 700), and as a user who has sudo, from a clone in
# that user's home. The commands are read from the README, so what is checked
# is what the README says. Each is reported with its status and time; the script
# fails when any of them fails.
#
#   sudo bash scripts/check-bare-machine.sh     needs root and Debian's archive
#
# It clones the commit checked out here (not uncommitted changes). Everything
# it makes is unmounted and removed at the end, also when it is interrupted.
# It takes some five to ten minutes on two cores and about 2 GB in /tmp.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(git rev-parse --show-toplevel)

if [ "$(id -u)" -ne 0 ]; then
  echo "check-bare-machine: needs root (debootstrap, chroot and mounts)" >&2
  exit 77
fi

mapfile -t commands < <(bash scripts/quick-start.sh)
if [ "${#commands[@]}" -ne 2 ]; then
  echo "check-bare-machine: the README's Quick start has ${#commands[@]} one-line commands, not 2" >&2
  exit 1
fi

# The archive this machine's own apt uses, so that a machine behind a mirror
# checks through that mirror; debootstrap's own default otherwise.
mirror=$(
  { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
    grep -hs '^deb ' /etc/apt/sources.list | awk '{print $2}'; } |
    grep -v -e security -e updates | grep -m1 '/debian/\?$' || true
)

if ! command -v debootstrap >/dev/null; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
fi

work=$(mktemp -d /tmp/ovx2bbs-bare-XXXXXX)
roots=()

unmount_all() {
  local root
  for root in "${roots[@]}"; do
    # Deepest first: /dev/pts before /dev.
    awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts |
      sort -r | while read -r m; do umount -l "$m" || true; done
  done
}

clean_up() {
  local status=$?
  trap - EXIT INT TERM HUP
  unmount_all
  # Never remove a root that still has something mounted in it: /dev would go
  # with it.
  if awk -v w="$work" 'index($2, w "/") == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    echo "check-bare-machine: $work still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

echo "== a minbase bookworm root${mirror:+ from $mirror}"
base="$work/base"
debootstrap --variant=minbase bookworm "$base" ${mirror:+"$mirror"} >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$base/etc/resolv.conf" 2>/dev/null || true
# The second root, for a user who has sudo.
user_root="$work/user"
cp -a "$base" "$user_root"

for root in "$base" "$user_root"; do
  roots+=("$root")
  for m in proc sys dev dev/pts; do
    mount --bind "/$m" "$root/$m"
  done
  mkdir -p "$root/mnt/origin"
  mount --bind "$repo" "$root/mnt/origin"
  mount -o remount,bind,ro "$root/mnt/origin"
  in_root "$root" apt-get update -q >/dev/null
  extra=()
  [ "$root" = "$user_root" ] && extra=(sudo)
  in_root "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends git ca-certificates "${extra[@]}" >/dev/null
done
in_root "$user_root" useradd -m -s /bin/bash sysop
echo 'sysop ALL=(ALL) NOPASSWD: ALL' >"$user_root/etc/sudoers.d/sysop"
chmod 440 "$user_root/etc/sudoers.d/sysop"

failed=0
runs=0
run_command() {
  local root=$1 who=$2 command=$3 started status log
  started=$(date +%s)
  log="$work/$who-$((++runs)).log"
  set +e
  if [ "$who" = root ]; then
    in_root "$root" bash -c "cd /root/ovx2bbs && $command" >"$log" 2>&1
  else
    in_root "$root" su - "$who" -c "cd ~/ovx2bbs && $command" >"$log" 2>&1
  fi
  status=$?
  set -e
  printf '   status %d in %d s: %s\n' "$status" "$(($(date +%s) - started))" "$command"
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
    failed=1
  else
    tail -3 "$log" | sed 's/^/     | /'
  fi
}

echo "== as root, from a clone in /root (mode $(stat -c %a "$base/root"))"
in_root "$base" git clone -q /mnt/origin /root/ovx2bbs
for command in "${commands[@]}"; do run_command "$base" root "$command"; done

echo "== as a user with sudo, from a clone in /home/sysop"
# Cloned by root, since git refuses to clone a repository of another user, then
# given to the user: as a clone of the user's own.
in_root "$user_root" git clone -q /mnt/origin /home/sysop/ovx2bbs
in_root "$user_root" chown -R sysop:sysop /home/sysop/ovx2bbs
for command in "${commands[@]}"; do run_command "$user_root" sysop "$command"; done

if [ "$failed" -ne 0 ]; then
  echo "check-bare-machine: a quick-start command failed on a bare Debian 12" >&2
  exit 1
fi
echo "check-bare-machine: both quick-start commands passed, as root and as a user with sudo"
