#!/bin/sh
# Writes the page's font: DejaVu Sans Mono as WOFF2, holding only the characters the game and its
# question files draw: ASCII, the Latin letters with their accents and the transliteration's
# marks, Greek, typeset punctuation, and the PC screen's own characters (its lines, blocks,
# shapes and symbols); anything else falls back to the system's monospace font.
# Usage: web/subset_font.sh OUT.woff2
set -eu
ranges="U+0020-007E,U+00A0-024F,U+02B0-02FF,U+0300-036F,U+0370-03FF,U+1E00-1EFF,U+2000-206F"
ranges="$ranges,U+20A7,U+20AC,U+2122,U+2190-2195,U+21A8,U+2219-221A,U+221E-221F,U+2229,U+2248"
ranges="$ranges,U+2261,U+2264-2265,U+2302,U+2310,U+2320-2321,U+2500-25FF,U+263A-263C,U+2640"
ranges="$ranges,U+2642,U+2660-266B,U+FFFD"
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf --unicodes="$ranges" \
    --flavor=woff2 --layout-features='*' --no-hinting --desubroutinize --output-file="$1"
