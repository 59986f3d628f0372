#!/usr/bin/env bash
# Fuzzes the Jet-dialect translator, the LIKE matcher, the date parser and the search's
# statement builder, each for a bounded time (default 60 seconds):
#   fuzz/run.sh [seconds]
# Built with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/.
# The seeds are fuzz/corpus/<target>/; what a run learns stays in build-fuzz/corpus/. An input
# that crashes, hangs or breaks a property is written to fuzz/corpus/<target>/, where the
# ordinary tests (fuzz_corpus_tests) replay it from then on: commit it with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz
seconds=${1:-60}
build=build-fuzz
targets=(jet_sql jet_like jet_date search_statement)

CC=clang CXX=clang++ cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

found=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target, $seconds s"
  # The search's body box takes 30000 characters, and its faults lie in long inputs: tried at
  # every length from the start. The other inputs are short texts.
  lengths=(-max_len=4096)
  [[ $target == search_statement ]] && lengths=(-max_len=65536 -len_control=0)
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 "${lengths[@]}" \
      -artifact_prefix="fuzz/corpus/$target/" -print_final_stats=1 "$build/corpus/$target" "fuzz/corpus/$target"; then
    found+=("$target")
  fi
done

if [[ ${#found[@]} -gt 0 ]]; then
  echo "Found faults in: ${found[*]}. The inputs are in fuzz/corpus/<target>/ (crash-*, timeout-*, leak-*, oom-*)." >&2
  exit 1
fi
echo "No faults found in ${#targets[@]} targets, $seconds s each."
