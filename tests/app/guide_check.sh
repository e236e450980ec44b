#!/bin/sh
# The user guide the build made: a PDF of several pages whose text covers the meter's connection,
# the export, the trends, the patients, the clinic store and the messages, with the nine pictures
# of the real windows in it,
# commands and paths each whole on one line, so that a reader can copy them, and tables whose rows
# stay whole.
#   guide_check.sh GUIDE.pdf
set -eu
guide=$1
pages=$(pdfinfo "$guide" | awk '/^Pages:/ { print $2 }')
[ "$pages" -ge 3 ] || { echo "only $pages pages"; exit 1; }
text=$(pdftotext -layout "$guide" -)
for phrase in "sudo usermod -aG dialout" "70-tesselhb-meter.rules" "USB to UART Bridge" \
  "Export to Excel finished!" "The selected file is in use!" "CHOLRaw.txt" "LANG=de_DE.UTF-8" \
  "clinician's judgement" "/etc/udev/rules.d/" "sudo udevadm trigger --subsystem-match=tty" \
  "sudo apt remove brltty" "OCHOL_2026_03_07_16_05_12" "fonts-noto-cjk" "Adult Treatment Panel III" \
  "for orientation only" "Assign to Patient" "The clinic store" "family name"; do
  echo "$text" | grep -qF -- "$phrase" || { echo "the guide does not say: $phrase"; exit 1; }
done
# The messages table spans pages: its title row stands on each, and no row is split between two
# (the port's message, whose first column wraps, stays on one page).
titled=0
for page in $(seq "$pages"); do
  on_page=$(pdftotext -f "$page" -l "$page" -layout "$guide" -)
  if echo "$on_page" | grep -q "What it means, and what to do"; then titled=$((titled + 1)); fi
  if echo "$on_page" | grep -qF "Cannot open the meter's port COM n"; then
    echo "$on_page" | grep -qF "dev/...)" || { echo "a row of the messages is split"; exit 1; }
  fi
done
[ "$titled" -ge 2 ] || { echo "the messages' title row is not repeated"; exit 1; }
# The main window, the History, the Trends page, Trends of one patient and the window of a
# workstation whose clinic store is away (1044 wide), the export question, the patient register
# and Assign to Patient, and the About window (453 by 301).
images=$(pdfimages -list "$guide" | awk 'NR > 2 && $3 == "image" { print $4 "x" $5 }')
echo "pictures: $(echo $images)"
[ "$(echo "$images" | wc -l)" -eq 9 ] || { echo "not nine pictures"; exit 1; }
[ "$(echo "$images" | grep -c "^1044x")" -eq 5 ] ||
  { echo "no main window, History, Trends, Trends of a patient and clinic store"; exit 1; }
echo "$images" | grep -qx "453x301" || { echo "no picture of the About window"; exit 1; }
echo "ok: $pages pages"
