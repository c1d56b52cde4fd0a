#!/usr/bin/env bash
# Tells whether the heap corruption of Ardour 7.3's exports has anything to do with the
# instrument: the session of the Ardour check is exported alternately with the instrument (LV2)
# and with Ardour's own ACE Reasonable Synth in its place, no Corvane plug-in in any path, under
# glibc's heap checking (its debug allocator with glibc.malloc.check=3), which catches the
# corruption far more often than the plain allocator does. It prints how often each synth's
# exports were aborted by a heap fault, and the backtrace of every abort.
#   scripts/ardour-heap-fault.sh [EXPORTS-PER-SYNTH] [LV2 bundle]    (default: 50, the Release build)
# Exit status 0 when it ran; the figures are the result.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exports="${1:-50}"
bundle="${2:-${THUMPVAULT_BUILD_DIR:-$root/build}/Thumpvault_artefacts/Release/LV2/Corvane Thumpvault.lv2}"
# shellcheck source=scripts/ardour-common.sh
source "$root/scripts/ardour-common.sh"
debug_malloc=/lib/x86_64-linux-gnu/libc_malloc_debug.so.0

die() { echo "ERROR $*" >&2; exit 1; }
command -v ardour7-export >/dev/null || die "ardour7-export is missing (Debian package ardour)"
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build it first)"
[ -f "$debug_malloc" ] || die "$debug_malloc is missing (Debian package libc6)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
use_private_home "$tmp"
use_lv2_bundle "$tmp" "$bundle"

declare -A aborted=() stuck=() other=()
for synth in lv2 ace; do
    create_session "$tmp/create-$synth.log" "$tmp/$synth/bass" bass "$synth" ||
        { sed 's/^/    /' "$tmp/create-$synth.log"; die "could not build the $synth session"; }
    aborted[$synth]=0; stuck[$synth]=0; other[$synth]=0
done

ardour_export_env=("LD_PRELOAD=$debug_malloc" "GLIBC_TUNABLES=glibc.malloc.check=3")
name() { [ "$1" = lv2 ] && echo "Corvane Thumpvault" || echo "ACE Reasonable Synth"; }
for i in $(seq 1 "$exports"); do
    for synth in lv2 ace; do
        status=0
        run_export "$tmp/$synth/bass" "$tmp/out.wav" "$tmp/export.log" || status=$?
        if [ "$status" = 0 ]; then continue; fi
        if [ "$status" = 124 ]; then
            stuck[$synth]=$((stuck[$synth] + 1))
        elif ardour_heap_abort "$status" "$tmp/export.log"; then
            aborted[$synth]=$((aborted[$synth] + 1))
            echo "export $i with $(name "$synth"): $(heap_fault_message "$tmp/export.log")"
            backtrace_in "$tmp/export.log" | sed 's/^/    /'
        else
            other[$synth]=$((other[$synth] + 1))
            echo "export $i with $(name "$synth") ended with status $status: $(output_in "$tmp/export.log" | tail -n 1)"
            backtrace_in "$tmp/export.log" | sed 's/^/    /'
        fi
    done
done
for synth in lv2 ace; do
    echo "$(name "$synth"): ${aborted[$synth]} of $exports exports aborted by a heap fault, ${stuck[$synth]} stuck at the start, ${other[$synth]} ended otherwise"
done
