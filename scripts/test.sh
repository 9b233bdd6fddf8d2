#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests (GUI tests run headless).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
# A real default printer (CUPS with cups-pdf) for the print test. The test must pass when this variable is
# set; without it (no root, no CUPS) the test skips and says why.
if [ "$(id -u)" -eq 0 ]; then
    printer_setup=$(scripts/setup-test-printer.sh)
    export "$(printf '%s\n' "$printer_setup" | tail -n 1)"
else
    echo "Not root: the print test through CUPS will be skipped." >&2
fi
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
