#!/usr/bin/env bash
# Plays the instrument in a real DAW, Debian's Ardour 7, headless, as LV2 and as VST3:
#   1. ardour7-lua builds a session: Ardour's default MIDI track (strict I/O) with the instrument
#      and a region of two notes (tests/ardour/session.lua);
#   2. ardour7-export renders it; the export is measured (tests/ardour/measure.lua): the pitch of
#      both notes on both channels, every sample finite and within ±1;
#   3. the session is exported again and again (30 times by default): every export must
#      be clean, in tune on both channels and as loud as the first (exports are not bit-identical);
#   4. (VST3) the same session is built with the master gain 6 dB lower and saved; a new Ardour
#      process opens and exports it, and the sound must be 6 dB quieter at the same pitch.
# Two faults of Ardour 7.3 itself (an export stuck before any audio, a heap corruption that glibc
# aborts) are told apart from the instrument's and run that export once more; see export_session.
# Every format runs with its own HOME and content folder, so nothing of the user's is touched.
# Ardour's GUI is not covered. Exit status 0 only when every check passes.
#   scripts/ardour-end-to-end.sh [LV2 bundle] [VST3 bundle]    (default: the Release build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
artefacts="${THUMPVAULT_BUILD_DIR:-$root/build}/Thumpvault_artefacts/Release"
lv2_bundle="${1:-$artefacts/LV2/Corvane Thumpvault.lv2}"
vst3_bundle="${2:-$artefacts/VST3/Corvane Thumpvault.vst3}"
# shellcheck source=scripts/ardour-common.sh
source "$root/scripts/ardour-common.sh"
exports="${THUMPVAULT_ARDOUR_EXPORTS:-30}"
formats="${THUMPVAULT_ARDOUR_FORMATS:-lv2 vst3}"
# Master Gain runs linearly from -24 to +3 dB; the default is -3 dB. 15/27 of the range is -9 dB.
gain_position=0.5555555555555556
gain_change_db=-6

failures=0
passes=0
pass() { echo "PASS  $*"; passes=$((passes + 1)); }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
die() { echo "ERROR $*" >&2; exit 1; }

command -v ardour7-lua >/dev/null || die "ardour7-lua is missing (Debian package ardour); bash scripts/setup.sh build installs it"
command -v ardour7-export >/dev/null || die "ardour7-export is missing (Debian package ardour)"
[ -x "$ardour_lib/ardour-vst3-scanner" ] || die "$ardour_lib/ardour-vst3-scanner is missing (Debian package ardour)"
[ -f "$lv2_bundle/manifest.ttl" ] || die "no LV2 bundle at $lv2_bundle (build it first)"
[ -d "$vst3_bundle" ] || die "no VST3 bundle at $vst3_bundle (build it first)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# export_session SESSION-FOLDER OUT.wav LOG: status 0 when OUT is an export to measure. An export
# that got stuck, or that Ardour aborted with its own heap fault, runs again (up to
# THUMPVAULT_ARDOUR_ATTEMPTS times in all): the file of an aborted export is never measured as
# good, whatever it holds, since the corruption that aborted it may have written into it first;
# what it held is printed. Every other crash, and every bad sample of an export that finished
# normally, stands.
attempts_per_export="${THUMPVAULT_ARDOUR_ATTEMPTS:-4}"
hangs=0
heap_aborts=0
export_attempts=0
ardour_faults_note() {
    [ "$hangs" = 0 ] || echo -n " (Ardour stuck $hangs time(s) at the start; ran again)"
    [ "$heap_aborts" = 0 ] || echo -n " (Ardour's heap fault aborted $heap_aborts export(s); each ran again)"
}
export_session() {
    local session="$1" out="$2" log="$3" status attempt
    for attempt in $(seq 1 "$attempts_per_export"); do
        status=0
        export_attempts=$((export_attempts + 1))
        run_export "$session" "$out" "$log" || status=$?
        [ "$status" = 0 ] && return 0
        if [ "$status" = 124 ]; then
            hangs=$((hangs + 1))
            echo "        ardour7-export stuck before any audio ($(basename "$out"))"
            continue
        fi
        ardour_heap_abort "$status" "$log" || return "$status"
        heap_aborts=$((heap_aborts + 1))
        echo "        ardour7-export aborted ($(heap_fault_message "$log")); its file, not counted: $(classify "$out")"
        # The next attempt overwrites the log; the crash's stack stays in the output.
        backtrace_in "$log" | sed 's/^/            /'
    done
    echo "        $(basename "$out"): Ardour failed all $attempts_per_export attempts"
    return "$status"
}

# ardour_faults_bounded: Ardour's own faults are rare (a few exports in a hundred, with its own
# synth too); so many that they hide how the instrument fares fail the check.
ardour_faults_bounded() {
    [ $((3 * (hangs + heap_aborts))) -le "$export_attempts" ]
}

# measure SECONDS LOG ARGUMENTS...: tests/ardour/measure.lua on exports; true when it closed with "OK".
measure() {
    local seconds="$1" log="$2"
    shift 2
    run_lua "$seconds" "$log" "" "$measure_lua" "$@" && return 0
    grep -q 'check(s) failed$' "$log" || echo "        measuring did not finish: $(tail -n 1 "$log")"
    return 1
}


