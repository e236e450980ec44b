#!/bin/bash
# Whole-program test under a real X server: while a first copy has the database open, a second copy
# says "The program is being run by another user" (caption "warning") and opens no main window;
# the first copy goes on running. That a second copy raises the first when no database is held is
# tested on the local socket itself.
set -euo pipefail
stage="$1"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
rm -rf "$work/VEXADATA"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$work/tessel-dbsetup" >/dev/null

windows() { xwininfo -root -tree 2>/dev/null; }
wait_for() {
  for _ in $(seq 200); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $1"
  windows
  return 1
}

"$work/TesselHB" >"$work/first.log" 2>&1 &
pids+=($!)
wait_for '[ -e "$work/VEXADATA/Data/CHOLData1.ldb" ] && windows | grep -q "\"VEXA Diabetes Management System\""'

"$work/TesselHB" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
wait_for 'windows | grep -q "\"warning\""'
[ "$(windows | grep -c '"VEXA Diabetes Management System"')" -eq 1 ] ||
  { echo "the second copy opened a main window"; exit 1; }
kill -0 "${pids[0]}" || { echo "the first copy ended"; exit 1; }
echo "ok"
