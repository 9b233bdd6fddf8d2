#!/usr/bin/env bash
# Installs what is needed, builds the program into dist/, creates dist/Data (settings folder, a new
# encrypted database, templates) when there is none yet, and starts the program.
# An existing dist/Data/Data.dll is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target receiptdesk
cmake --install build --prefix dist
if [ ! -e dist/Data/Data.dll ]; then
    dist/receiptdesk --init-data dist
else
    dist/receiptdesk --add-templates dist
fi
exec dist/receiptdesk "$@"
