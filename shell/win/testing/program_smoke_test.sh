#!/usr/bin/env bash
# Starts the real program on the test display and checks the life of a run:
# it comes up, a second start hands over to it, says so and ends at once,
# and SIGTERM and SIGINT end it cleanly with exit status 0. Without a display
# or without its resource folder it says so and fails. A tree installed
# under another prefix finds its resources and has its desktop entry and
# icon where desktops look.
set -u
program="$1"
build="$2"
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export XDG_DATA_HOME="$runtime/data"

fail() { echo "FAIL: $*"; exit 1; }

# Generous: a busy machine may take long to start the program.
wait_for_lock() {
  for _ in $(seq 1 1200); do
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
  said=$(timeout 60 "$program" 2>&1)
  second=$?
  [ "$second" -eq 0 ] || fail "a second start ended with $second"
  echo "$said" | grep -q "already running" || fail "a second start said: $said"
  kill -0 "$pid" 2>/dev/null || fail "the first instance ended when the second started"
  kill -"$signal" "$pid"
  timeout 120 tail --pid="$pid" -f /dev/null || fail "SIG$signal did not end the program"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signal gave exit status $status"
  rm -f "$runtime"/___*
done

message=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "without a display the program exited 0"
echo "$message" | grep -q "display" || fail "without a display the program said: $message"

message=$(GLIMMERBOX_RESOURCES="$runtime/no-resources" "$program" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "without its resource folder the program ended with $status"
echo "$message" | grep -q "resource folder $runtime/no-resources is missing" ||
  fail "without its resource folder the program said: $message"
rm -f "$runtime"/___*

# An installed tree, moved to a prefix it was not configured for.
cmake --install "$build" --prefix "$runtime/first" >/dev/null || fail "cmake --install failed"
mv "$runtime/first" "$runtime/moved"
# With its desktop entry and its icon in the hicolor theme.
id=com.vantile.Glimmerbox
entry="$runtime/moved/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry installed at $entry"
desktop-file-validate "$entry" || fail "the installed desktop entry is not valid"
grep -qx "StartupWMClass=$id" "$entry" || fail "the installed desktop entry names another window class"
grep -qx "Icon=$id" "$entry" || fail "the installed desktop entry names another icon"
for icon in scalable/apps/$id.svg 16x16/apps/$id.png 48x48/apps/$id.png 256x256/apps/$id.png; do
  [ -s "$runtime/moved/share/icons/hicolor/$icon" ] || fail "no icon installed at share/icons/hicolor/$icon"
done
env -u GLIMMERBOX_RESOURCES "$runtime/moved/bin/glimmerbox" >"$runtime/installed.log" 2>&1 &
pid=$!
wait_for_lock || fail "the installed program did not start: $(cat "$runtime/installed.log")"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the installed program ended: $(cat "$runtime/installed.log")"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with $status: $(cat "$runtime/installed.log")"

echo "1 passed, 0 failed"
