#!/usr/bin/env bash
# Removes what scripts/install.sh installed: the plug-in bundles, the standalone app, its desktop
# entry and icon, and the factory content files that are still as installed. The user's own
# presets, samples, sequences, wavetables and settings in the content folder stay.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/install-paths.sh
source "$root/scripts/install-paths.sh"

remove() {
    if [ -e "$1" ] || [ -L "$1" ]; then
        rm -rf -- "$1"
        echo "Removed $1"
    fi
}

# Only these exact paths, even if the manifest is missing or was edited by hand.
remove "$lv2_dir/$bundle_name.lv2"
remove "$vst3_dir/$bundle_name.vst3"
remove "$app_dest"
remove "$desktop_dest"
remove "$icon_dest"
command -v update-desktop-database >/dev/null && [ -d "$applications_dir" ] &&
    update-desktop-database -q "$applications_dir" 2>/dev/null || true

removed=0 kept=0
if [ -f "$manifest" ]; then
    while IFS=$'\t' read -r kind sum rel; do
        [ "$kind" = content ] || continue
        case "$rel" in ""|/*|*..*) continue ;; esac  # never leave the content folder
        file="$content_dir/$rel"
        [ -f "$file" ] || continue
        if [ "$(sha256sum <"$file" | cut -d' ' -f1)" = "$sum" ]; then
            rm -f -- "$file"
            removed=$((removed + 1))
            # Folders the factory set created go too once nothing of the user's is left in them.
            dir="$(dirname "$rel")"
            while [ "$dir" != . ] && rmdir -- "$content_dir/$dir" 2>/dev/null; do
                dir="$(dirname "$dir")"
            done
        elif ! grep -qxF "content	$(sha256sum <"$file" | cut -d' ' -f1)	$rel" "$manifest"; then
            kept=$((kept + 1))
        fi
    done <"$manifest"
    rm -f -- "$manifest"
    rmdir -- "$state_dir" 2>/dev/null || true
fi
echo "Removed $removed factory content files from $content_dir; kept $kept the user changed and every file of the user's own."
