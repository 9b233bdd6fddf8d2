#!/usr/bin/env bash
# Sets up a real print queue for the print tests: CUPS with the cups-pdf printer as the system's default
# printer, writing every job as a PDF file into one known folder. Safe to run again. Needs root and the
# packages of "scripts/install-deps.sh --tests". On success the last line of output is
#   RECEIPTDESK_CUPS_PDF_DIR=<folder>
# which scripts/test.sh exports so that the print test knows CUPS is ready (and must not skip).
set -euo pipefail

queue=ReceiptDeskPDF
out_dir=/var/spool/cups-pdf/receiptdesk
conf=/etc/cups/cups-pdf.conf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

if [ "$(id -u)" -ne 0 ]; then
    echo "setup-test-printer: must run as root" >&2
    exit 1
fi
for tool in cupsd lpadmin lpstat; do
    command -v "$tool" >/dev/null || { echo "setup-test-printer: $tool missing (scripts/install-deps.sh --tests)" >&2; exit 1; }
done
[ -f "$ppd" ] && [ -f "$conf" ] || { echo "setup-test-printer: cups-pdf is not installed" >&2; exit 1; }

# Every job's PDF lands in one folder, whoever prints.
mkdir -p "$out_dir"
chmod 1777 "$out_dir"
if grep -qE '^Out[[:space:]]' "$conf"; then
    sed -i -E "s|^Out[[:space:]].*|Out $out_dir|" "$conf"
else
    echo "Out $out_dir" >>"$conf"
fi

# The scheduler, unless it runs already (it forks into the background). lpstat -r answers 0 either way.
scheduler_running() { lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }
if ! scheduler_running; then
    cupsd
    for _ in $(seq 1 50); do
        scheduler_running && break
        sleep 0.2
    done
fi
scheduler_running || { echo "setup-test-printer: cupsd did not start" >&2; exit 1; }

# The queue (made again with the same settings when it exists), enabled, accepting, and the default.
# (lpadmin warns that PPD files are deprecated; they still work in CUPS 2.4 and cups-pdf ships one.)
if ! messages=$(lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" -D "receiptdesk test printer (PDF)" 2>&1); then
    echo "setup-test-printer: lpadmin failed: $messages" >&2
    exit 1
fi
# cups-pdf takes PostScript, so CUPS turns the program's PDF into PostScript first and cups-pdf turns that
# back into PDF. The paper looks the same whichever way, but only with pdftocairo as the converter does the
# result keep text that can be read back (Ghostscript, the default, leaves glyph shapes without their
# characters), and the print test reads it back. A page wider than high comes out upright, turned by /Rotate.
lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo
cupsenable "$queue"
cupsaccept "$queue"
lpadmin -d "$queue"
[ "$(lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p')" = "$queue" ] ||
    { echo "setup-test-printer: $queue is not the default printer" >&2; exit 1; }

echo "RECEIPTDESK_CUPS_PDF_DIR=$out_dir"
