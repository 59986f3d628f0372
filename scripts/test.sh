#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and widget tests, the
# end-to-end tests (the real program under Xvfb with openbox and trayer, and under icewm, a
# StatusNotifierItem tray and two monitors), and the unit and
# widget tests once more built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVEDIVAD_BENCH=OFF
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure --timeout 300 -j "$jobs" -LE e2e)
(cd build && ctest --output-on-failure --timeout 300 -L e2e)

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEDIVAD_SANITIZE=ON -DBUILD_TESTING=ON -DVEDIVAD_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure --timeout 300 -j "$jobs" -LE e2e)
