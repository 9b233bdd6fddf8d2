# Sourced by scripts/test.sh and scripts/test-sanitizers.sh: installs what the tests need, sets up a real
# default printer (CUPS with cups-pdf) for the print test and starts a private PostgreSQL cluster for the
# suites that run on both kinds of database. The print test must pass when the printer's variable is set;
# without it (no root, no CUPS) the test skips and says why. The server runs may not skip here: the cluster
# is started or this script fails, and RECEIPTDESK_TEST_PG_REQUIRED makes a run without it fail.
scripts/install-deps.sh --tests
if [ "$(id -u)" -eq 0 ]; then
    printer_setup=$(scripts/setup-test-printer.sh)
    export "$(printf '%s\n' "$printer_setup" | tail -n 1)"
else
    echo "Not root: the print test through CUPS will be skipped." >&2
fi

# The cluster goes when the script that sourced this ends, however it ends.
pg_setup=$(scripts/pg-test-cluster.sh start)
while IFS= read -r line; do
    export "${line?}"
done <<<"$pg_setup"
export RECEIPTDESK_TEST_PG_REQUIRED=1
trap 'scripts/pg-test-cluster.sh stop "$RECEIPTDESK_TEST_PG_DIR"' EXIT
