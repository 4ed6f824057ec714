// --contrast from a real interactive shell on a 256-colour terminal: the title's bright white on
// cyan takes the darker background that reaches 4.5:1; NO_COLOR still wins.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/shell_session.h"

namespace e2e {
namespace {

TEST(ContrastGame, TheTitleColoursReachAA) {
  struct Case {
    const char* what;
    std::string prefix;
    int background;  // the palette entry of the title's background; -1: the terminal's own
  };
  const Case cases[] = {
      {"asked for", "", 29},
      {"with NO_COLOR", "NO_COLOR=1 ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtSession shell(interactiveShell());
    ASSERT_TRUE(shell.waitForText("$ "));
    shell.type(c.prefix + TALVERIN_PATH +
               " --contrast --silent --no-history; echo \"game status $?\"\r");
    ASSERT_TRUE(waitForCountPromptIn(shell));
    const Cell cell = shell.cell(24, 1);
    if (c.background < 0) {
      EXPECT_EQ(cell.background.kind, CellColour::Kind::Default) << cell.background;
    } else {
      EXPECT_EQ(cell.background.index, c.background) << cell.background;
      EXPECT_EQ(cell.foreground.index, 231) << cell.foreground;
    }
    pressCtrlCTwice(shell);
    EXPECT_TRUE(shell.waitForText("game status 0"));
  }
}

}  // namespace
}  // namespace e2e
