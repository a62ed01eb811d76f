#!/usr/bin/env bash
# Writes plugin/module/render_order.txt: the module's functions that `tessaly process` runs, which the
# optimised build lays out together (cmake/VnTargets.cmake). Records a render of a short synthetic voice,
# stereo and mono, under valgrind's call counter; run it again after changes that add or rename much of what
# a render runs (a function missing from the list only lands among the rest of the code).
# Usage: scripts/module-order.sh [BUILD] (default build/release: an optimised configuration, built).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
tessaly=$build/tools/host/tessaly
module=$build/plugin/module/libVnTessaly.so
[[ -x "$tessaly" && -f "$module" ]] || { echo "module-order: no tessaly and module in $build" >&2; exit 1; }
if ! command -v valgrind >/dev/null; then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq valgrind >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/voice.wav" <<'EOF'
import math, struct, sys, wave
# One second of a sung "ah" gliding up a fifth with vibrato: harmonics under a formant-like tilt.
rate = 44100
frames, phase = [], 0.0
for i in range(rate):
    t = i / rate
    hz = 220.0 * 1.5 ** t * 2 ** (25 / 1200 * math.sin(2 * math.pi * 5.5 * t))
    phase += 2 * math.pi * hz / rate
    x = sum(math.sin(k * phase) / k ** 1.5 for k in range(1, 12))
    frames.append(struct.pack("<h", int(8000 * x)))
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(b"".join(frames))
EOF
for options in "" "--mono"; do
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/calls${options}.out" \
    "$tessaly" process "$work/voice.wav" "$work/out.wav" --module "$module" $options >/dev/null 2>&1
done
python3 - "$root/plugin/module/render_order.txt" "$work"/calls*.out <<'EOF'
import re, sys
# Callgrind names each object (ob=) and function (fn=) once in full, then by number.
functions = set()
for path in sys.argv[2:]:
    objects, names, current = {}, {}, None
    for line in open(path):
        m = re.match(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, number, name = m.groups()
        if kind in ("ob", "cob"):
            if name:
                objects[number] = name
            if kind == "ob":
                current = objects.get(number, "")
        else:
            if name:
                names[number] = name
            if kind == "fn" and current.endswith("libVnTessaly.so") and number in names:
                name = names[number].split("'")[0]  # a second entry of a recursive function
                if not name.startswith("0x"):
                    functions.add(name)
with open(sys.argv[1], "w") as out:
    out.write("# The module's functions a render runs, for the linker's ordering; written by scripts/module-order.sh.\n")
    out.write("\n".join(sorted(functions)) + "\n")
print(f"module-order: {len(functions)} functions in {sys.argv[1]}")
EOF
