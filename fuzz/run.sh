#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, one after another; a target keeps
# going after a crash, leak, time-out or out-of-memory input and collects them all.
#   fuzz/run.sh <seconds> [build-dir]
# THUMPVAULT_FUZZ_TARGETS="state preset" limits the run to those targets (default: all six).
# Builds the targets when needed (clang, ASan + UBSan), generates the seed corpora, and keeps
# each target's growing corpus in <build-dir>/corpus/<target>. Crashes, leaks, time-outs and
# out-of-memory inputs land in <build-dir>/findings/<target>/; copy a reproducer into
# tests/data/fuzz/<target>/ once it is fixed, and the unit tests replay it for good.
set -euo pipefail

seconds="${1:?usage: fuzz/run.sh <seconds> [build-dir]}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${2:-$root/build-fuzz}"
jobs="${THUMPVAULT_JOBS:-2}"
read -r -a targets <<< "${THUMPVAULT_FUZZ_TARGETS:-state preset sample wavetable sequence settings}"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DTHUMPVAULT_FUZZ=ON -DTHUMPVAULT_SANITIZE=address,undefined >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz_make_seeds $(printf 'fuzz_%s ' "${targets[@]}")

seeds="$build/seeds-$$"
rm -rf "$seeds"
"$build/fuzz/fuzz_make_seeds" "$seeds"
trap 'rm -rf "$seeds"' EXIT

status=0
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    findings="$build/findings/$t"
    mkdir -p "$corpus" "$findings"
    # Reproducers already fixed stay in the corpus so the fuzzer keeps mutating around them.
    extra=()
    [ -d "$root/tests/data/fuzz/$t" ] && extra+=("$root/tests/data/fuzz/$t")
    echo "== fuzz_$t for ${seconds}s"
    if ! ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
        "$build/fuzz/fuzz_$t" "$corpus" "$seeds/$t" "${extra[@]}" \
            -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=262144 \
            -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
            -artifact_prefix="$findings/" -print_final_stats=1 2>"$build/fuzz-$t.log"; then
        status=1
        echo "   FAILED: see $build/fuzz-$t.log and $findings/"
    fi
    # Fork mode keeps going after a finding; its last status line tells how far it got.
    grep -E "^#[0-9]+" "$build/fuzz-$t.log" | tail -1 | sed 's/^/   /' || true
    found=$(find "$findings" -type f | wc -l)
    echo "   findings: $found in $findings"
    [ "$found" -eq 0 ] || status=1
done
exit $status
