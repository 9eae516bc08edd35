#!/bin/sh
# The whole test suite on a fresh machine: installs what is missing, builds both
# targets and runs every test under Wine: the x86_64 twin under this machine's
# Wine, the 32-bit release under the WoW64 Wine of the sid root. Ends with one
# summary per build, naming the Wine that ran it. Where the kernel runs no 32-bit
# code (or with VELMORA_WOW64=emulated) the release runs in an emulated machine
# (cmake/wow64/emulated.sh), many times slower: there only the release's
# end-to-end tests run, and the i686 summary says so.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps.sh
for preset in x86_64 i686; do
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset -j2
done

# The release's end-to-end tests, which the emulated machine runs: the life cycle in
# English (a fresh install, the removal from the system list) and in German, and the
# packaged payload of many mixed files.
emulated_tests='^(life_cycle_test|life_cycle_test_german|payload_install_test)$'
emulated_cases='*FreshInstall*:*TheSystemList*:*PayloadInstall*/mixed'

status=0
ctest --preset x86_64 --output-log build/x86_64/ctest.log || status=1
rm -f build/i686/ctest.log build/i686/emulated.txt
if [ "${VELMORA_WOW64:-}" = emulated ] || ! python3 cmake/wow64/runs-32-bit-code.py >/dev/null; then
    # One machine for the whole run, which names its Wine and itself.
    started=$(date +%s)
    GTEST_FILTER=$emulated_cases cmake/wow64/session.sh sh -c '
        echo "$(wine --version 2>/dev/null) (WoW64, sid root), emulated in $VELMORA_WOW64_MACHINE" >build/i686/emulated.txt
        exec ctest --preset i686 -R "$1" --output-log build/i686/ctest.log' sh "$emulated_tests" || status=1
    emulated_time=$(($(date +%s) - started))
else
    # One session for the whole run: one wineserver, and one place where it ends.
    cmake/wow64/session.sh ctest --preset i686 --output-log build/i686/ctest.log || status=1
fi

for preset in x86_64 i686; do
    if [ ! -f build/$preset/ctest.log ]; then
        echo "== $preset: NOT RUN (see above)"
        continue
    fi
    case $preset in
    x86_64) wine=$(wine --version 2>/dev/null) ;;
    i686) if [ -f build/i686/emulated.txt ]; then
            wine="$(cat build/i686/emulated.txt): only the release's end-to-end tests ($emulated_tests, cases $emulated_cases), machine and all ${emulated_time}s"
        else
            wine="$(cmake/wow64/session.sh wine --version 2>/dev/null) (WoW64, sid root)"
        fi ;;
    esac
    echo "== $preset on $wine"
    grep -E "tests passed|tests failed|Total Test time|^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess)" \
        build/$preset/ctest.log || true
done
exit $status
