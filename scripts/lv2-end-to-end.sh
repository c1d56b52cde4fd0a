#!/usr/bin/env bash
# Plays the LV2 bundle in a real LV2 host and checks its metadata with the reference LV2 tools:
#   1. lv2info reads the bundle: name, instrument class, stereo audio out, MIDI in;
#   2. sord_validate checks every .ttl file against the LV2 schemas;
#   3. jackd (dummy driver, 48 kHz, 256 frames) runs jalv with the plug-in; jack_midiseq plays
#      notes into it, jack_rec records its outputs, and sox measures the recording.
# Complaints the framework's generated .ttl files are known to cause are listed below; any
# other complaint fails. Exit status 0 only when every check passes.
#   scripts/lv2-end-to-end.sh [LV2 bundle]     (default: the Release bundle under ./build)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bundle="${1:-${THUMPVAULT_BUILD_DIR:-$root/build}/Thumpvault_artefacts/Release/LV2/Corvane Thumpvault.lv2}"
uri="https://corvane.audio/plugins/thumpvault"
rate=48000
period=256
record_seconds=4
system_lv2="/usr/lib/lv2"

# sord_validate complaints about the .ttl files JUCE generates, with bundle paths written BUNDLE
# and blank nodes _:b. JUCE writes these files; the instrument cannot change them.
known_validate_complaints=(
    # The plug-in carries doap:maintainer and doap:release, whose domain is doap:Project; the
    # generated metadata types it only as lv2:Plugin.
    "error: Subject not in domain <http://usefulinc.com/ns/doap#Project> (https://corvane.audio/plugins/thumpvault http://usefulinc.com/ns/doap#maintainer _:b)"
    "error: Subject not in domain <http://usefulinc.com/ns/doap#Project> (https://corvane.audio/plugins/thumpvault http://usefulinc.com/ns/doap#release _:b)"
    # The UI names ui:noUserResize as extension data and opts:interface as a feature; the
    # schemas type them otherwise.
    "error: Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData> (https://corvane.audio/plugins/thumpvault:UI http://lv2plug.in/ns/lv2core#extensionData http://lv2plug.in/ns/extensions/ui#noUserResize)"
    "error: Object not in range <http://lv2plug.in/ns/lv2core#Feature> (https://corvane.audio/plugins/thumpvault:UI http://lv2plug.in/ns/lv2core#optionalFeature http://lv2plug.in/ns/ext/options#interface)"
    # The factory program's state stores its index under an undeclared property, plug:Program.
    "error: Use of undefined property (_:b https://corvane.audio/plugins/thumpvault:Program 0)"
    "error: Property <https://corvane.audio/plugins/thumpvault:Program> has no label (_:b https://corvane.audio/plugins/thumpvault:Program 0)"
)
# lv2info (lilv) complaints on stderr, same form.
known_lv2info_complaints=(
)

failures=0
passes=0
pass() { echo "PASS  $*"; passes=$((passes + 1)); }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
check() { if [ "$1" = 0 ]; then pass "$2"; else fail "$2"; fi; }
verify() { local what="$1"; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }
die() { echo "ERROR $*" >&2; exit 1; }

need() {
    command -v "$1" >/dev/null || die "$1 is missing (Debian package $2); bash scripts/setup.sh build installs it"
}
need lv2info lilv-utils
need sord_validate sordi
need jackd jackd2
need jack_wait jackd2
need jack_lsp jackd2
need jack_connect jackd2
need jack_midiseq jackd2
need jack_rec jackd2
need jalv jalv
need sox sox
[ -f "$bundle/manifest.ttl" ] || die "no LV2 bundle at $bundle (build it first)"
[ -d "$system_lv2/core.lv2" ] || die "the LV2 schemas are missing from $system_lv2 (Debian package lv2-dev)"

