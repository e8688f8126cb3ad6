#!/usr/bin/env bash
# Makes the README's pictures and the whole-show recording with kaxo-frame, into a folder.
# Usage: scripts/pictures.sh KAXO_FRAME FOLDER
# The files depend only on the code: the same build makes byte-identical files, so the copies
# committed under docs/ can be checked against a fresh run (tests/e2e/pictures_current.sh).
set -euo pipefail
frame=$1
out=$2
mkdir -p "$out"

# One still per part of the show: the rising title, the figure's heart over the balls, the greetings,
# and the closing caption over the carpet and the cubes. The stills are in the wide view, two
# terminal cells per picture cell, so the picture keeps its true 1.6 : 1 shape (1600 x 1000 pixels).
"$frame" --png "$out/title.png" --view wide 2
"$frame" --png "$out/heart.png" --view wide 22
"$frame" --png "$out/greetings.png" --view wide 29
"$frame" --png "$out/closing.png" --view wide 53.5

# A short excerpt of each part, one after another, in the block view (square picture cells, as in
# a terminal too small for the cell view): the title, the heart appearing, the greetings, the cubes,
# and the closing caption appearing.
"$frame" --gif "$out/excerpt.gif" --view blocks --fps 10 \
    --from 1 --to 3.5 --from 20.5 --to 23 --from 27.5 --to 30 --from 37 --to 39 --from 51.5 --to 54

# The whole show as a recording anyone can replay in a terminal: the block view in the 16 colours,
# made for the commonest terminal, 80 x 24, exactly as the show draws there (picture rows 1 to 48), so
# that it replays cleanly in one (about 7 MB; the cell view makes recordings about three times as
# large, 24-bit blocks between four and five times).
"$frame" --cast "$out/kaxo.cast" --view blocks --colours 16 --fps 30 --size 80x24
