#!/usr/bin/env bash
# Runs the test table of the Linux build (build/) against the Windows build
# (build-win/ovx2bbs.exe) under wine, in a wine prefix of its own that is made first and
# removed afterwards. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver="$(dirname "$(readlink -f "$wine")")/wineserver"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One server kept up for all the tests (started before anything else uses the prefix);
# the first start makes the prefix and talks about it on stderr, so the tests start from
# a made one.
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1 || true
status=0
OVX2BBS="$PWD/build-win/ovx2bbs.exe" OVX2BBS_RUNNER="$wine" \
  ctest --test-dir build --output-on-failure "$@" || status=$?
# ctest shows a skipped test only as skipped; the reason is in its log.
echo "Skipped under wine, and why:"
awk '/^\[ RUN      \] / { name = $4 }
     /^[0-9]+\/[0-9]+ Test: / { name = $3 }
     /: Skipped$/ { getline reason; print "  " name ": " reason }
     /^SKIPPED: / { print "  " name ": " substr($0, 10) }' \
  build/Testing/Temporary/LastTest.log | sort -u
exit "$status"