tmp="$(mktemp -d)"
pids=()
cleanup() {
    local status=$?
    # Stop what this script started, newest first, and give each a moment before insisting.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || continue
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "${pids[i]}" 2>/dev/null || break
            sleep 0.2
        done
        kill -9 "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    exec 3>&- 2>/dev/null || true
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Only this bundle and the system schemas: an installed copy in ~/.lv2 must not be picked up.
mkdir -p "$tmp/lv2" "$tmp/content"
ln -s "$(cd "$bundle" && pwd)" "$tmp/lv2/Corvane Thumpvault.lv2"
export LV2_PATH="$tmp/lv2:$system_lv2"
export THUMPVAULT_CONTENT_DIR="$tmp/content"
bundle_real="$(cd "$bundle" && pwd -P)"

# Prints the complaints in $1 that are not in the known list given after it, one per line.
unexpected() {
    local file="$1"
    shift
    local line known
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        known=0
        for k in "$@"; do [ "$line" = "$k" ] && known=1 && break; done
        [ "$known" = 1 ] || echo "$line"
    done <"$file"
}

# Reports each complaint as known or new; fails the check named $2 on a new one.
judge_complaints() {
    local file="$1" what="$2"
    shift 2
    local count new
    count=$(grep -c . "$file" || true)
    new="$(unexpected "$file" "$@")"
    sed 's/^/        seen: /' "$file"
    for k in "$@"; do
        grep -qxF -- "$k" "$file" || echo "        no longer seen (remove from the known list): $k"
    done
    if [ -z "$new" ]; then
        pass "$what: $count complaints, all known"
    else
        echo "$new" | sed 's/^/        NEW: /'
        fail "$what: complaints not in the known list"
    fi
}

# Paths differ between machines: name the bundle BUNDLE, whether written as a path or a URI.
normalise() {
    local link="$tmp/lv2/Corvane Thumpvault.lv2"
    sed -e 's|%20| |g' -e "s|file://$bundle_real|BUNDLE|g" -e "s|$bundle_real|BUNDLE|g" \
        -e "s|file://$link|BUNDLE|g" -e "s|$link|BUNDLE|g"
}

echo "== lv2info $uri"
status=0
timeout 60 lv2info "$uri" >"$tmp/lv2info.txt" 2>"$tmp/lv2info.err" || status=$?
check "$status" "lv2info reads the plug-in"
verify "named Corvane Thumpvault" grep -qE '^[[:space:]]*Name:[[:space:]]+Corvane Thumpvault$' "$tmp/lv2info.txt"
verify "class Instrument Plugin" grep -qE '^[[:space:]]*Class:[[:space:]]+Instrument Plugin$' "$tmp/lv2info.txt"
audio_out=$(awk '/^[[:space:]]*Port [0-9]+:/{p=1; t=""} p && /Type:/{t=$0} p && /http:\/\/lv2plug.in\/ns\/lv2core#AudioPort/{a=1} p && /OutputPort/{o=1}
                 /^[[:space:]]*$/{ if (a && o) n++; a=0; o=0; p=0 } END{ if (a && o) n++; print n+0 }' "$tmp/lv2info.txt")
verify "two audio outputs ($audio_out)" [ "$audio_out" = 2 ]
audio_in=$(awk '/^[[:space:]]*Port [0-9]+:/{p=1} p && /http:\/\/lv2plug.in\/ns\/lv2core#AudioPort/{a=1} p && /InputPort/{i=1}
                /^[[:space:]]*$/{ if (a && i) n++; a=0; i=0; p=0 } END{ if (a && i) n++; print n+0 }' "$tmp/lv2info.txt")
# Hosts class a plug-in with audio inputs as an effect, not an instrument.
verify "no audio inputs ($audio_in)" [ "$audio_in" = 0 ]
verify "an atom input port" grep -qA1 'http://lv2plug.in/ns/ext/atom#AtomPort' "$tmp/lv2info.txt"
# lv2info does not print atom:supports; the metadata itself says the input takes MIDI.
tr -s '\n\t' '  ' <"$bundle_real/dsp.ttl" >"$tmp/dsp.flat"
verify "the atom input takes MIDI" grep -q 'a lv2:InputPort , atom:AtomPort [^]]*atom:supports [^;]*midi:MidiEvent' "$tmp/dsp.flat"
verify "no MIDI output" bash -c '! grep -q "a lv2:OutputPort , atom:AtomPort [^]]*atom:supports [^;]*midi:MidiEvent" "$1"' _ "$tmp/dsp.flat"
normalise <"$tmp/lv2info.err" | grep -v '^$' >"$tmp/lv2info.complaints" || true
judge_complaints "$tmp/lv2info.complaints" "lv2info" "${known_lv2info_complaints[@]}"

echo "== sord_validate"
mapfile -t schemas < <(find "$system_lv2" -name '*.ttl' | sort)
mapfile -t ours < <(find "$bundle_real" -name '*.ttl' | sort)
status=0
timeout 120 sord_validate "${schemas[@]}" "${ours[@]}" >"$tmp/validate.out" 2>&1 || status=$?
# sord_validate exits non-zero whenever it complains; the known list decides.
# One line per complaint with its subject/predicate/object context, blank-node names made
# neutral, duplicates merged.
raw_count=$(grep -cE '^(error|warning)' "$tmp/validate.out" || true)
normalise <"$tmp/validate.out" | sed -E 's/\bb[0-9]+\b/_:b/g' |
    awk '/^(error|warning)/ { if (c != "") print c ")"; c = $0 " ("; sep = ""; next }
         c != "" && /^[[:space:]]+[^[:space:]]/ { sub(/^[[:space:]]+/, ""); c = c sep $0; sep = " "; next }
         /^Found / { if (c != "") print c ")"; c = "" }
         END { if (c != "") print c ")" }' | sort -u >"$tmp/validate.complaints" || true
echo "        $(tail -n 1 "$tmp/validate.out")"
echo "        $raw_count complaints, $(grep -c . "$tmp/validate.complaints" || true) distinct"
verify "sord_validate ran over ${#ours[@]} bundle files (status $status)" [ "$status" -lt 124 ]
judge_complaints "$tmp/validate.complaints" "sord_validate" "${known_validate_complaints[@]}"

echo "== jalv on jackd (dummy driver, $rate Hz, $period frames)"
export JACK_NO_AUDIO_RESERVATION=1
# A server of our own, so a user's JACK session or a parallel run is never disturbed.
export JACK_DEFAULT_SERVER="thumpvault-e2e-$$"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$rate" -p "$period" >"$tmp/jackd.log" 2>&1 &
pids+=($!)
if ! timeout 20 jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 15 >/dev/null 2>&1 || ! kill -0 "${pids[0]}" 2>/dev/null; then
    echo "jackd could not start a dummy-driver server; its output:" >&2
    sed 's/^/    /' "$tmp/jackd.log" >&2
    die "jackd did not start (is /dev/shm writable and another server not holding the name?)"
fi
pass "jackd runs"

# jalv's console reads commands from standard input; hold it open on an idle pipe.
mkfifo "$tmp/jalv.in"
exec 3<>"$tmp/jalv.in"
client="thumpvault"
jalv -x -n "$client" "$uri" <&3 >"$tmp/jalv.log" 2>&1 &
jalv_pid=$!
pids+=("$jalv_pid")

ports_ready=1
for _ in $(seq 1 150); do
    if jack_lsp -p -t "$client:" 2>/dev/null | grep -q 'audio'; then ports_ready=0; break; fi
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.2
done
if [ "$ports_ready" != 0 ]; then
    sed 's/^/    /' "$tmp/jalv.log" >&2
    die "jalv did not bring up the plug-in's ports within 30 s"
fi
pass "jalv loads the plug-in"

# Port name, then its direction and type lines.
jack_lsp -p -t "$client:" >"$tmp/ports.txt"
mapfile -t audio_outs < <(awk '/^[^\t]/{name=$0} /properties: output/{out[name]=1} /audio/{ if (out[name]) print name }' "$tmp/ports.txt")
midi_in=$(awk '/^[^\t]/{name=$0} /properties: input/{inp[name]=1} /midi/{ if (inp[name]) print name }' "$tmp/ports.txt" | head -n 1)
verify "jalv shows two audio outputs (${audio_outs[*]}) and a MIDI input ($midi_in)" [ "${#audio_outs[@]}" = 2 -a -n "$midi_in" ]
[ "${#audio_outs[@]}" = 2 ] && [ -n "$midi_in" ] || die "cannot play without those ports"

# Record first, so the opening stretch shows the instrument is silent before any note.
timeout $((record_seconds + 20)) jack_rec -f "$tmp/take.wav" -d "$record_seconds" -b 24 "${audio_outs[@]}" >"$tmp/rec.log" 2>&1 &
rec_pid=$!
pids+=("$rec_pid")
sleep 1
# A one-second loop: C1 for half a second, then G1 for a quarter.
jack_midiseq notes $rate 0 36 24000 24000 43 12000 >/dev/null 2>&1 &
pids+=($!)
connected=1
for _ in $(seq 1 50); do
    jack_connect notes:out "$midi_in" 2>/dev/null && { connected=0; break; }
    sleep 0.1
done
check "$connected" "notes connected to the plug-in's MIDI input"

rec_status=0
wait "$rec_pid" || rec_status=$?
check "$rec_status" "jack_rec recorded $record_seconds s"
verify "jalv still running after the notes" kill -0 "$jalv_pid" 2>/dev/null

measure() {  # prints "peak rms" of the recording, optionally trimmed or one channel
    sox "$tmp/take.wav" -n "$@" stat 2>&1 |
        awk -F: '/Maximum amplitude/{p=$2} /Minimum amplitude/{m=$2} /RMS     amplitude/{r=$2}
                 END{ p = p + 0; m = -(m + 0); if (m > p) p = m; printf "%.6f %.6f\n", p, r + 0 }'
}
db() { awk -v v="$1" 'BEGIN{ if (v <= 0) print "-inf"; else printf "%.1f", 20 * log(v) / log(10) }'; }

if [ -s "$tmp/take.wav" ]; then
    read -r peak rms < <(measure)
    read -r lead_peak _ < <(measure trim 0 0.2)
    read -r left_peak _ < <(measure remix 1)
    read -r right_peak _ < <(measure remix 2)
    echo "        recorded $(soxi -D "$tmp/take.wav" 2>/dev/null || echo '?') s at $(soxi -r "$tmp/take.wav" 2>/dev/null || echo '?') Hz:" \
         "peak $peak ($(db "$peak") dBFS), RMS $rms ($(db "$rms") dBFS), left peak $left_peak, right peak $right_peak, first 0.2 s peak $lead_peak"
    verify "silent before the first note (peak $(db "$lead_peak") dBFS)" awk -v v="$lead_peak" 'BEGIN{ exit !(v < 0.001) }'
    verify "the notes sound (peak $(db "$peak") dBFS, RMS $(db "$rms") dBFS)" awk -v p="$peak" -v r="$rms" 'BEGIN{ exit !(p > 0.05 && r > 0.005) }'
    verify "both channels sound" awk -v l="$left_peak" -v r="$right_peak" 'BEGIN{ exit !(l > 0.05 && r > 0.05) }'
    verify "no clipping (peak below full scale)" awk -v p="$peak" 'BEGIN{ exit !(p < 1.0) }'
else
    fail "a recording was written"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
