#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs to build and run; with --tests also those the tests need.
# --no-install-recommends keeps Qt's SQLite driver (and with it the plain SQLite library) off the machine:
# the program must only ever load SQLCipher.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools
    libsqlcipher-dev sqlcipher libsodium-dev libpq-dev
    libfreexl-dev libxlsxwriter-dev libzip-dev libzint-dev libcups2-dev
    fonts-arphic-uming fonts-wqy-microhei
    qt6-translations-l10n
    unzip
)
# Needed only to run the tests: scripts/install-deps.sh --tests (scripts/test.sh does so): a decoder for the
# barcodes drawn, a real print queue that writes PDF files (CUPS with cups-pdf, set up by
# scripts/setup-test-printer.sh), the tools that read those files back, and a virtual X display with a
# tool that finds windows and types on them (the program started as a clerk starts it), and a PostgreSQL
# server for the test suites that run on both kinds of database (scripts/pg-test-cluster.sh).
test_packages=(
    libzxing-dev cups printer-driver-cups-pdf poppler-utils
    xvfb xdotool
    postgresql
)
if [ "${1:-}" = "--tests" ]; then
    packages+=("${test_packages[@]}")
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Please run as root, or install sudo: the packages ${packages[*]} are needed." >&2
        exit 1
    fi
    sudo=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
