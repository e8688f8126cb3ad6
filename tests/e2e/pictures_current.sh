#!/usr/bin/env bash
# The pictures and the recording committed under docs/ are what `make pictures` makes from today's
# code (byte for byte; after a change to the picture, run `make pictures` and commit docs/), the
# animated excerpt stays under 3 MB, and every picture the README links to exists.
source "$(dirname "$0")/common.bash" "$@"

bash "$SOURCE_DIR/scripts/pictures.sh" "$KAXO_FRAME" "$WORK/pictures" >/dev/null
for made in "$WORK"/pictures/*; do
    name=$(basename "$made")
    [ -f "$SOURCE_DIR/docs/$name" ] || fail "docs/$name is missing: run make pictures"
    cmp -s "$made" "$SOURCE_DIR/docs/$name" || fail "docs/$name is out of date: run make pictures"
done
size=$(stat -c %s "$SOURCE_DIR/docs/excerpt.gif")
[ "$size" -lt 3000000 ] || fail "docs/excerpt.gif has $size bytes, more than 3 MB"

links=$(grep -oE '(\]\(|src=")docs/[^)"]*' "$SOURCE_DIR/README.md" | sed -E 's/^(\]\(|src=")//')
[ -n "$links" ] || fail "the README links to no picture"
for link in $links; do
    [ -f "$SOURCE_DIR/$link" ] || fail "README links to $link, which does not exist"
done
echo "PASS pictures_current"
