#!/usr/bin/env bash
# After a failed ctest run in <build dir>: runs once more only the failed tests whose output shows that every
# assertion passed and LeakSanitizer's tracer then crashed ("Tracer caught signal 11"). Exits 0 when there
# were such tests only and each passed its second run; 1 when any failure was of another kind.
set -euo pipefail
build=$1
failed_list="$build/Testing/Temporary/LastTestsFailed.log"
log="$build/Testing/Temporary/LastTest.log"
[[ -f "$failed_list" && -f "$log" ]] || { echo "rerun-tracer-crashes: no record of the failed tests" >&2; exit 1; }

retry=()
while IFS= read -r line; do
  name=${line#*:}
  # The test's own output: from its "Test: <name>" header to the next test's.
  output=$(awk -v name="$name" '
    /^[0-9]+\/[0-9]+ Test: / { inside = (substr($0, index($0, "Test: ") + 6) == name) }
    inside' "$log")
  if grep -q 'Tracer caught signal 11' <<<"$output" && grep -q '\[  PASSED  \]' <<<"$output" &&
     ! grep -q '\[  FAILED  \]' <<<"$output"; then
    retry+=("$name")
  else
    echo "rerun-tracer-crashes: $name failed on its own account; no second run" >&2
    exit 1
  fi
done <"$failed_list"
((${#retry[@]} > 0)) || exit 1

echo "rerun-tracer-crashes: LeakSanitizer's tracer crashed after ${#retry[@]} passing test(s); running them once more:"
printf '  %s\n' "${retry[@]}"
regex=$(printf '%s\n' "${retry[@]}" | sed 's/[][\\.^$*+?(){}|/]/\\&/g' | paste -sd '|')
ctest --test-dir "$build" --output-on-failure -R "^($regex)\$"
