#!/usr/bin/perl
# Reads a tmux capture (capture-pane -p -e) and prints one line per row, one letter per cell:
# H an upper or lower half block in explicit colours, B a space on an explicit black background,
# S a space on another explicit background or a full block in an explicit foreground (a cell of
# one colour), D any other cell with the terminal's default foreground or background, P the rest.
# With --halves it prints instead, per cell, the colours its upper and lower halves show
# ("upper/lower "), whichever glyph shows them, so that two streams that reach the same picture by
# different glyphs compare equal.
use strict;
use warnings;
my $halves = @ARGV && $ARGV[0] eq '--halves';
# A colour as the same text whether it was set as a foreground or a background.
sub colour_of {
    my ($v) = @_;
    return 'default' if $v eq '';
    return 'c' . ($v - 30) if $v =~ /^\d+$/ && $v >= 30 && $v <= 37;
    return 'c' . ($v - 82) if $v =~ /^\d+$/ && $v >= 90 && $v <= 97;
    return 'c' . ($v - 40) if $v =~ /^\d+$/ && $v >= 40 && $v <= 47;
    return 'c' . ($v - 92) if $v =~ /^\d+$/ && $v >= 100 && $v <= 107;
    return $v;
}
# Works on bytes (perl-base has no decoding layers): a character is a UTF-8 sequence.
binmode STDIN;
local $/;
my $s = <STDIN>;
my ($fg, $bg) = ('', '');
my $line = '';
while ($s =~ /\G(?:\e\[([0-9;]*)m|(\n)|([\xC0-\xFF][\x80-\xBF]*|.))/gcs) {
    if (defined $1) {
        my @p = split /;/, $1, -1;
        @p = ('0') unless @p;
        while (@p) {
            my $x = shift @p;
            $x = 0 if $x eq '';
            if ($x == 0) { ($fg, $bg) = ('', '') }
            elsif ($x == 39) { $fg = '' }
            elsif ($x == 49) { $bg = '' }
            elsif ($x == 38 || $x == 48) {
                my $mode = shift @p;
                my @c = splice(@p, 0, $mode == 2 ? 3 : 1);
                my $value = join(';', $mode, @c);
                if ($x == 38) { $fg = $value } else { $bg = $value }
            }
            elsif (($x >= 30 && $x <= 37) || ($x >= 90 && $x <= 97)) { $fg = $x }
            elsif (($x >= 40 && $x <= 47) || ($x >= 100 && $x <= 107)) { $bg = $x }
        }
    } elsif (defined $2) {
        print "$line\n";
        $line = '';
    } else {
        my $c = $3;
        if ($halves) {
            my ($f, $b) = (colour_of($fg), colour_of($bg));
            if ($c eq "\xE2\x96\x80") { $line .= "$f/$b " }
            elsif ($c eq "\xE2\x96\x84") { $line .= "$b/$f " }
            elsif ($c eq "\xE2\x96\x88") { $line .= "$f/$f " }
            elsif ($c eq ' ') { $line .= "$b/$b " }
            else { $line .= "?$c:$f/$b " }
            next;
        }
        if ($c eq ' ' && ($bg eq '40' || $bg eq '2;0;0;0')) { $line .= 'B' }
        elsif ($c eq ' ' && $bg ne '') { $line .= 'S' }
        elsif ($c eq "\xE2\x96\x88" && $fg ne '') { $line .= 'S' }
        elsif ($fg eq '' || $bg eq '') { $line .= 'D' }
        elsif ($c eq "\xE2\x96\x80" || $c eq "\xE2\x96\x84") { $line .= 'H' }
        elsif ($c eq ' ' && ($bg eq '40' || $bg eq '2;0;0;0')) { $line .= 'B' }
        else { $line .= 'P' }
    }
}
print "$line\n" if $line ne '';
