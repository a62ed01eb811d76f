#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test, then
# builds, in the ThreadSanitizer configuration, only the test executables labelled `concurrency` (the
# `concurrency_tests` target) and runs them. Both configurations compile through ccache when it is there.
# Extra arguments go to the first ctest run (for example `-L dsp`). The benchmarks are not built here: they
# measure the Release build (scripts/bench.sh), and building them sanitized only lengthened the CI run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"

jobs=$(nproc)
# One compile more than cores: each waits on its assembler and the disk for part of its time.
build_jobs=$((jobs + 1))
status=0
# The two sanitized builds take about 8 GB; say how much room there is, for a run that fails on a full disk.
df -h "$root" | tail -n 1
free_kb=$(df --output=avail -k "$root" | tail -n 1)
if ((free_kb < 10 * 1024 * 1024)); then
  echo "test.sh: only $((free_kb / 1024 / 1024)) GB free here; the builds may stop on a full disk" >&2
fi

# Line tables only (-g1): sanitizer reports keep their files and lines, and the build takes a third less
# time, which matters on a two-core CI machine. Unoptimised (-O0) it compiles in a third less time again;
# the tests then run about twice as long, which costs far less than that saves.
# Batched (unity) builds: each target's sources compile eight to a batch, so the shared headers are parsed
# once per batch; on two cores that is most of the difference between a run under and over half an hour.
configure_and_build() {  # <build dir> <sanitizers> [target]
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0" \
    -DVN_SANITIZE="$2" -DBUILD_TESTING=ON -DVN_BUILD_BENCHMARKS=OFF -DVN_UNITY_BUILD=ON >/dev/null
  cmake --build "$1" -j "$build_jobs" ${3:+--target "$3"}
}

# The compiler cache keys on paths relative to the clone, so a clean clone in another folder (as CI makes)
# finds what an earlier clone compiled; line tables would otherwise put the build folder into every key.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt}

configure_and_build "$root/build/test" "address;undefined"
if ! ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" "$@"; then
  # No failing test gets a second run, with one exception: LeakSanitizer's stop-the-world tracer can crash
  # at exit on a loaded machine after every assertion passed ("Tracer caught signal 11"), which is no fault
  # of the code. Only a test whose output shows both is run once more; any other failure stands.
  bash "$root/scripts/rerun-tracer-crashes.sh" "$root/build/test" || status=1
fi

configure_and_build "$root/build/tsan" "thread" concurrency_tests
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L concurrency || status=1

exit $status
