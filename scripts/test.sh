#!/usr/bin/env bash
# Builds Quarvel once and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# Core layers include and link only downward.
"$QUARVEL_ROOT/scripts/check-layers.sh"

cmake --build "$QUARVEL_BUILD" -j"$(nproc)"
ctest --test-dir "$QUARVEL_BUILD" --output-on-failure -j"$(nproc)"

# The real desktop program driven under Xvfb as a user would (xdotool).
"$QUARVEL_ROOT/scripts/ui-smoke.sh"

# The Debian package: built, installed with dpkg, tried, checked by lintian, removed.
if [ "$(id -u)" -eq 0 ]; then
  "$QUARVEL_ROOT/scripts/package-check.sh" "$QUARVEL_BUILD"
else
  echo "Package check skipped: installing a package needs root."
fi

# The threaded hand-over of events to the audio thread, the ALSA sequencer's input
# thread (over its fake), the JACK MIDI relay and the sound-card port's timer, under
# ThreadSanitizer.
tsan="$QUARVEL_BUILD-tsan"
cmake -S "$QUARVEL_ROOT" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEL_TSAN=ON -DQUARVEL_BENCH=OFF >/dev/null
cmake --build "$tsan" --target test_engine test_midi test_platform -j"$(nproc)"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan" \
  -R 'HandoverThreads|PortThreads|AlsaMidi|MultiMediaMidi|TickTimer|MidiRelay' \
  --output-on-failure --no-tests=error

# Every core layer's tests again under AddressSanitizer and UndefinedBehaviorSanitizer:
# any use of freed or out-of-bounds memory, or undefined behaviour, stops the program
# with its report.
asan="$QUARVEL_BUILD-asan"
cmake -S "$QUARVEL_ROOT" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARVEL_ASAN=ON -DQUARVEL_BENCH=OFF >/dev/null
asan_programs=(test_base test_samples test_mod test_engine test_modules test_midi test_audio test_tools)
cmake --build "$asan" --target "${asan_programs[@]}" -j"$(nproc)"
run_asan() {
  QUARVEL_SOURCE_DIR="$QUARVEL_ROOT" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1 "$asan/tests/$1" --gtest_brief=1
}
for program in "${asan_programs[@]}"; do
  run_asan "$program"
done

# Every file reader under libFuzzer for a few seconds each.
"$QUARVEL_ROOT/tests/fuzz/smoke.sh" "$QUARVEL_BUILD-fuzz" 10
echo "All tests passed."
