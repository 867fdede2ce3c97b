#!/usr/bin/env bash
# Installs, from Debian's archive, what a step needs and the machine lacks. Needs root,
# or sudo for a user who may use it.
#
#   scripts/install-deps.sh build   a C++ compiler and CMake: enough to build the program
#   scripts/install-deps.sh test    the above and GoogleTest: the tests too (the default)
#   scripts/install-deps.sh ci      everything .ci/run uses: valgrind, the Windows
#                                   cross-compiler and wine, the packaging tools
set -euo pipefail
group=${1:-test}
build=(cmake make g++)
test=("${build[@]}" libgtest-dev)
ci=("${test[@]}" valgrind python3 dpkg-dev lintian mandoc g++-mingw-w64-x86-64-posix wine64)
case "$group" in
  build) packages=("${build[@]}") ;;
  test) packages=("${test[@]}") ;;
  ci) packages=("${ci[@]}") ;;
  *) echo "usage: $0 [build|test|ci]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
