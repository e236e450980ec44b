#!/bin/bash
# Whole-program test under a real X server: the staged program with a database and a COM3 link to
# a socat pseudo-terminal; Start through the File menu's keyboard accelerator; meter-sim sends a
# sample transfer; the database holds the rows while the window shows "Transfer done. Received 3",
# read through the accessibility tree, as are the lamp, the Start button's description, the
# grid's columns and the History's row count. Then Stop, and Export Excel through the menu to a name typed
# into the save dialog, twice, the second time answering the overwrite question; the workbook holds
# the three rows. Then two more downloads, the second started from the History page, whose rows
# are read back through the accessibility tree against what the result grid showed. Screenshots of
# the window, the dialog, the question and the History page are kept in the build folder.
#   download_window.sh STAGE BUILD_DIR METER_SIM SAMPLES     (run under xvfb-run and dbus-run-session)
set -euo pipefail
stage=$1 build=$2 meter_sim=$3 samples=$4
here=$(dirname "$0")
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"/
rm -rf "$work/VEXADATA" "$work/CHOLRaw.txt"
printf '[COMM]\nPort=3\n' >"$work/APP.INI"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$work/tessel-dbsetup" >/dev/null
mkdir -p "$work/VEXADATA/ports"
socat pty,raw,echo=0,link="$work/meter-a" pty,raw,echo=0,link="$work/meter-b" &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/meter-b" ] && break; sleep 0.05; done
ln -s "$work/meter-a" "$work/VEXADATA/ports/COM3"

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$work/TesselHB" >"$work/program.log" 2>&1 &
pids+=($!)
a11y() { /usr/bin/python3 "$here/a11y_text.py" "$@"; }
a11y "Version:  1.0.0-20140107"

window=$(xdotool search --name "VEXA Diabetes Management System" | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key --window "$window" alt+f
sleep 0.3
xdotool key --window "$window" s
a11y "Listening COM 3"
grid() { /usr/bin/python3 "$here/a11y_grid.py" "$@"; }
# What assistive technology reads: the lamp and the Start button follow the download, the
# toolbar's spacers are not there, and the grid has its visible columns only.
[ "$(grid state Receiving)" = checked ] || { echo "the lamp is not on"; exit 1; }
[ "$(grid description Stop)" = "Stop downloading" ] || { echo "Stop says: $(grid description Stop)"; exit 1; }
[ "$(grid blank)" = 0 ] || { echo "$(grid blank) buttons named with blanks"; exit 1; }
columns=$(grid columns "Data List")
[ "$columns" = "$(printf 'ID\tDate\tTime\tCHOL\tHDL\tTRIG\tLDL\tCHOL/HDL\tCHD')" ] ||
  { echo "the grid's columns: $columns"; exit 1; }

"$meter_sim" --device "$work/meter-b" --chunk 1-128 --pace-ms 1 "$samples/transfer-3.txt"
a11y "Transfer done. Received 3" 15
import -window root "$build/TesselHB-under-xvfb.png"

rows=$(printf "PRAGMA key='Rk4Tq8Wz2Pm';\nPRAGMA cipher_page_size = 4096;\nSELECT count(*) FROM Result_Log;\n" |
  sqlcipher "$work/VEXADATA/Data/CHOLdata1.dat" | tail -n 1)
[ "$rows" = 3 ] || { echo "the database holds $rows rows, not 3"; exit 1; }

menu() {
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+f
  sleep 0.3
  xdotool key "$1"
}
menu s
a11y "Stoped"
[ "$(grid state Receiving)" = unchecked ] || { echo "the lamp stays on"; exit 1; }
[ "$(grid description Start)" = "Start downloading" ] || { echo "Start says: $(grid description Start)"; exit 1; }
out="$work/clinic results.xlsx"
for round in first second; do
  menu e
  a11y "Export to Excel File"
  sleep 0.5
  [ "$round" = first ] && import -window root "$build/TesselHB-export-dialog.png"
  xdotool key ctrl+a
  xdotool type --delay 5 "$out"
  xdotool key Return
  if [ "$round" = second ]; then
    a11y "$out already exists, do you want to overwrite this file?"
    sleep 0.3
    import -window root "$build/TesselHB-export-question.png"
    xdotool key alt+y
  fi
  a11y "Export to Excel finished!" 15
  xdotool key Return
  sleep 0.5
done
/usr/bin/python3 - "$out" <<'PYTHON'
import sys
import openpyxl
with open(sys.argv[1], "rb") as file:
    sheet = openpyxl.load_workbook(file)["Sheet1"]
rows = [[cell.value for cell in row] for row in sheet.iter_rows(min_row=2)]
assert len(rows) == 3 and all(len(row) == 10 and row[0] for row in rows), rows
print("exported:", rows[0])
PYTHON

# Two more downloads, the second started from the History page. History shows each row with the
# texts the result grid showed for it, newest measurement first, above 100,000 older rows that it
# counts before any scrolling.
download() {
  a11y "Start downloading..."
  "$meter_sim" --device "$work/meter-b" --chunk 1-128 --pace-ms 1 "$samples/$1"
  a11y "Transfer done. Received 3" 15
}
grid press Start
download two-meters-flags.txt
grid cells "Data List" >"$work/shown.tsv"
grid press Stop
a11y "Stoped"
printf "PRAGMA key='Rk4Tq8Wz2Pm';\nPRAGMA cipher_page_size = 4096;\n%s\n" \
  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
   INSERT INTO Result_Log_His (fPatientID, fMeterType, fMeterID, fDate, fDateTime_String,
   fTime_String) SELECT -1000, 1, 'OLD-' || i, '2020-01-01 08:00:00.000', 'Y-M-D', '08:00'
   FROM n;" | sqlcipher "$work/VEXADATA/Data/CHOLdata1.dat" >/dev/null
grid press History
grid showing "History Data List"
grid press Start
grid showing "Data List"
download transfer-3.txt
grid press History
grid showing "History Data List"
import -window root "$build/TesselHB-history.png"
[ "$(grid rows "History Data List")" = 100006 ] || { echo "History reports $(grid rows "History Data List") rows"; exit 1; }
grid cells "History Data List" 7 >"$work/history.tsv"
/usr/bin/python3 - "$work/shown.tsv" "$work/history.tsv" <<'PYTHON'
import sys
shown = open(sys.argv[1], encoding="utf-8").read().splitlines()
history = open(sys.argv[2], encoding="utf-8").read().splitlines()
assert len(shown) == 3 and len(history) == 7, (shown, history)
assert history[6].startswith("OLD-100000\t"), history[6]
assert history[:3] == shown[::-1], (history[:3], shown)
assert " LPX-2026-00000000432" in shown[1].split("\t"), shown[1]
print("history:", history[0])
PYTHON
echo "ok"
