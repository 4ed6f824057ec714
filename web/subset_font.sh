#!/bin/sh
# Writes the page's font: DejaVu Sans Mono as WOFF2, holding only the characters the game and its
# question files draw (ASCII, the Latin letters with their accents, the PC screen's lines, blocks
# and symbols, Hebrew and its points, the punctuation of typeset text); the rest falls back to
# the system's monospace font.
# Usage: web/subset_font.sh OUT.woff2
set -eu
ranges="U+0020-007E,U+00A0-024F,U+02B0-02FF,U+0300-036F,U+0370-03FF,U+0590-05FF,U+1E00-1EFF"
ranges="$ranges,U+2000-206F,U+20A0-20BF,U+2100-215F,U+2190-21FF,U+2200-22FF,U+2300-23FF"
ranges="$ranges,U+2500-25FF,U+2600-26FF,U+FB1D-FB4F,U+FFFD"
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf --unicodes="$ranges" \
    --flavor=woff2 --layout-features='*' --no-hinting --desubroutinize --output-file="$1"
