#!/usr/bin/env bash
# The README's crontab lines, run as cron runs them, after the README's install:
# the build folder is installed below a scratch folder (DESTDIR), which a mount
# namespace of this test's own then puts in place of /usr/local; /srv and /var
# are empty scratch folders there too. Each line runs twice through
# `env -i PATH=/usr/bin:/bin sh -c`, cron's shell and PATH: the first run adds
# the example list's areas (and the Maximus line compiles with a stand-in for
# SILT), the second prints nothing and compiles nothing.
#
#   crontab_test.sh <source folder> <build folder> <the build's install prefix>
#
# Exit status 77 (a skip, with the reason on stdout) where it cannot run: another
# program under test ($OVX2BBS), a build made for another prefix, no mount
# namespace (unshare, as root or in a user namespace).
set -euo pipefail
src=$1 build=$2 prefix=$3

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*"
  exit 1
}

[ -z "${OVX2BBS:-}" ] || skip "the install of the Linux build is tested, not $OVX2BBS"
[ "$prefix" = /usr/local ] || skip "this build folder installs to $prefix, not /usr/local"
if [ "$(id -u)" -eq 0 ]; then
  ns=(unshare --mount)
else
  ns=(unshare --user --map-root-user --mount)
fi
"${ns[@]}" true 2>/dev/null || skip "no mount namespace here (unshare ${ns[*]:1} fails)"
[ -d /srv ] && [ -d /var ] && [ -d /usr/local ] || skip "no /srv, /var or /usr/local to mount over"

mapfile -t lines < <(awk '/^```crontab$/ { f = 1; next } f && /^```$/ { f = 0 } f' \
  "$src/README.md")
[ "${#lines[@]}" -eq 2 ] || fail "the README has ${#lines[@]} crontab lines, not 2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As the README's `cmake --install build`, but into the scratch folder, and with the
# build folder's install_manifest.txt left to the sysop's own install: the list of
# this one goes to install_manifest_Unspecified.txt.
DESTDIR="$work/stage" cmake --install "$build" --component Unspecified >/dev/null
[ -x "$work/stage/usr/local/bin/ovx2bbs" ] || fail "the install put no program in bin/"

# Cron runs what follows the five time fields.
commands=()
for line in "${lines[@]}"; do
  read -r _ _ _ _ _ command <<< "$line"
  commands+=("$command")
done
export work src tornado="${commands[0]}" maximus="${commands[1]}"
"${ns[@]}" bash -euo pipefail -c '
  fail() { echo "FAILED: $*"; exit 1; }
  mount --bind "$work/stage/usr/local" /usr/local
  mount -t tmpfs tmpfs /srv
  mount -t tmpfs tmpfs /var
  mkdir -p /srv/orvex /srv/bbs /var/max/etc /var/max/bin
  cp "$src/examples/ovxareas.ini" /srv/orvex/ovxareas.ini
  # SILT as the line calls it: where, and with what.
  printf "%s\n" "#!/bin/sh" "echo \"\$PWD: \$*\" >> /var/max/silt.log" > /var/max/bin/silt
  chmod +x /var/max/bin/silt
  : > /var/max/silt.log

  # What the README says of the install and of cron: the help names the doc folder
  # the install made, and cron does not find the program by its name alone.
  readme=/usr/local/share/doc/ovx2bbs/README.md
  [ -f "$readme" ] || fail "no $readme after the install"
  help=$(/usr/local/bin/ovx2bbs --help)
  case $help in *"More in $readme and in man ovx2bbs."*) ;; *) fail "--help names no $readme" ;; esac
  zcat /usr/local/share/man/man1/ovx2bbs.1.gz | grep -q "^\.I $readme\$" ||
    fail "the man page names no $readme"
  if [ ! -e /usr/bin/ovx2bbs ] && [ ! -e /bin/ovx2bbs ]; then
    if env -i PATH=/usr/bin:/bin sh -c "command -v ovx2bbs" >/dev/null; then
      fail "cron'"'"'s PATH finds ovx2bbs by its name"
    fi
  fi

  cron() {
    env -i HOME=/ LOGNAME=root SHELL=/bin/sh PATH=/usr/bin:/bin /bin/sh -c "$1" \
      > "$work/out" 2> "$work/err" && status=0 || status=$?
  }
  for line in "$tornado" "$maximus"; do
    echo "== $line"
    cron "$line"
    [ "$status" -eq 0 ] || fail "status $status; stderr: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "stderr: $(cat "$work/err")"
    head -n 1 "$work/out" | cmp -s - <(printf "Added:\r\n") || fail "stdout: $(cat "$work/out")"
    [ "$(wc -l < "$work/out")" -eq 13 ] || fail "stdout: $(cat "$work/out")"
    cron "$line"
    [ "$status" -eq 0 ] || fail "second run: status $status"
    [ ! -s "$work/out" ] && [ ! -s "$work/err" ] ||
      fail "the second run printed: $(cat "$work/out" "$work/err")"
  done
  cmp /srv/bbs/filearea.bbs "$src/tests/fixtures/example-tornado.expected" ||
    fail "the Tornado file is not the example'"'"'s conversion"
  [ "$(grep -c "^FileArea [0-9]" /var/max/etc/filearea.ctl)" -eq 12 ] ||
    fail "the Maximus file does not hold the 12 areas"
  printf "/var/max: etc/max -af -u\n" | cmp - /var/max/silt.log ||
    fail "SILT was run otherwise than once, after the first run: $(cat /var/max/silt.log)"
'
echo "both crontab lines found the installed program and ran as the README says"
