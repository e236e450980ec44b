#!/bin/bash
# Whole-program test under a real X server with a window manager: a program folder copied without
# its database. The program makes the debug log's folder, says that the database is missing and
# how it is made, and ends by itself once that box is answered: no main window, no question.
set -euo pipefail
stage="$1"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
rm -rf "$work/VEXADATA"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

openbox >/dev/null 2>&1 &
pids+=($!)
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

"$work/TesselHB" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)
# Each box is answered as a user does, with the Return key; 20 s at most in all.
boxes=0
for _ in $(seq 200); do
  kill -0 "$program" 2>/dev/null || break
  box=$(xdotool search --onlyvisible --name '^(Error|Warning)$' 2>/dev/null | head -1) || true
  if [ -n "$box" ]; then
    title=$(xdotool getwindowname "$box")
    [ "$title" = Error ] || { echo "the program asked: $title"; exit 1; }
    boxes=$((boxes + 1))
    xdotool windowactivate --sync "$box" key Return
    sleep 0.3
  fi
  sleep 0.1
done
wait_for '! kill -0 $program 2>/dev/null' || { echo "the program did not end by itself"; exit 1; }
status=0
wait "$program" || status=$?
[ "$status" = 1 ] || { cat "$work/program.log"; echo "exit status $status"; exit 1; }
[ "$boxes" = 1 ] || { echo "$boxes boxes instead of the one about the database"; exit 1; }
[ -f "$work/VEXADATA/Data/CHOL.dbg" ] || { echo "no debug log"; exit 1; }
[ "$(stat -c %a "$work/VEXADATA/Data")" = 700 ] || { echo "the log's folder is open to others"; exit 1; }
[ ! -e "$work/VEXADATA/Data/CHOLdata1.dat" ] || { echo "the program made a database"; exit 1; }
echo "ok"
