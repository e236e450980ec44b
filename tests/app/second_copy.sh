#!/bin/bash
# Whole-program test under a real X server:
# - while a first copy has the database open, a second copy of the same user on the same data
#   folder brings the first forward and ends silently: no message, no second main window;
# - while a process that does not answer (not a copy with a window) holds the database, a copy
#   says "The program is being run by another user" (caption "warning") and opens no main window.
set -euo pipefail
. "$(dirname "$0")/x_program.sh" "$1"
"$work/tessel-dbsetup" >/dev/null
lock="$work/VEXADATA/Data/CHOLData1.ldb"

main_windows() { windows | grep -c '"VEXA Diabetes Management System"' || true; }

"$work/TesselHB" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
wait_for '[ -e "$lock" ] && [ "$(main_windows)" -eq 1 ]'

"$work/TesselHB" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
wait_for '! kill -0 $second 2>/dev/null' || { echo "the second copy did not end"; exit 1; }
windows | grep -q '"warning"' && { echo "the second copy showed a message"; exit 1; }
[ "$(main_windows)" -eq 1 ] || { echo "the second copy opened a main window"; exit 1; }
kill -0 "$first" || { echo "the first copy ended"; exit 1; }

kill "$first"
wait "$first" 2>/dev/null || true
# A holder without a window: a process that keeps the lock and answers nobody.
(exec 9<"$lock" && flock 9 && exec sleep 60) >/dev/null 2>&1 &
pids+=($!)
wait_for '[ "$(main_windows)" -eq 0 ]'
sleep 0.2
"$work/TesselHB" >"$work/third.log" 2>&1 &
pids+=($!)
wait_for 'windows | grep -q "\"warning\""'
[ "$(main_windows)" -eq 0 ] || { echo "a copy opened a main window beside a holder"; exit 1; }
echo "ok"
