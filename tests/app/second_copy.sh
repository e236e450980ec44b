#!/bin/bash
# A second copy of the program, started while the first runs, ends at once and silently, and the
# first copy goes on running. That the first copy is asked to come forward is tested on the
# local socket itself.
set -euo pipefail
stage="$1"
work=$(mktemp -d)
trap 'kill "$first" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$work/TesselHB" >"$work/first.log" 2>&1 &
first=$!
for _ in $(seq 100); do
  [ -d "$work/VEXADATA" ] && break
  sleep 0.05
done
sleep 1
kill -0 "$first" || { echo "first copy did not keep running"; cat "$work/first.log"; exit 1; }

start=$(date +%s)
timeout 20 "$work/TesselHB" >"$work/second.log" 2>&1 || { echo "second copy failed: $?"; exit 1; }
echo "second copy ended after $(( $(date +%s) - start )) s"
[ ! -s "$work/second.log" ] || { echo "second copy printed:"; cat "$work/second.log"; exit 1; }
kill -0 "$first" || { echo "first copy ended"; exit 1; }
echo "ok"
