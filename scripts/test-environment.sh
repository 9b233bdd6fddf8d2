# Sourced by scripts/test.sh and scripts/test-sanitizers.sh: installs what the tests need and sets up a real
# default printer (CUPS with cups-pdf) for the print test. The test must pass when the printer's variable is
# set; without it (no root, no CUPS) the test skips and says why.
scripts/install-deps.sh --tests
if [ "$(id -u)" -eq 0 ]; then
    printer_setup=$(scripts/setup-test-printer.sh)
    export "$(printf '%s\n' "$printer_setup" | tail -n 1)"
else
    echo "Not root: the print test through CUPS will be skipped." >&2
fi
