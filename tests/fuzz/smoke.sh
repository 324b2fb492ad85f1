#!/usr/bin/env bash
# Builds the libFuzzer targets in a build folder and runs each one briefly on a
# scratch copy of its seed corpus (the seeds in the repository are never changed).
#
#   tests/fuzz/smoke.sh [BUILD_DIR] [SECONDS_PER_TARGET] [NAME...]
#
# Defaults: BUILD_DIR = build-fuzz under the repository, 10 seconds per target, every
# target (NAME is the part after fuzz_, e.g. "wav chunk" to build and run only those).
# Exits non-zero when the build fails or any target finds a crash, a leak, a
# hang (-timeout) or an allocation above the malloc limit; the input that did it is
# kept in BUILD_DIR/fuzz-artifacts/. QUARVEL_FUZZ_JOBS sets the build parallelism (2).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build-fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)" # the targets run from a scratch folder
seconds="${2:-10}"
shift $(( $# > 2 ? 2 : $# ))
jobs="${QUARVEL_FUZZ_JOBS:-2}"

names=()
if [ "$#" -gt 0 ]; then
    names=("$@")
else
    for source in "$here"/fuzz_*.cpp; do
        name="$(basename "$source" .cpp)"
        names+=("${name#fuzz_}")
    done
fi
targets=()
for short in "${names[@]}"; do
    targets+=("fuzz_$short")
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQUARVEL_FUZZ=ON -DQUARVEL_TESTS=OFF -DQUARVEL_BENCH=OFF
cmake --build "$build" --target "${targets[@]}" -j"$jobs"

work="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

status=0
for short in "${names[@]}"; do
    name="fuzz_$short"
    exe="$build/tests/fuzz/$name"
    corpus="$work/$short"
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$short" ]; then
        cp -r "$here/corpus/$short/." "$corpus/"
    fi
    echo "== $name: ${seconds}s"
    mkdir -p "$build/fuzz-artifacts"
    if ! (cd "$work" && TMPDIR="$work" "$exe" -max_total_time="$seconds" -timeout=10 \
            -artifact_prefix="$build/fuzz-artifacts/$name-" \
            -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len=65536 \
            -print_final_stats=1 "$corpus" 2>&1 | tail -n 25); then
        echo "== $name FAILED"
        status=1
    fi
done

if [ "$status" -eq 0 ]; then
    echo "fuzz smoke: all targets ran clean"
fi
exit "$status"
