#!/bin/bash
# Whole-program test under a real X server with a window manager: a program folder copied without
# its database. The program makes the debug log's folder, says that the database is missing and
# how it is made, and ends by itself once that box is answered: no main window, no question.
set -euo pipefail
. "$(dirname "$0")/x_program.sh" "$1"

# The window manager takes the screen before the program shows anything. A server just started
# may refuse its first client: it is started again then.
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for _ in 1 2 3 4 5; do
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 40); do managed && break; sleep 0.05; done
  managed && break
done
managed || { cat "$work/openbox.log"; echo "no window manager"; exit 1; }

"$work/TesselHB" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)
# Each box is answered as a user does: the Return key, and while it stays (a key sent as it
# appears may come before it has the focus) a click on its button, at the box's lower right.
boxes=0 last=
for _ in $(seq 100); do
  kill -0 "$program" 2>/dev/null || break
  box=$(xdotool search --onlyvisible --name '^(Error|Warning)$' 2>/dev/null | head -1) || true
  if [ -n "$box" ]; then
    if [ "$box" != "$last" ]; then
      title=$(xdotool getwindowname "$box")
      [ "$title" = Error ] || { echo "the program asked: $title"; exit 1; }
      boxes=$((boxes + 1)) last=$box
      xdotool windowactivate "$box" key Return 2>/dev/null || true
    else
      eval "$(xdotool getwindowgeometry --shell "$box")"
      xdotool mousemove --window "$box" $((WIDTH - 45)) $((HEIGHT - 22)) click 1 2>/dev/null || true
    fi
  fi
  sleep 0.2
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
