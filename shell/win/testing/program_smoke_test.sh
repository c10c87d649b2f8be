#!/usr/bin/env bash
# Starts the real program on the test display and checks the life of a run:
# it comes up, a second start hands over to it and ends at once, and SIGTERM
# and SIGINT end it cleanly with exit status 0. Without a display it says so
# and fails.
set -u
program="$1"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export XDG_DATA_HOME="$runtime/data"

fail() { echo "FAIL: $*"; exit 1; }

wait_for_lock() {
  for _ in $(seq 1 200); do
    ls "$runtime"/___*MutexName___ >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

for signal in TERM INT; do
  "$program" &
  pid=$!
  wait_for_lock || fail "the program did not start"
  sleep 0.5
  timeout 20 "$program"
  second=$?
  [ "$second" -eq 0 ] || fail "a second start ended with $second"
  kill -0 "$pid" 2>/dev/null || fail "the first instance ended when the second started"
  kill -"$signal" "$pid"
  timeout 30 tail --pid="$pid" -f /dev/null || fail "SIG$signal did not end the program"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal gave exit status $status"
  rm -f "$runtime"/___*
done

message=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "without a display the program exited 0"
echo "$message" | grep -q "display" || fail "without a display the program said: $message"

echo "1 passed, 0 failed"
