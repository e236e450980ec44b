#!/bin/sh
# Tones through the program's tone player: with no audio output each still lasts its duration; to
# a user-mode PulseAudio null sink they are heard (recorded from its monitor) and last as long.
set -eu
probe=$1
work=$(mktemp -d)
cleanup() {
  [ -n "${recorder:-}" ] && kill "$recorder" 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Each line "<frequency> <duration> <elapsed>": audible tones last their duration (and not much
# more), the others return at once.
check() {
  echo "$1" | awk '
    { audible = $1 >= 37 && $1 <= 32767 && $2 > 0 }
    audible && ($3 < $2 || $3 > $2 + 1000) { print "tone " $1 " Hz lasted " $3 " ms, not " $2; bad = 1 }
    !audible && $3 > 50 { print "silent tone " $1 " Hz took " $3 " ms"; bad = 1 }
    END { exit bad }'
}
tones="500 150 800 150 20 150 40000 150 500 0"

# No sound server to be found, none to be started.
printf 'autospawn = no\n' > "$work/client.conf"
out=$(PULSE_CLIENTCONFIG="$work/client.conf" PULSE_SERVER="unix:$work/none" "$probe" $tones)
echo "no audio output:"; echo "$out"
check "$out"

command -v pulseaudio >/dev/null || { echo "no pulseaudio: the audible half is skipped"; exit 0; }
export HOME="$work" XDG_RUNTIME_DIR="$work" PULSE_RUNTIME_PATH="$work/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
  -L "module-null-sink sink_name=tones" \
  -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" >"$work/server.log" 2>&1 &
server=$!
export PULSE_SERVER="unix:$work/native"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { cat "$work/server.log"; exit 1; }
pactl set-default-sink tones
parecord -d tones.monitor --file-format=wav "$work/heard.wav" &
recorder=$!
sleep 0.3
out=$("$probe" $tones)
kill "$recorder"; wait "$recorder" 2>/dev/null || true; recorder=
echo "null sink:"; echo "$out"
check "$out"
# What the sink played: both tones, each at its pitch and loud enough.
for band in 400-600 700-900; do
  peak=$(sox "$work/heard.wav" -n sinc "$band" stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
  echo "heard in $band Hz: peak $peak"
  awk -v peak="$peak" 'BEGIN { exit !(peak > 0.1) }' || { echo "not heard in $band Hz"; exit 1; }
done