run_format() {
    local format="$1" bundle="$2"
    local dir="$tmp/$format"
    echo "== $format: $bundle"

    # Ardour finds only this build: a plug-in folder of its own, its own configuration and cache.
    use_private_home "$dir"
    if [ "$format" = lv2 ]; then
        use_lv2_bundle "$dir" "$bundle"
    else
        export LV2_PATH="$dir/plugins"
        mkdir -p "$HOME/.vst3"
        ln -s "$(cd "$bundle" && pwd)" "$HOME/.vst3/"
        # Ardour's Lua tools read VST3 plug-ins from the cache its scanner writes.
        if LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -q "$HOME/.vst3/$(basename "$bundle")" \
               >"$dir/scan.log" 2>&1; then
            pass "Ardour's VST3 scanner indexes the bundle"
        else
            fail "Ardour's VST3 scanner indexes the bundle"; sed 's/^/        /' "$dir/scan.log"; return
        fi
    fi

    if create_session "$dir/create.log" "$dir/bass" bass "$format"; then
        pass "session with a default MIDI track, the instrument and two notes: $(grep '^track' "$dir/create.log")"
    else
        fail "session with a default MIDI track, the instrument and two notes"; sed 's/^/        /' "$dir/create.log"; return
    fi

    local status=0
    export_session "$dir/bass" "$dir/first.wav" "$dir/export-1.log" || status=$?
    if [ "$status" != 0 ] || [ ! -s "$dir/first.wav" ]; then
        fail "ardour7-export renders the session (status $status)"; sed 's/^/        /' "$dir/export-1.log"; return
    fi
    pass "ardour7-export renders the session"
    if measure 120 "$dir/measure.log" "$dir/first.wav"; then
        pass "the export sounds right"
    else
        fail "the export sounds right"
    fi
    grep -e '^PASS' -e '^FAIL' "$dir/measure.log" | sed 's/^/        /'

    # Repeated exports: a crash, a bad sample or any difference from the first export fails.
    local crashed=0 others=()
    for i in $(seq 2 "$exports"); do
        status=0
        export_session "$dir/bass" "$dir/export-$i.wav" "$dir/export-$i.log" || status=$?
        if [ "$status" != 0 ]; then
            crashed=$((crashed + 1))
            echo "        export $i ended with status $status: $(output_in "$dir/export-$i.log" | grep -v '^\*' | tail -n 1)"
            backtrace_in "$dir/export-$i.log" | sed 's/^/        /'
        else
            others+=("$dir/export-$i.wav")
        fi
    done
    status=0
    if [ ${#others[@]} -gt 0 ]; then
        # About a second of Lua per file; a busy machine needs several times that.
        measure $((120 + 10 * ${#others[@]})) "$dir/repeat.log" "$dir/first.wav" "${others[@]}" || status=1
        grep -e '^FAIL' "$dir/repeat.log" | sed 's/^/        /' || true
        # What a failing file holds, in the words of the classification of aborted exports.
        local failed
        for failed in $(grep -o '^FAIL  [^ :]*\.wav' "$dir/repeat.log" | cut -c 7- | sort -u); do
            echo "        $(basename "$failed"): $(classify "$failed")"
        done
    fi
    if [ "$crashed" = 0 ] && [ "$status" = 0 ] && ardour_faults_bounded; then
        pass "$exports exports in a row, each clean, in tune on both channels and as loud as the first$(ardour_faults_note)"
    else
        fail "$exports exports in a row, each clean, in tune on both channels and as loud as the first ($crashed ended early)$(ardour_faults_note)"
        ardour_faults_bounded || echo "        Ardour's own faults hit $((hangs + heap_aborts)) of $export_attempts attempts: too many to judge the instrument"
    fi
    rm -f "${others[@]}"

    # A parameter changed and saved, then the session reopened by a new process. Ardour's Lua API
    # reaches only control ports, and the LV2 plug-in's parameters are properties.
    if [ "$format" = lv2 ]; then
        echo "        (the parameter change is checked with the VST3: Ardour's Lua API cannot set LV2 properties)"
        return
    fi
    mkdir -p "$dir/quieter"
    if create_session "$dir/set.log" "$dir/quieter/bass" bass "$format" "Master Gain" "$gain_position"; then
        pass "the same session with $(grep '^parameter' "$dir/set.log"), saved"
    else
        fail "the same session with the master gain changed"; sed 's/^/        /' "$dir/set.log"; return
    fi
    status=0
    export_session "$dir/quieter/bass" "$dir/quieter.wav" "$dir/export-quieter.log" || status=$?
    if [ "$status" = 0 ] && measure 120 "$dir/quieter.log" "$dir/quieter.wav" compare "$dir/first.wav" "$gain_change_db"; then
        pass "the reopened session sounds ${gain_change_db#-} dB quieter at the same pitch"
    else
        fail "the reopened session sounds ${gain_change_db#-} dB quieter at the same pitch (export status $status)"
        [ "$status" = 0 ] || sed 's/^/        /' "$dir/export-quieter.log"
    fi
    grep -e '^PASS' -e '^FAIL' "$dir/quieter.log" 2>/dev/null | sed 's/^/        /' || true
}

for format in $formats; do
    case "$format" in lv2) bundle="$lv2_bundle" ;; vst3) bundle="$vst3_bundle" ;; *) die "unknown format $format" ;; esac
    # Each format in a subshell of its own: its environment (HOME, plug-in paths) stays there.
    status=0
    ( passes=0; failures=0; run_format "$format" "$bundle"; echo "$format: $passes passed, $failures failed"; exit "$failures" ) || status=$?
    [ "$status" = 0 ] || failures=$((failures + 1))
done

if [ "$failures" = 0 ]; then echo "Ardour: every check passed"; else echo "Ardour: $failures format(s) failed"; fi
exit "$failures"
