#!/bin/bash
# Whole-program test under a real X server with a window manager: Trends of a meter's result whose
# CHOL is drawn as a point and whose HDL lies beyond the meter's range (an open circle); the
# pointer, moved by xdotool a pixel at a time as a hand moves it, rests on each marker in turn, and
# the point's tooltip is read through the accessibility tree. The markers are found on the screen
# by their colour, each alone in its chart.
#   trends_pointer.sh STAGE        (run under xvfb-run and dbus-run-session)
set -euo pipefail
here=$(dirname "$0")
. "$here/x_program.sh" "$1"
printf '[COMM]\nPort=3\n' >"$work/APP.INI"
"$work/tessel-dbsetup" >/dev/null
printf "PRAGMA key='Rk4Tq8Wz2Pm';\nPRAGMA cipher_page_size = 4096;\n
INSERT INTO Result_Log (fPatientID, fMeterID, fDate, fDateTime, fDateTime_String, fCHOL_s, fCHOL_v,
  fCHOL_Unit, fCHOL_Flag, fHDL_s, fHDL_v, fHDL_Unit, fHDL_Flag)
  VALUES (-1000, ' LP-1', '2026-03-05 09:41:00.000', '2026-03-05 10:00:00.000', 'Y-M-D',
  'CHOL: 187 mg/dL', 187, ' mg/dL', '', 'HDL: >100 mg/dL', 100, ' mg/dL', '>');\n" |
  sqlcipher "$work/VEXADATA/Data/CHOLdata1.dat" >/dev/null

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
openbox >/dev/null 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$work/TesselHB" >"$work/program.log" 2>&1 &
pids+=($!)
/usr/bin/python3 "$here/a11y_text.py" "Version:  1.0.0-20140107"
window=$(xdotool search --name "VEXA Diabetes Management System" | head -n 1)
xdotool windowfocus --sync "$window"
/usr/bin/python3 "$here/a11y_grid.py" press Trends
sleep 1.5
xdotool mousemove 5 5
sleep 0.5
import -window root "$work/trends.png"
# The markers' pixels below the toolbar's pictures: the point's colour, which the open circle's
# smoothed border comes near.
top=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
points=$(convert "$work/trends.png" -fuzz 8% -fill '#FF0000' -opaque '#2D5FB4' txt:- |
  sed -n 's/^\([0-9]*\),\([0-9]*\):.*#FF0000.*/\1 \2/p' |
  awk -v below=$((top + 150)) '$2 > below { key = int($2 / 40); n[key]++; x[key] += $1; y[key] += $2 }
       END { for (k in n) if (n[k] > 5) printf "%d %d\n", x[k] / n[k], y[k] / n[k] }' | sort -k2 -n)
[ "$(echo "$points" | wc -l)" -ge 2 ] || { echo "markers found: $points"; exit 1; }
read -r x1 y1 <<<"$(echo "$points" | head -n 1)"
read -r x2 y2 <<<"$(echo "$points" | tail -n 1)"
# Onto each marker from 15 px to its left, a pixel every 20 ms, as a hand moves the mouse.
hover() {
  for dx in $(seq -15 0); do xdotool mousemove $(($1 + dx)) "$2"; sleep 0.02; done
  /usr/bin/python3 "$here/a11y_tip.py" "$3"
}
hover "$x1" "$y1" "CHOL: 187 mg/dL"
hover "$x2" "$y2" "HDL: >100 mg/dL
above the meter's range"
echo "both tooltips shown"
