#!/usr/bin/env bash
# Redraws the pictures the README shows, from the current build, so they never go stale:
#   docs/editor.png             the editor at its default scale, as the standalone app opens it
#   docs/art-contact-sheet.png  every image the art tool draws
#   docs/main-window-preview.png  the main window's art with every picture in place
#   docs/demo-sonogram.png   a spectrogram of the demo phrase from the offline renderer
#   scripts/readme-pictures.sh [build folder]
# Builds what it needs; needs Xvfb, ImageMagick and sox (scripts/setup.sh installs them).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${THUMPVAULT_BUILD_DIR:-$root/build}}"
docs="$root/docs"
jobs="${THUMPVAULT_JOBS:-$(nproc)}"

cmake --build "$build" -j "$jobs" --target Thumpvault_Standalone thumpvault_content thumpvault_art thumpvault_render

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$docs"

THUMPVAULT_BUILD_DIR="$build" bash "$root/scripts/editor-screenshot.sh" "$docs/editor.png" 0.5

"$build/tools/art/thumpvault_art_artefacts/Release/thumpvault_art" "$work/art" --pngs > /dev/null
# The tool draws at twice the design size; the README shows the window at half its design size.
convert "$work/art/art-contact-sheet.png" -resize 1100x -colors 256 "$docs/art-contact-sheet.png"
convert "$work/art/main-window-preview.png" -resize 1024x -colors 256 "$docs/main-window-preview.png"

# The renderer plays the demo phrase with the start-up sound; its content folder is a temporary one.
mkdir -p "$work/content"
THUMPVAULT_CONTENT_DIR="$work/content" "$build/tools/render/thumpvault_render" --demo --out "$work/demo.wav" > /dev/null
# Bass lives low: a linear axis up to 1 kHz shows the notes, their glides and the drive's harmonics.
sox "$work/demo.wav" -n remix - rate 2k spectrogram -x 1200 -y 400 -z 90 \
    -t "Demo phrase (offline renderer, start-up sound), 0-1 kHz" -c "scripts/readme-pictures.sh" \
    -o "$docs/demo-sonogram.png"

echo "wrote $docs/editor.png, art-contact-sheet.png, main-window-preview.png, demo-sonogram.png"
