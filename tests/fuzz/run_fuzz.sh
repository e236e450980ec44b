#!/bin/bash
# Runs the fuzz target for a bounded time on its corpus and the sample transfers.
#   run_fuzz.sh TARGET CORPUS SEEDS SECONDS
# Exits 77 (skipped) when the target was not built: ./tessel test builds it with clang.
set -euo pipefail
target=$1 corpus=$2 seeds=$3 seconds=$4
if [ ! -x "$target" ]; then
  echo "no fuzz target at $target"
  exit 77
fi
mkdir -p "$corpus"
# A crash exits 1: libFuzzer's own code for it, 77, is the code of a skipped test.
"$target" -max_total_time="$seconds" -timeout=10 -error_exitcode=1 -print_final_stats=1 \
  -artifact_prefix="$corpus/../fuzz-" "$corpus" "$seeds" 2>&1 | grep -v '^#' | tail -n 25
