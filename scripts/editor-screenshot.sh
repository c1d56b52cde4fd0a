#!/usr/bin/env bash
# Takes a picture of the editor as a user sees it: the standalone app on a private X server,
# a throw-away content folder (with the factory library when the content tool is built), the
# screen grabbed and cropped to the window.
#   scripts/editor-screenshot.sh [out.png] [scale]    (defaults: docs/editor.png at 0.5)
# Needs a built standalone (cmake --build build --target Thumpvault_Standalone).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${THUMPVAULT_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/editor.png}"
scale="${2:-0.5}"
app="$build/Thumpvault_artefacts/Release/Standalone/Corvane Thumpvault"
[ -x "$app" ] || { echo "No standalone at $app: build the Thumpvault_Standalone target first." >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content" "$work/home"
# With the factory library the picture shows what a user sees: banks, samples, tables.
content_tool="$build/tools/content/thumpvault_content"
if [ -x "$content_tool" ]; then
    HOME="$work/home" THUMPVAULT_CONTENT_DIR="$work/content" "$content_tool" install > /dev/null
fi
# The remembered size decides the window: write the scale asked for.
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<GUISize scale="%s"/>\r\n' "$scale" > "$work/content/GUISize.txt"

cat > "$work/shoot.sh" <<SHOT
#!/usr/bin/env bash
set -euo pipefail
HOME="$work/home" THUMPVAULT_CONTENT_DIR="$work/content" "$app" > "$work/app.log" 2>&1 &
pid=\$!
for _ in \$(seq 1 60); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Corvane Thumpvault"' && break
    sleep 0.5
done
sleep "\${SETTLE_SECONDS:-4}"
geometry=\$(xwininfo -root -tree | grep '"Corvane Thumpvault"' | head -1 | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1)
/usr/bin/import -window root "$work/screen.png"
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
/usr/bin/convert "$work/screen.png" -crop "\$geometry" +repage "$out"
echo "\$geometry"
SHOT
chmod +x "$work/shoot.sh"

mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 2560x1600x24 ${XVFB_EXTRA:-}" "$work/shoot.sh"
echo "wrote $out"
