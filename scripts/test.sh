#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests (GUI tests run headless).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/test-environment.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
