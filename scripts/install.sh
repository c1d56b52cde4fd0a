#!/usr/bin/env bash
# Installs the built instrument for the current user:
#   LV2 bundle   -> ~/.lv2/Corvane Thumpvault.lv2
#   VST3 bundle  -> ~/.vst3/Corvane Thumpvault.vst3
#   standalone   -> ~/.local/bin/corvane-thumpvault, with a desktop entry and an icon
#   factory content -> the content folder (only files the user does not already have)
# Everything installed is recorded in a manifest that scripts/uninstall.sh reads.
#   scripts/install.sh [build folder]      (default: ./build, or THUMPVAULT_BUILD_DIR)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/install-paths.sh
source "$root/scripts/install-paths.sh"

build="${1:-${THUMPVAULT_BUILD_DIR:-$root/build}}"
artefacts="$build/Thumpvault_artefacts/Release"
lv2_src="$artefacts/LV2/$bundle_name.lv2"
vst3_src="$artefacts/VST3/$bundle_name.vst3"
app_src="$artefacts/Standalone/$bundle_name"

for f in "$lv2_src" "$vst3_src" "$app_src"; do
    if [ ! -e "$f" ]; then
        echo "Not built yet: $f" >&2
        echo "Build first: bash scripts/setup.sh build (or cmake --build \"$build\")." >&2
        exit 1
    fi
done

mkdir -p "$state_dir"
manifest_new="$(mktemp "$state_dir/manifest.XXXXXX")"
trap 'rm -f "$manifest_new"' EXIT
# Keep what an earlier install recorded, so a re-install never forgets factory files.
[ -f "$manifest" ] && grep '^content	' "$manifest" >>"$manifest_new" || true

# Replace a bundle whole: a stale file left from an older build could shadow the new one.
install_bundle() {
    local src="$1" dest_dir="$2" dest="$2/$(basename "$1")"
    mkdir -p "$dest_dir"
    rm -rf "$dest"
    cp -r "$src" "$dest"
    printf 'path\t%s\n' "$dest" >>"$manifest_new"
    echo "Installed $dest"
}

install_bundle "$lv2_src" "$lv2_dir"
install_bundle "$vst3_src" "$vst3_dir"

mkdir -p "$bin_dir" "$applications_dir" "$icon_dir"
install -m 755 "$app_src" "$app_dest"
printf 'path\t%s\n' "$app_dest" >>"$manifest_new"
echo "Installed $app_dest"

install -m 644 "$root/resources/corvane-thumpvault.svg" "$icon_dest"
printf 'path\t%s\n' "$icon_dest" >>"$manifest_new"

cat >"$desktop_dest" <<EOF
[Desktop Entry]
Type=Application
Name=$bundle_name
GenericName=808 Bass Instrument
Comment=808 bass instrument: transient sample, sub, wavetables, filter, sequencer and effects
Exec="$app_dest"
Icon=corvane-thumpvault
Terminal=false
Categories=AudioVideo;Audio;Midi;Music;
Keywords=808;bass;synthesizer;instrument;
StartupWMClass=$bundle_name
EOF
printf 'path\t%s\n' "$desktop_dest" >>"$manifest_new"
echo "Installed $desktop_dest"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$applications_dir" 2>/dev/null || true

# Factory content: generated into a staging folder, then copied file by file so a preset or
# sample the user already has under the same name is never overwritten. Each copied file is
# recorded with its checksum; uninstall removes it only while it is unchanged.
is_unchanged_factory_file() {
    grep -qxF "content	$(sha256sum <"$content_dir/$1" | cut -d' ' -f1)	$1" "$manifest_new"
}
content_tool="${THUMPVAULT_CONTENT_TOOL:-$build/tools/content/thumpvault_content}"
if [ -x "$content_tool" ]; then
    staging="$(mktemp -d)"
    trap 'rm -f "$manifest_new"; rm -rf "$staging"' EXIT
    THUMPVAULT_CONTENT_DIR="$staging" "$content_tool" generate "$staging"
    copied=0 kept=0
    while IFS= read -r -d '' rel; do
        rel="${rel#./}"
        dest="$content_dir/$rel"
        if [ -e "$dest" ] && ! cmp -s "$staging/$rel" "$dest" && ! is_unchanged_factory_file "$rel"; then
            kept=$((kept + 1))
            continue
        fi
        mkdir -p "$(dirname "$dest")"
        cp "$staging/$rel" "$dest"
        grep -qxF "content	$(sha256sum <"$dest" | cut -d' ' -f1)	$rel" "$manifest_new" ||
            printf 'content\t%s\t%s\n' "$(sha256sum <"$dest" | cut -d' ' -f1)" "$rel" >>"$manifest_new"
        copied=$((copied + 1))
    done < <(cd "$staging" && find . -type f -print0 | sort -z)
    echo "Installed $copied factory content files into $content_dir ($kept of the user's own files with the same names left as they were)"
else
    echo "No factory content installed: the content tool $content_tool is not built."
fi

mv "$manifest_new" "$manifest"
trap - EXIT
[ -n "${staging:-}" ] && rm -rf "$staging"

case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "Note: $bin_dir is not on your PATH; start the app from the desktop menu or add it." ;;
esac
echo "Done. Hosts find the plug-ins after a rescan; remove everything again with scripts/uninstall.sh."
