#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need. Idempotent: asks apt only for
# what is missing, and runs `apt-get update` at most once per call.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build ccache pkg-config clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the system is built on
  libboost-dev libboost-graph-dev libfmt-dev libjsoncpp-dev libtinyxml-dev
  zlib1g-dev libpng-dev libfreetype-dev libagg-dev libgif-dev libeigen3-dev
  libglew-dev libgl-dev libegl-dev libglu1-mesa-dev
  # stand-ins for platform interfaces this machine lacks
  libfftw3-dev libsqlite3-dev libcurl4-openssl-dev libsndfile1-dev libfontconfig-dev
  # assets packed into the module's resource archive
  fonts-roboto-unhinted
  # the main job's voice recording, spoken at set-up
  espeak-ng
  # the pitch shifters bench/peers.sh times the product against
  soundstretch rubberband-cli
  # locale data: number text must read and print alike under a German numeric locale
  locales
)

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# The number-text tests set de_DE.UTF-8 on their thread; generate it when the machine lacks it.
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then return; fi
  echo "install-deps: generating the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  ensure_test_locale
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale
