#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, then fuzzes each one for a short while.
# Usage: tests/fuzz/run.sh [build folder, default build/fuzz] [seconds per target, default 20]
# Exits non-zero when a build fails or a target crashes or breaks one of its checks; what it found
# is then in <build folder>/artifacts/<target>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/fuzz}"
seconds="${2:-20}"

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DSPARVANE_FUZZ_SECONDS="$seconds"
cmake --build "$build" -j 2
ctest --test-dir "$build" --output-on-failure
