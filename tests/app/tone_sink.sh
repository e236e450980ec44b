#!/bin/sh
# Tones through the program's tone player, queued: each call returns at once, and the tones play
# one after another, each for its duration. With no audio output they are silences that long; to a
# user-mode PulseAudio null sink they are heard (recorded from its monitor), in order.
set -eu
probe=$1
work=$(mktemp -d)
cleanup() {
  [ -n "${recorder:-}" ] && kill "$recorder" 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Lines "<frequency> <duration> <ms the call took>", then "played <ms>": no call waits, and all
# the audible tones together last as long as their durations (and not much more).
check() {
  echo "$1" | awk '
    $1 == "played" { played = $2; next }
    { if ($1 >= 37 && $1 <= 32767 && $2 > 0) total += $2 }
    $3 > 50 { print "asking for tone " $1 " Hz took " $3 " ms"; bad = 1 }
    END {
      if (played < total || played > total + 1000) { print "the tones lasted " played " ms, not " total; bad = 1 }
      exit bad
    }'
}
# Two device signals in a row, arrival and removal, and tones that cannot sound.
tones="500 150 800 150 800 150 500 150 20 150 40000 150 500 0"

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
# What the sink played: both pitches, loud enough, in the order asked for (low, high twice,
# low). The recording is filtered to each band whole, then each 25 ms piece is named by its louder
# band; repeats and silence are left out.
sox "$work/heard.wav" "$work/low.wav" sinc 400-600
sox "$work/heard.wav" "$work/high.wav" sinc 700-900
level() {
  sox "$1" -n trim "$2" 0.025 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
order=
duration=$(soxi -D "$work/heard.wav")
at=0
while awk -v at="$at" -v end="$duration" 'BEGIN { exit !(at + 0.025 <= end) }'; do
  low=$(level "$work/low.wav" "$at")
  high=$(level "$work/high.wav" "$at")
  echo "$at $low $high" >>"$work/levels"
  piece=$(awk -v low="$low" -v high="$high" \
    'BEGIN { if (low > 0.05 && low > 2 * high) print "L"; else if (high > 0.05 && high > 2 * low) print "H" }')
  [ -n "$piece" ] && [ "${order%"$piece"}" = "$order" ] && order="$order$piece"
  at=$(awk -v at="$at" 'BEGIN { print at + 0.025 }')
done
echo "heard, in order: $order"
[ "$order" = LHL ] || { head -30 "$work/levels"; echo "not heard as low, high, high, low"; exit 1; }
