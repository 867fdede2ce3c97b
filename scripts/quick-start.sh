#!/usr/bin/env bash
# Prints the README's quick-start commands, one a line: the fenced sh blocks of its
# "Quick start" section. What runs them (.ci/run, check-bare-machine.sh) runs what
# the README says, so the two cannot drift apart.
set -euo pipefail
cd "$(dirname "$0")/.."
awk '
  /^## / { in_start = ($0 == "## Quick start") }
  in_start && /^```sh$/ { fence = 1; next }
  fence && /^```$/ { fence = 0; next }
  fence { print }
' README.md
