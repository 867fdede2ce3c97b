#!/usr/bin/env bash
# Installs, from Debian's archive, what a step needs and the machine lacks. Needs root,
# or sudo for a user who may use it. Each group installs what its step uses:
#
#   scripts/install-deps.sh build     a C++ compiler and CMake: the program
#   scripts/install-deps.sh test      build, and GoogleTest: the tests too (the default)
#   scripts/install-deps.sh package   build, and what cpack -G DEB needs (file, dpkg-dev
#                                     for the package's dependencies), lintian, and
#                                     mandoc and man-db for the man page
#   scripts/install-deps.sh windows   build, and the Windows cross-compiler and wine
#   scripts/install-deps.sh fuzz      clang with libFuzzer's runtime, and python3 for
#                                     the seeds
#   scripts/install-deps.sh ci        all of the above, and valgrind, clang-format, git
#                                     and debootstrap: everything .ci/run uses
set -euo pipefail
group=${1:-test}
build=(cmake make g++)
test=("${build[@]}" libgtest-dev)
package=("${build[@]}" file dpkg-dev lintian mandoc man-db)
windows=("${build[@]}" g++-mingw-w64-x86-64-posix wine64)
fuzz=(clang libclang-rt-14-dev python3)
ci=("${test[@]}" "${package[@]}" "${windows[@]}" "${fuzz[@]}" valgrind clang-format git
  debootstrap)
case "$group" in
  build) packages=("${build[@]}") ;;
  test) packages=("${test[@]}") ;;
  package) packages=("${package[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  fuzz) packages=("${fuzz[@]}") ;;
  ci) packages=("${ci[@]}") ;;
  *) echo "usage: $0 [build|test|package|windows|fuzz|ci]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: installing ${missing[*]} needs root: run this as root, or install sudo" >&2
    exit 1
  fi
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
