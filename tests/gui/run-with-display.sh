#!/usr/bin/env bash
# Runs a GUI test binary with a display: the one we have, or a private Xvfb big enough for the
# editor at full size. Listing the tests needs none.
for arg in "$@"; do
    [[ "$arg" == --gtest_list_tests ]] && exec "$@"
done
if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 2560x1600x24" "$@"
