# Shared by the Ardour scripts (sourced; the caller sets root): running Ardour 7.3's headless
# tools on our sessions, and telling Ardour's own faults from the instrument's.

ardour_lib=/usr/lib/ardour7
session_lua="$root/tests/ardour/session.lua"
measure_lua="$root/tests/ardour/measure.lua"

# Every Ardour process gets a time limit: a stuck one fails the check instead of the test run.
limit() { timeout -k 10 "${THUMPVAULT_ARDOUR_TIMEOUT:-120}" "$@"; }

# Ardour 7.3 now and then stops at the start of an export, before any audio is processed (its
# butler thread waits for ever; it does so with its own synth too). An export that has written
# no audio after this many seconds is taken as stuck; a healthy one is done in a few.
start_limit="${THUMPVAULT_ARDOUR_START_LIMIT:-30}"

# run_export SESSION-FOLDER OUT.wav LOG: ardour7-export's status, or 124 when it got stuck.
# ardour_export_env holds extra NAME=VALUE settings for ardour7-export alone.
ardour_export_env=()
run_export() {
    local session="$1" out="$2" log="$3" quarters=0 status=0
    rm -f "$out"
    # Each export runs in a folder of its own with core dumps allowed, so a crash leaves a core
    # to take a backtrace from (where the system writes cores to the working folder).
    local cores="$log.cores"
    rm -rf "$cores" && mkdir -p "$cores"
    ( cd "$cores" && ulimit -c unlimited 2>/dev/null
      exec env "${ardour_export_env[@]}" ardour7-export -b float -o "$out" "$session" "$(basename "$session")" ) >"$log.raw" 2>&1 &
    local pid=$!
    # The shell's own "Aborted" notice, printed when it reaps the process during this loop, would
    # only repeat what the log says.
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$quarters" -ge $((4 * ${THUMPVAULT_ARDOUR_TIMEOUT:-120})) ] ||
           { [ "$quarters" -ge $((4 * start_limit)) ] && [ "$(stat -c %s "$out" 2>/dev/null || echo 0)" -le 4096 ]; }; then
            kill -KILL "$pid" 2>/dev/null || true
            { wait "$pid"; } 2>/dev/null || true
            quiet <"$log.raw" >"$log"
            return 124
        fi
        sleep 0.25
        quarters=$((quarters + 1))
    done 2>/dev/null
    { wait "$pid"; } 2>/dev/null || status=$?
    quiet <"$log.raw" >"$log" && rm -f "$log.raw"
    [ "$status" -lt 128 ] || crash_report "$cores" >>"$log"
    rm -rf "$cores"
    return "$status"
}

# crash_report CORE-FOLDER: the crashed thread's backtrace and where the plug-in was loaded, so a
# crash in CI can be placed (the plug-in's frames resolve against a build of the same commit with
# debug information: addr2line -e <library> <address - load address>).
crash_report() {
    local core
    core="$(find "$1" -maxdepth 1 -name 'core*' -type f | head -n 1)"
    if [ -z "$core" ] || ! command -v gdb >/dev/null; then
        echo "(no core file or no gdb: no backtrace)"
        return
    fi
    echo "backtrace of the crashed thread:"
    LD_LIBRARY_PATH="$ardour_lib" timeout 120 gdb -q -batch -ex 'bt 40' -ex 'info sharedlibrary Thumpvault' \
        "$ardour_lib/utils/ardour7-export" "$core" 2>&1 \
        | grep -e '^#' -e 'Thumpvault' -e '^Program terminated' -e '^From' | sed 's/^/    /' || true
}

# Ardour 7.3 also writes past the end of its own export buffers now and then, with its own ACE
# Reasonable Synth in place of the instrument just as often (scripts/ardour-heap-fault.sh): glibc
# aborts it while it tears the export down, and the file it wrote is either complete and right,
# cut short, or carries one stuck value on one channel at every 2048th sample. Only an abort with
# glibc's heap message counts as that fault. glibc's mutex check after a finished export is handled
# alike: Ardour's MIDNAM loader thread locks libxml2's dictionary mutex after Ardour's clean-up
# freed it. It is printed every time. The same corruption, when glibc follows a broken chunk link
# before its checks see it, ends in a segmentation fault inside the allocator itself: that counts
# alike, and the backtrace shows it.
ardour_heap_abort() {
    { [ "$1" = 134 ] || [ "$1" = 139 ]; } || return 1
    grep -q -e 'double free or corruption' -e 'corrupted size vs. prev_size' -e 'free(): invalid' \
            -e 'malloc(): ' -e 'malloc_consolidate(): ' -e 'malloc assertion failure' -e 'munmap_chunk(): invalid pointer' \
            -e 'corrupted double-linked list' -e 'realloc(): invalid' \
            -e 'mutex->__data.__owner == 0' "$2" && return 0
    [ "$1" = 139 ] && crashed_in_allocator "$2"
}

