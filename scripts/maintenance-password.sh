#!/usr/bin/env bash
# Prints the maintenance password of a day for an installation, for whoever services it.
#   scripts/maintenance-password.sh [yyyy-MM-dd] [path/to/Data/Config.ini]
# Without a date: today. Without a settings file, or where it names no marker pair: the program's defaults.
# The password is the leading marker, R, the middle marker and R again, where R is the date written yyMMdd
# and reversed, and the marker pair is ServiceMarks<n> of section [Main] with n = (sum of R's digits) mod 3.
set -euo pipefail

day=${1:-$(date +%F)}
config=${2:-}
if ! yymmdd=$(date -d "$day" +%y%m%d 2>/dev/null) || [[ ! $day =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]]; then
    echo "日期应写成 yyyy-MM-dd：$day" >&2
    exit 2
fi
if [ -n "$config" ] && [ ! -r "$config" ]; then
    echo "无法读取设置文件：$config" >&2
    exit 1
fi

reversed=$(rev <<<"$yymmdd")
sum=0
for ((i = 0; i < 6; i++)); do
    sum=$((sum + ${reversed:i:1}))
done
n=$((sum % 3))
defaults=(WHSFB KZJYQ XZHDM)
pair=${defaults[$n]}
if [ -n "$config" ]; then
    # The key's value in section [Main] (names compared without regard to case, as the program does).
    value=$(awk -v key="servicemarks$n" '
        { sub(/\r$/, "") }
        /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\[\]]/, "", section); next }
        section == "main" && index($0, "=") > 0 {
            name = tolower(substr($0, 1, index($0, "=") - 1)); gsub(/[ \t]/, "", name)
            if (name == key && !found) { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", v); found = 1 }
        }
        END { if (found) print v }' "$config")
    if [ "${#value}" -eq 5 ]; then
        pair=$value
    fi
fi
echo "${pair:0:2}${reversed}${pair:2:3}${reversed}"
