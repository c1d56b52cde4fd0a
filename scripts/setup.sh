#!/usr/bin/env bash
# Installs what the instrument needs on Debian 12, builds it, and then runs it or its tests.
#   scripts/setup.sh run    build and start the standalone instrument
#   scripts/setup.sh test   build and run every test
#   scripts/setup.sh build  install and build only
#   scripts/setup.sh install    build, then install the plug-ins, app and content for this user
#   scripts/setup.sh uninstall  remove them again (the user's own presets and samples stay)
set -euo pipefail

mode="${1:-run}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${THUMPVAULT_BUILD_DIR:-$root/build}"
jobs="${THUMPVAULT_JOBS:-$(nproc)}"

packages=(
    build-essential cmake ninja-build pkg-config
    juce-modules-source libjack-jackd2-dev fonts-dejavu-core
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick sox
    # the LV2 host check: a real host on a dummy JACK server, and the LV2 reference tools
    jalv jackd2 lilv-utils sordi serdi lv2-dev
)

install_packages() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Run this script as root (or install them with sudo apt-get install ${missing[*]})." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
}

case "$mode" in
    build)
        install_packages
        configure
        cmake --build "$build" -j "$jobs"
        ;;
    run)
        install_packages
        configure
        cmake --build "$build" -j "$jobs" --target Thumpvault_Standalone Thumpvault_LV2 Thumpvault_VST3 thumpvault_content
        # Puts the factory library into the content folder; files you changed or added stay as they are.
        "$build/tools/content/thumpvault_content" install
        app="$build/Thumpvault_artefacts/Release/Standalone/Corvane Thumpvault"
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            echo "Starting $app"
            exec "$app"
        fi
        echo "No display found, so the standalone app cannot open its window; rendering a demo phrase instead."
        cmake --build "$build" -j "$jobs" --target thumpvault_render
        demo="$build/demo-phrase.wav"
        "$build/tools/render/thumpvault_render" --demo --out "$demo"
        echo "Listen to the demo phrase: $demo"
        echo "Built: $app"
        echo "       $build/Thumpvault_artefacts/Release/LV2/Corvane Thumpvault.lv2"
        echo "       $build/Thumpvault_artefacts/Release/VST3/Corvane Thumpvault.vst3"
        echo "Start the app on a machine with a display, or load a plug-in in your host."
        ;;
    test)
        install_packages
        configure
        cmake --build "$build" -j "$jobs"
        ctest --test-dir "$build" --output-on-failure -j "$jobs"
        ;;
    install)
        install_packages
        configure
        cmake --build "$build" -j "$jobs" --target Thumpvault_Standalone Thumpvault_LV2 Thumpvault_VST3
        if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^thumpvault_content:'; then
            cmake --build "$build" -j "$jobs" --target thumpvault_content
        fi
        bash "$root/scripts/install.sh" "$build"
        ;;
    uninstall)
        bash "$root/scripts/uninstall.sh"
        ;;
    *)
        echo "usage: $0 [run|test|build|install|uninstall]" >&2
        exit 2
        ;;
esac
