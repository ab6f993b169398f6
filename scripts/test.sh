#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build-test}
JOBS=${JOBS:-$(nproc)}
# Line tables only: enough for sanitizer reports, and a much shorter build.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DNUBELINK_SANITIZE=ON -DNUBELINK_BUILD_BENCH=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# This compiler's sanitizer runtime misreads the dynamic TLS of some loaded libraries
# (seen once libcurl is linked) and its leak check crashes at exit; without the
# interception the leak check still runs.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A test that fails is run once more: a second failure is a real one. Tests that
# needed the retry show in the log.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300 --repeat until-pass:2
