#!/usr/bin/env bash
# Installs what the instrument needs on Debian 12, builds it, and then runs it or its tests.
#   scripts/setup.sh run    build and start the standalone instrument
#   scripts/setup.sh test   build and run every test
#   scripts/setup.sh build  install and build only
#   scripts/setup.sh install    build, then install the plug-ins, app and content for this user
#   scripts/setup.sh uninstall  remove them again (the user's own presets and samples stay)
#   scripts/setup.sh sanitize  the unit tests again, built with AddressSanitizer + UBSan (clang)
#   scripts/setup.sh tsan      the concurrency tests built with ThreadSanitizer (clang)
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
    # the DAW check: Ardour 7 with its headless session tools (ardour7-lua, ardour7-export), and
    # gdb with glibc's symbols to tell where a crashed export stopped
    ardour gdb libc6-dbg
)

# The sanitizer builds use clang and its runtimes.
case "$mode" in sanitize|tsan) packages+=(clang libclang-rt-14-dev) ;; esac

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
    sanitize)
        # A second build of everything (own folder), so it only runs the unit tests; a report
        # aborts the run with the stack that caused it.
        install_packages
        san="${THUMPVAULT_ASAN_BUILD_DIR:-$root/build-asan}"
        cmake -S "$root" -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DTHUMPVAULT_SANITIZE=address,undefined >/dev/null
        # The build lists the tests by running the binary, so the options apply there too.
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
        export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        cmake --build "$san" -j "$jobs" --target thumpvault_tests
        "$san/tests/thumpvault_tests" --gtest_brief=1
        ;;
    tsan)
        install_packages
        san="${THUMPVAULT_TSAN_BUILD_DIR:-$root/build-tsan}"
        cmake -S "$root" -B "$san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DTHUMPVAULT_SANITIZE=thread >/dev/null
        cmake --build "$san" -j "$jobs" --target thumpvault_tests
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp" \
            "$san/tests/thumpvault_tests" --gtest_filter='Concurrency*:WaveTest.Background*'
        ;;
    *)
        echo "usage: $0 [run|test|build|install|uninstall|sanitize|tsan]" >&2
        exit 2
        ;;
esac
