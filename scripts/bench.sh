#!/usr/bin/env bash
# Builds the standard Release configuration (what a user builds) and runs every benchmark program under bench/.
# Extra arguments go to each benchmark (for example --benchmark_filter=FFT).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -UCMAKE_CXX_FLAGS_RELEASE \
  -DVN_SANITIZE= -DBUILD_TESTING=OFF -DVN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for program in "$build"/bench/*_bench; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" "$@"
done
