#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need. Idempotent: asks apt only for
# what is missing, and runs `apt-get update` at most once per call.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build ccache lld pkg-config clang-format
  # the optimised module's linker: lld 16 lays out the code a render runs together (cmake/VnTargets.cmake)
  lld-16
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the system is built on
  libboost-dev libboost-graph-dev libfmt-dev libjsoncpp-dev libtinyxml-dev
  zlib1g-dev libpng-dev libfreetype-dev libagg-dev libgif-dev libeigen3-dev
  libglew-dev libgl-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0
  # stand-ins for platform interfaces this machine lacks
  libfftw3-dev libsqlite3-dev libcurl4-openssl-dev libsndfile1-dev libfontconfig-dev
  # Unicode normalisation of the flex views' fallback text
  libicu-dev
  # windows on X11 (Xkb is part of libX11); Xvfb and XTest for the window tests
  libx11-dev libxext-dev libxrandr-dev libxtst-dev xvfb
  # screen readers: the editor speaks AT-SPI 2 over D-Bus; its tests run a private session bus
  # (dbus-run-session), the accessibility bus and registry (at-spi2-core) and a libatspi client
  libdbus-1-dev at-spi2-core dbus-bin dbus-daemon libatspi2.0-dev
  # assets packed into the module's resource archive
  fonts-roboto-unhinted
  # the faces the toolkit's Windows font names map to (Latin families and the CJK fallback)
  fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei
  # the main job's voice recording, spoken at set-up
  espeak-ng
  # the pitch shifters bench/peers.sh times the product against
  soundstretch rubberband-cli
  # locale data: number text must read and print alike under a German numeric locale
  locales
)
# npm fetches the flex layout engine's sources (ensure_yoga). A machine whose node.js comes from elsewhere
# already has the command, and Debian's npm would conflict with that node.js.
command -v npm >/dev/null || packages+=(npm)

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# The number-text tests set de_DE.UTF-8 on their thread; generate it when the machine lacks it.
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then return; fi
  echo "install-deps: generating the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

# --- Yoga: the flex layout engine, from its npm package into the build tree (never committed) ----------------
# Only the engine's folder and the package's MIT licence are kept. Quick when the tree is already there.
yoga_version=0.86.3
yoga_integrity="sha512-JR5s3bM9ezud+Mw24GlNXNfthqPIKwrQgPPJcam+L97t2sKjjEavhCzBn+fyqZZRcM5+XlhYxpTxVkK7e1n38Q=="
ensure_yoga() {
  local root deps dest tmp actual
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  deps="$root/build/_deps"
  dest="$deps/yoga-$yoga_version"
  if [[ -f "$dest/yoga/Yoga.h" && -f "$dest/LICENSE" ]]; then return; fi
  echo "install-deps: fetching Yoga from react-native@$yoga_version"
  mkdir -p "$deps"
  # Staged beside its final place, so an interrupted fetch never leaves a half tree under the final name.
  tmp=$(mktemp -d "$deps/.yoga.XXXXXX")
  if ! (cd "$tmp" && npm pack --silent "react-native@$yoga_version" >/dev/null); then
    rm -rf "$tmp"; echo "install-deps: npm pack react-native@$yoga_version failed" >&2; return 1
  fi
  actual=$(node -e 'const f = require("fs"), c = require("crypto");
    process.stdout.write("sha512-" + c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"));' \
    "$tmp/react-native-$yoga_version.tgz")
  if [[ "$actual" != "$yoga_integrity" ]]; then
    rm -rf "$tmp"
    echo "install-deps: react-native-$yoga_version.tgz has integrity $actual, expected $yoga_integrity" >&2
    return 1
  fi
  tar -xzf "$tmp/react-native-$yoga_version.tgz" -C "$tmp" package/ReactCommon/yoga package/LICENSE
  # The engine's folder carries no licence of its own; the package's MIT licence covers it.
  cp "$tmp/package/LICENSE" "$tmp/package/ReactCommon/yoga/LICENSE"
  rm -rf "$dest"
  mv "$tmp/package/ReactCommon/yoga" "$dest"
  rm -rf "$tmp"
}
# --- end of Yoga -----------------------------------------------------------------------------------------------

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  ensure_test_locale
  ensure_yoga
  echo "install-deps: everything is installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale
ensure_yoga
