#!/bin/sh
# The user guide the build made: a PDF of several pages whose text covers the meter's connection,
# the export and the messages, with the three pictures of the real windows in it.
#   guide_check.sh GUIDE.pdf
set -eu
guide=$1
pages=$(pdfinfo "$guide" | awk '/^Pages:/ { print $2 }')
[ "$pages" -ge 3 ] || { echo "only $pages pages"; exit 1; }
text=$(pdftotext -layout "$guide" -)
for phrase in "sudo usermod -aG dialout" "70-tesselhb-meter.rules" "USB to UART Bridge" \
  "Export to Excel finished!" "The selected file is in use!" "CHOLRaw.txt" "LANG=de_DE.UTF-8" \
  "clinician's judgement"; do
  echo "$text" | grep -qF -- "$phrase" || { echo "the guide does not say: $phrase"; exit 1; }
done
# The main window (1044 wide), the export question and the About window (453 by 301).
images=$(pdfimages -list "$guide" | awk 'NR > 2 && $3 == "image" { print $4 "x" $5 }')
echo "pictures: $(echo $images)"
[ "$(echo "$images" | wc -l)" -eq 3 ] || { echo "not three pictures"; exit 1; }
echo "$images" | grep -q "^1044x" || { echo "no picture of the main window"; exit 1; }
echo "$images" | grep -qx "453x301" || { echo "no picture of the About window"; exit 1; }
echo "ok: $pages pages"
