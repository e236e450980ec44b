# Sourced by the whole-program tests under an X server: a copy of the staged program folder in a
# scratch folder (work) without its data folder, the processes started into pids ended with it,
# and waiting for what the X server shows.
#   . x_program.sh STAGE

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$1"/. "$work"/
rm -rf "$work/VEXADATA"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

windows() { xwininfo -root -tree 2>/dev/null; }

# Waits up to 10 s for a shell condition to hold; shows the windows when it does not.
wait_for() {
  for _ in $(seq 200); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $1"
  windows
  return 1
}
