#!/usr/bin/env bash
# Times `tessaly process` against two pitch-shift passes of its peers on the same synthetic sung phrase
# (12 s, mono, 44.1 kHz): soundstretch -pitch=±0.1, rubberband -p ±0.1 (R2) and rubberband --fine (R3).
# Each command runs in every round (five by default, ROUNDS=N for more), the commands interleaved so that load
# from elsewhere falls on all alike; the table gives each one's median CPU time (user + system) over the
# rounds, its real-time factor, and the machine's load average before and after. Every command runs on one
# processor, the first this script may use (CORE=N for another): on a virtual machine some processors can
# run a third slower than the others, and a command that lands on one now and then moves the medians.
# Usage: bench/peers.sh [TESSALY [BASELINE]] (default: build/release/tools/host/tessaly, built with
# scripts/bench.sh or any optimised configuration). A BASELINE tessaly (an older build, say) is timed in the
# same run, interleaved, so that a busy machine slows both alike.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tessaly=${1:-$root/build/release/tools/host/tessaly}
[[ -x "$tessaly" ]] || { echo "peers: no tessaly at $tessaly (build an optimised configuration first)" >&2; exit 1; }

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
missing=()
command -v soundstretch >/dev/null || missing+=(soundstretch)
command -v rubberband >/dev/null || missing+=(rubberband-cli)
if ((${#missing[@]} > 0)); then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

baseline=${2:-}
[[ -z "$baseline" || -x "$baseline" ]] || { echo "peers: no baseline tessaly at $baseline" >&2; exit 1; }

python3 - "$tessaly" "$work" "$baseline" "${ROUNDS:-5}" "${CORE:-}" <<'EOF'
import math, os, random, statistics, struct, subprocess, sys, wave

tessaly, work, baseline, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
core = int(sys.argv[5]) if sys.argv[5] else min(os.sched_getaffinity(0))
rate, seconds = 44100, 12.0
voice = os.path.join(work, "voice.wav")

# The test voice: a Rosenberg glottal pulse through three formants of an open "ah", sung as a phrase of
# notes with glides between them, 5.5 Hz vibrato of 25 cents, breaths between the lines, a little noise.
notes = [(0.0, 220.0), (0.8, 246.9), (1.6, 261.6), (2.4, 293.7), (3.4, None), (3.7, 329.6), (4.6, 293.7),
         (5.4, 261.6), (6.2, 246.9), (7.0, None), (7.3, 196.0), (8.2, 220.0), (9.0, 246.9), (9.9, 220.0),
         (11.4, None)]
formants = [(730.0, 90.0), (1090.0, 110.0), (2440.0, 170.0)]
coefficients = []
for f, b in formants:
    r = math.exp(-math.pi * b / rate)
    coefficients.append((1.0 - r, 2.0 * r * math.cos(2.0 * math.pi * f / rate), r * r))
state = [[0.0, 0.0] for _ in formants]
noise = random.Random(7)
samples, phase, previous, hz, level = [], 0.0, 0.0, 220.0, 0.0
for i in range(int(seconds * rate)):
    t = i / rate
    target = next((n for start, n in reversed(notes) if start <= t), None)
    level += ((0.0 if target is None else 1.0) - level) * 0.0008
    if target is not None:
        hz += (target - hz) * 0.002
    f = hz * 2.0 ** (25.0 / 1200.0 * math.sin(2.0 * math.pi * 5.5 * t))
    phase = (phase + f / rate) % 1.0
    flow = 0.5 * (1.0 - math.cos(math.pi * phase / 0.4)) if phase < 0.4 else (
        math.cos(math.pi * (phase - 0.4) / 0.32) if phase < 0.56 else 0.0)
    x = (flow - previous) * level
    previous = flow
    for k, (g, c, rr) in enumerate(coefficients):
        y = g * x + c * state[k][0] - rr * state[k][1]
        state[k][1], state[k][0] = state[k][0], y
        x = y
    samples.append(x)
peak = max(abs(s) for s in samples) or 1.0
with wave.open(voice, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, 0.5 * s / peak + noise.gauss(0, 1e-3)))
                                                  * 32767)) for s in samples))

def cpu_seconds(command):
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("peers: failed: " + " ".join(command))
    return usage.ru_utime + usage.ru_stime

out = os.path.join(work, "out.wav")
runs = [
    ("tessaly process (stereo)", [[tessaly, "process", voice, out]]),
    ("tessaly process --mono", [[tessaly, "process", voice, out, "--mono"]]),
    ("2 x soundstretch -pitch=+-0.1", [["soundstretch", voice, out, "-pitch=" + p] for p in ("0.1", "-0.1")]),
    ("2 x rubberband -p +-0.1 (R2)", [["rubberband", "-p", p, voice, out] for p in ("0.1", "-0.1")]),
    ("2 x rubberband --fine (R3)", [["rubberband", "--fine", "-p", p, voice, out] for p in ("0.1", "-0.1")]),
]
if baseline:
    runs[1:1] = [("baseline process (stereo)", [[baseline, "process", voice, out]]),
                 ("baseline process --mono", [[baseline, "process", voice, out, "--mono"]])]
# Round by round, so that load from elsewhere falls on every command alike; each round starts one command
# further on, so that none always follows the same one (on this machine the run right after the Rubber Band
# passes took up to a fifth longer).
times = {name: [] for name, _ in runs}
load_before = os.getloadavg()[0]
for r in range(rounds):
    for name, commands in runs[r % len(runs):] + runs[:r % len(runs)]:
        times[name].append(sum(cpu_seconds(c) for c in commands))
medians = {name: statistics.median(t) for name, t in times.items()}
ours = medians[runs[0][0]]
print(f"{rounds} rounds, load average {load_before:.1f} before and {os.getloadavg()[0]:.1f} after, "
      f"{os.cpu_count()} processors, each command on processor {core}")
print(f"{'12.0 s sung phrase, 44.1 kHz mono':34} {'CPU s':>7} {'x real time':>12} {'vs tessaly':>11}")
for name, _ in runs:
    m = medians[name]
    print(f"{name:34} {m:7.3f} {seconds / m:12.0f} {m / ours:10.2f}x")
EOF
