#!/usr/bin/perl
# The records of a file, field by field, as MARC::Record reads them: ISO
# 2709 by MARC::File::USMARC, or MarcEdit's mnemonic text compiled by
# MARC::File::MARCMaker (a reader of the format that is not the tool's).
# Usage: marc_fields.pl iso2709|mrk FILE. Any warning of the reader's is
# printed and makes the exit status 1.
use strict;
use warnings;
use MARC::File::USMARC;
use MARC::File::MARCMaker;

my ($format, $path) = @ARGV;
open my $fh, '<:raw', $path or die "cannot open $path: $!\n";
my $text = do { local $/; <$fh> };
# MarcEdit writes a UTF-8 byte order mark, which MARCMaker does not know.
$text =~ s/^\xef\xbb\xbf// if $format eq 'mrk';
open my $in, '<:raw', \$text or die;
my $file = $format eq 'mrk' ? MARC::File::MARCMaker->in($in) : MARC::File::USMARC->in($in);
# USMARC reads a UTF-8 record's values as characters, MARCMaker as bytes:
# both are printed as bytes.
sub bytes {
    my ($text) = @_;
    utf8::encode($text) if utf8::is_utf8($text);
    return $text;
}

my $warned = 0;
while (my $record = $file->next()) {
    # The leader but for the record length and the base address, which
    # MarcEdit's MarcMaker works out.
    my $leader = $record->leader();
    print 'LDR ', substr($leader, 5, 7), substr($leader, 17), "\n";
    for my $field ($record->fields()) {
        if ($field->is_control_field()) {
            print $field->tag(), ' ', bytes($field->data()), "\n";
            next;
        }
        print $field->tag(), ' ', $field->indicator(1), $field->indicator(2),
            join('', map { '$' . $_->[0] . bytes($_->[1]) } $field->subfields()), "\n";
    }
    print "\n";
    for my $warning ($record->warnings()) {
        print STDERR "$warning\n";
        $warned = 1;
    }
}
exit $warned;
