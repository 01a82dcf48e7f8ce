#!/usr/bin/env bash
# Remakes the workbooks beside this script with the programs that write them. The tests read the
# workbooks as committed; this is needed only to change them, with
#   apt-get install --no-install-recommends libreoffice-calc gnumeric python3-openpyxl python3-xlwt
#
#   members.fods    the members sheet by hand (a text in runs, an empty row, formulas with a text
#                   and a number result), saved by LibreOffice as libreoffice.xlsx and .xls, and
#                   by gnumeric (from LibreOffice's .ods) as gnumeric.xlsx and .xls
#   long-card.fods  a card number typed as a 16-digit number: libreoffice-long-card.xlsx and
#                   gnumeric-long-card.xls, made the same ways
#   no-results.py   openpyxl.xlsx and xlwt.xls, with a formula saved without its result
#   dates.fods      phones typed as numbers in a column formatted yyyy-mm-dd, and one date:
#                   libreoffice-dates.xlsx and .xls, and gnumeric-dates.xlsx and .xls saved by
#                   gnumeric from LibreOffice's .xlsx (gnumeric reads such cells of an .ods as
#                   "#FMT" texts)
#   serials.fods, serials-1904.fods
#                   day numbers in a column formatted yyyy-mm-dd (one with a time), counted from
#                   1900 and from 1904: libreoffice-serials*.xlsx and .xls, and gnumeric-serials*
#                   .xlsx and .xls saved by gnumeric from LibreOffice's .xlsx
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

libreoffice() {
    command libreoffice -env:UserInstallation="file://$work/profile" --headless \
        --convert-to "$1" --outdir "$work" "$2" >/dev/null 2>&1
}
gnumeric() {
    ssconvert "$1" "$2" 2>/dev/null
}

for source in members long-card dates serials serials-1904; do
    for kind in xlsx xls ods; do
        libreoffice "$kind" "$source.fods"
    done
done
cp "$work/members.xlsx" libreoffice.xlsx
cp "$work/members.xls" libreoffice.xls
gnumeric "$work/members.ods" gnumeric.xlsx
gnumeric "$work/members.ods" gnumeric.xls
cp "$work/long-card.xlsx" libreoffice-long-card.xlsx
gnumeric "$work/long-card.ods" gnumeric-long-card.xls
cp "$work/dates.xlsx" libreoffice-dates.xlsx
cp "$work/dates.xls" libreoffice-dates.xls
gnumeric "$work/dates.xlsx" gnumeric-dates.xlsx
gnumeric "$work/dates.xlsx" gnumeric-dates.xls
python3 no-results.py
for source in serials serials-1904; do
    cp "$work/$source.xlsx" "libreoffice-$source.xlsx"
    cp "$work/$source.xls" "libreoffice-$source.xls"
    gnumeric "$work/$source.xlsx" "gnumeric-$source.xlsx"
    gnumeric "$work/$source.xlsx" "gnumeric-$source.xls"
done
