#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitizers/
# and runs the whole suite there. Leak checking is on; scripts/lsan-suppressions.txt names the few leaks that
# live inside system libraries. Any sanitizer report ends the test that made it with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/test-environment.sh

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 keeps the instrumented suite quick enough while the reports still point at the right lines.
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g"
cmake -S . -B build-sanitizers -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
    "${launcher[@]}" \
    -DCMAKE_C_FLAGS_SANITIZE="$flags" -DCMAKE_CXX_FLAGS_SANITIZE="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined"
build_start=$SECONDS
cmake --build build-sanitizers
echo "Sanitizer build: $((SECONDS - build_start)) s"

# A report ends the process with status 66, which no test takes for the program's own answer (0, 1 or 2).
suppressions="$PWD/scripts/lsan-suppressions.txt"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:exitcode=66"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=66"

test_start=$SECONDS
status=0
ctest --test-dir build-sanitizers --output-on-failure -j "$(nproc)" || status=$?
echo "Sanitized suite: $((SECONDS - test_start)) s"
exit "$status"