# An export's log is Ardour's output, then, after a crash, crash_report's backtrace.
output_in() { sed '/^backtrace of/,$d' "$1"; }
backtrace_in() { sed -n '/^backtrace of/,$p' "$1"; }

# classify FILE.wav: tests/ardour/measure.lua's one-line verdict on an export's file. The verdict
# counts even when Ardour's Lua tool itself fails on its way out.
classify() {
    local verdict
    verdict="$({ limit ardour7-lua -- "$measure_lua" inspect "$1" 2>/dev/null || true; } \
               | grep -m 1 -E '^(clean|incomplete|ardour-wrap|bad)')" || true
    echo "${verdict:-not classified}"
}

# crashed_in_allocator LOG: true when the crashed thread's innermost frame is in glibc's malloc.
crashed_in_allocator() {
    backtrace_in "$1" | grep -m 1 '^ *#0 ' | grep -q -E \
        -e ' at \./malloc/' \
        -e ' in (unlink_chunk|_int_malloc|_int_free|_int_realloc|malloc_consolidate|arena_for_chunk|heap_for_ptr|tcache_[a-z_]+|__GI___libc_(malloc|free|realloc|calloc)|__libc_(malloc|free|realloc|calloc)) '
}

# heap_fault_message LOG: glibc's own words (from its output or, when that went to a terminal,
# from the backtrace), or where in the allocator the crash was.
heap_fault_message() {
    local words
    words="$(output_in "$1" | grep -m 1 -e 'free' -e 'corrupt' -e 'malloc' -e 'mutex' || true)"
    [ -n "$words" ] || words="$(grep -m 1 -o 'malloc_printerr (str=[^"]*"[^"]*"' "$1" | sed 's/.*"\(.*\)"/\1/' || true)"
    [ -n "$words" ] ||
        words="segmentation fault in glibc's allocator: $(grep -m 1 '^ *#0 ' "$1" | sed 's/^ *#0 *0x[0-9a-f]* in //; s/ (.*) at / at /')"
    echo "$words"
}

# run_lua SECONDS LOG FRESH-FOLDER SCRIPT ARGUMENTS...: Ardour's Lua tool on one of our scripts;
# true when the script closed with "OK". Ardour's Lua tool, even with no session and no plug-in
# loaded, now and then corrupts its own heap (glibc aborts it, mostly in its exit handlers), so the
# closing line counts, not the exit status, and a run that crashed before its verdict runs again,
# three times at most, from an empty FRESH-FOLDER when one is named. A verdict of the script's own
# ("N check(s) failed") or a normal end without "OK" stands.
run_lua() {
    local seconds="$1" log="$2" fresh="$3" try status
    shift 3
    for try in 1 2 3; do
        [ -z "$fresh" ] || rm -rf "$fresh"
        status=0
        timeout -k 10 "$seconds" ardour7-lua -- "$@" >"$log.raw" 2>&1 || status=$?
        quiet <"$log.raw" >"$log" && rm -f "$log.raw"
        grep -q '^OK$' "$log" && return 0
        { [ "$status" -ge 124 ] && ! grep -q 'check(s) failed$' "$log"; } || return 1
        echo "        ardour7-lua ended with status $status before its verdict; once more"
    done
    return 1
}

# create_session LOG SESSION-FOLDER ARGUMENTS...: tests/ardour/session.lua builds and saves a
# session; true once it closed with "OK".
create_session() {
    local log="$1" session="$2"
    shift 2
    run_lua "${THUMPVAULT_ARDOUR_TIMEOUT:-120}" "$log" "$session" "$session_lua" create "$session" "$@"
}

# Ardour's tools print their progress on one line with carriage returns; keep the logs readable.
quiet() { tr '\r' '\n' | grep -v -e '^\[WARNING\]: Falling back to Reasonable Synth' -e '^Butler drops pool trash' -e '^\* Exporting Audio' || true; }

# use_private_home DIR: Ardour's configuration and plug-in cache and the instrument's content
# folder live in DIR, so neither the user's files nor installed plug-ins take part.
use_private_home() {
    mkdir -p "$1/home" "$1/plugins"
    export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_CACHE_HOME="$1/home/.cache" \
           XDG_DATA_HOME="$1/home/.local/share" THUMPVAULT_CONTENT_DIR="$1/content"
}

# use_lv2_bundle DIR BUNDLE: Ardour's LV2 scan finds this bundle and the system's LV2 vocabulary
# (which it needs to class a plug-in), nothing else.
use_lv2_bundle() {
    ln -sfn "$(cd "$2" && pwd)" "$1/plugins/"
    export LV2_PATH="$1/plugins:/usr/lib/lv2"
}
