#!/usr/bin/env bash
# Installs into a throw-away home with a stand-in content tool, changes and adds files the way a
# user would, updates, uninstalls, and checks that exactly the user's files are left.
#   install_round_trip.sh <build folder>
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export HOME="$work/home"
unset XDG_DATA_HOME THUMPVAULT_CONTENT_DIR
mkdir -p "$HOME"
content="$HOME/.local/share/Corvane Audio/Thumpvault"
failures=0
check() {
    if eval "$1"; then echo "PASS  $2"; else echo "FAIL  $2"; failures=$((failures + 1)); fi
}

# Stand-in content tool: writes a small factory set into the folder it is given; version 2
# changes one preset, as a newer build would.
tool="$work/content_tool"
cat >"$tool" <<'TOOL'
#!/usr/bin/env bash
set -e
[ "$1" = generate ] || exit 2
mkdir -p "$2/Preset Banks/Factory" "$2/Samples/Kicks" "$2/Wavetables"
echo "bright v${TOOL_VERSION:-1}" >"$2/Preset Banks/Factory/Bright.808Preset"
echo dark >"$2/Preset Banks/Factory/Dark.808Preset"
echo kick >"$2/Samples/Kicks/Kick 1.wav"
echo sine >"$2/Wavetables/BASIC SINE.wav"
TOOL
chmod +x "$tool"
export THUMPVAULT_CONTENT_TOOL="$tool"

# The user had a sample of the same name before installing: it must survive both directions.
mkdir -p "$content/Samples/Kicks"
echo "mine" >"$content/Samples/Kicks/Kick 1.wav"

bash "$root/scripts/install.sh" "$build" >"$work/install.log"
check '[ -f "$HOME/.lv2/Corvane Thumpvault.lv2/manifest.ttl" ]' "LV2 bundle installed to ~/.lv2"
check '[ -d "$HOME/.vst3/Corvane Thumpvault.vst3/Contents/x86_64-linux" ]' "VST3 bundle installed to ~/.vst3"
check '[ -x "$HOME/.local/bin/corvane-thumpvault" ]' "standalone app installed to ~/.local/bin"
check 'grep -q "^Exec=\"$HOME/.local/bin/corvane-thumpvault\"$" "$HOME/.local/share/applications/corvane-thumpvault.desktop"' \
      "desktop entry starts the installed app"
check 'grep -q "^Icon=corvane-thumpvault$" "$HOME/.local/share/applications/corvane-thumpvault.desktop" &&
       [ -f "$HOME/.local/share/icons/hicolor/scalable/apps/corvane-thumpvault.svg" ]' "icon installed under the entry's name"
check '[ "$(cat "$content/Preset Banks/Factory/Bright.808Preset")" = "bright v1" ]' "factory content installed"
check '[ "$(cat "$content/Samples/Kicks/Kick 1.wav")" = mine ]' "a user's file with a factory name is not overwritten"

# The user edits one factory preset and adds their own files.
echo "tweaked" >"$content/Preset Banks/Factory/Dark.808Preset"
mkdir -p "$content/Preset Banks/Mine" "$content/Samples/Recorded"
echo mine >"$content/Preset Banks/Mine/Sub.808Preset"
echo mine >"$content/Preset Banks/Factory/My Own.808Preset"
echo mine >"$content/Samples/Recorded/Snare.wav"
echo '<Settings SkinName="x"/>' >"$content/Settings.txt"

# A newer factory set replaces unchanged factory files but not the user's edit.
TOOL_VERSION=2 bash "$root/scripts/install.sh" "$build" >>"$work/install.log"
check '[ "$(cat "$content/Preset Banks/Factory/Bright.808Preset")" = "bright v2" ]' "re-install updates unchanged factory files"
check '[ "$(cat "$content/Preset Banks/Factory/Dark.808Preset")" = tweaked ]' "re-install keeps the user's edit of a factory preset"

bash "$root/scripts/uninstall.sh" >"$work/uninstall.log"
check '[ ! -e "$HOME/.lv2/Corvane Thumpvault.lv2" ] && [ ! -e "$HOME/.vst3/Corvane Thumpvault.vst3" ]' "plug-in bundles removed"
check '[ ! -e "$HOME/.local/bin/corvane-thumpvault" ] && [ ! -e "$HOME/.local/share/applications/corvane-thumpvault.desktop" ] &&
       [ ! -e "$HOME/.local/share/icons/hicolor/scalable/apps/corvane-thumpvault.svg" ]' "app, desktop entry and icon removed"
check '[ ! -e "$content/Preset Banks/Factory/Bright.808Preset" ] && [ ! -e "$content/Wavetables" ]' \
      "unchanged factory files and the folders they alone used removed"
check '[ "$(cat "$content/Preset Banks/Factory/Dark.808Preset")" = tweaked ]' "an edited factory preset stays"
check '[ -f "$content/Preset Banks/Mine/Sub.808Preset" ] && [ -f "$content/Preset Banks/Factory/My Own.808Preset" ] &&
       [ -f "$content/Samples/Recorded/Snare.wav" ] && [ -f "$content/Settings.txt" ] &&
       [ "$(cat "$content/Samples/Kicks/Kick 1.wav")" = mine ]' "the user's presets, samples and settings stay"
check '[ ! -e "$HOME/.local/share/corvane-thumpvault" ]' "install record removed"

# Uninstalling twice, or with nothing installed, is harmless.
check 'bash "$root/scripts/uninstall.sh" >/dev/null' "a second uninstall succeeds"

# Without a content tool the install still works and says so.
export THUMPVAULT_CONTENT_TOOL="$work/no-such-tool"
bash "$root/scripts/install.sh" "$build" >"$work/plain.log"
check 'grep -q "No factory content installed" "$work/plain.log"' "install without the content tool skips content with a message"
bash "$root/scripts/uninstall.sh" >/dev/null

echo "$failures failures"
[ "$failures" -eq 0 ]
