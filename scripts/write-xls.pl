#!/usr/bin/perl
# Writes an Excel 97-2003 workbook (.xls) from a JSON description, for the template the program
# ships and for the workbooks the tests import:
#     perl write-xls.pl book.json out.xls
# The JSON is a list of sheets, each {"name": ..., "rows": [[cell, ...], ...]}; a cell is a
# string (written as text), null (left out), {"n": number} or {"d": "yyyy-mm-dd"} (a date).
use strict;
use warnings;
use JSON::PP;
use Spreadsheet::WriteExcel;

my ($input, $output) = @ARGV;
die "usage: write-xls.pl book.json out.xls\n" unless defined $output;
open(my $fh, '<:raw', $input) or die "$input: $!\n";
my $sheets = do { local $/; decode_json(<$fh>) };
close($fh);

my $book = Spreadsheet::WriteExcel->new($output) or die "$output: $!\n";
my $dateFormat = $book->add_format(num_format => 'yyyy-mm-dd');
for my $sheet (@$sheets) {
    my $ws = $book->add_worksheet($sheet->{name});
    my $r = 0;
    for my $row (@{ $sheet->{rows} }) {
        my $c = 0;
        for my $cell (@$row) {
            if (ref $cell eq 'HASH' && exists $cell->{n}) {
                $ws->write_number($r, $c, $cell->{n});
            } elsif (ref $cell eq 'HASH' && exists $cell->{d}) {
                $ws->write_date_time($r, $c, $cell->{d} . 'T', $dateFormat);
            } elsif (defined $cell) {
                $ws->write_string($r, $c, $cell);
            }
            ++$c;
        }
        ++$r;
    }
}
$book->close() or die "$output: $!\n";
