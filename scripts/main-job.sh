#!/usr/bin/env bash
# The main job: doubles a short voice recording with the standalone host. Installs what is missing, builds
# tessaly and the module (optimised), makes the voice recording once with espeak-ng (GPL-3 speech
# synthesizer, a Debian package), and writes build/voice/voice-doubled.wav.
# BUILD_DIR chooses the build folder, JOBS the compile jobs (all cores); TESSALY_MODULE another module.
# Further arguments go to `tessaly process`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${BUILD_DIR:-build/release}
# Every core of the machine unless JOBS says otherwise.
jobs=${JOBS:-$(nproc)}
# The standard Release flags, as a user builds it; -U drops flags an older build folder cached.
if [[ ! -x "$build/tools/host/tessaly" || -z "${BUILD_DIR:-}" ]]; then
  mkdir -p "$build"
  echo "main-job: configuring $build (CMake checks the compiler and finds libsndfile, X11, FFTW and the" \
       "other libraries; a first configure takes one to two minutes)..."
  if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -UCMAKE_CXX_FLAGS_RELEASE \
         -DBUILD_TESTING=OFF -DVN_BUILD_BENCHMARKS=OFF >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    exit 1
  fi
  echo "main-job: building tessaly and libVnTessaly.so with $jobs jobs (see README for the first build's time)..."
  cmake --build "$build" -j "$jobs" --target tessaly
fi

mkdir -p build/voice
voice=build/voice/voice.wav
if [[ ! -f "$voice" ]]; then
  espeak-ng -v en -s 150 -w "$voice" \
    "This is a short test of a lead voice. Listen for a second take behind it, a little to each side."
fi

"$build/tools/host/tessaly" process "$voice" build/voice/voice-doubled.wav --set Amount=60 --set Separation=80 "$@"
