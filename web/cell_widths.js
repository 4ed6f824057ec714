// The emulator's widths, the game's own: a Unicode provider for the page's terminal that draws
// each character in the cells the game's screen gives it (libutf8proc's widths, from the game's
// module) rather than in those of the emulator's built-in Unicode 6 table, which takes most emoji
// for one cell and knows no letter added since. The tests load this file as it is.
// eslint-disable-next-line no-unused-vars
function talverinWidthProvider(cellWidth) {
  // What the game never prints (it shows a question mark instead) is given one cell.
  const wcwidth = (codePoint) => {
    const cells = cellWidth(codePoint);
    return cells < 0 ? 1 : cells;
  };
  return {
    version: 'talverin',
    wcwidth,
    // As the emulator's own provider packs it: the width in bits 1 and 2, and bit 0 when the
    // character joins the one before it, as a mark does with a letter.
    charProperties(codePoint, preceding) {
      let width = wcwidth(codePoint);
      let joins = width === 0 && preceding !== 0;
      if (joins) {
        const before = (preceding >> 1) & 3;
        if (before === 0) joins = false;
        else if (before > width) width = before;
      }
      return ((width & 3) << 1) | (joins ? 1 : 0);
    },
  };
}
