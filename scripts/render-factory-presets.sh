#!/usr/bin/env bash
# Renders the review phrase of every factory preset to WAV for listening, and prints each one's
# peak and RMS so level jumps stand out.
#   scripts/render-factory-presets.sh [OUTPUT_DIR]     (default: build/preset-review)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${THUMPVAULT_BUILD_DIR:-$root/build}"
out="${1:-$build/preset-review}"

cmake --build "$build" --target thumpvault_render factory_content >/dev/null
library="$build/factory-content"
render="$build/tools/render/thumpvault_render"
phrase="$out/phrase.mid"
mkdir -p "$out"

# The presets' own samples and tables are embedded; the folder only supplies what a fresh
# instance reads at start-up.
export THUMPVAULT_CONTENT_DIR="$library"
"$render" --write-demo-midi "$phrase" --tempo 120 >/dev/null

find "$library/Preset Banks" -name '*.808Preset' | sort | while read -r preset; do
    relative="${preset#"$library/Preset Banks/"}"
    target="$out/${relative%.808Preset}.wav"
    mkdir -p "$(dirname "$target")"
    summary="$("$render" --midi "$phrase" --preset "$preset" --tempo 120 --tail 3 --out "$target" 2>&1 | tail -n 1)"
    printf '%-40s %s\n' "${relative%.808Preset}" "$summary"
done
echo "Review renders in $out"
