#include "console/terminfo_description.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "console/posix_locale_codeset.h"
#include "console/xterm_controls.h"

// Last: it defines macros named like ordinary words (lines, columns, ...).
#include <term.h>

namespace {

// What most terminal emulators follow, for a TERM the database does not know.
constexpr char FallbackTerminalName[] = "xterm";
constexpr int FallbackColours = 8;  // a colour terminal that does not say how many
constexpr int PaletteColours = 256;
constexpr int SixteenColours = 16;
constexpr int EightColours = 8;

std::string* tputsTarget = nullptr;  // where tputs puts its bytes, while one expand() runs

extern "C" int appendToTarget(int byte) {
  tputsTarget->push_back(static_cast<char>(byte));
  return byte;
}

// A capability's bytes as the terminal wants them (padding included).
std::string expand(const char* capability) {
  std::string bytes;
  if (capability == nullptr) return bytes;
  tputsTarget = &bytes;
  tputs(capability, 1, appendToTarget);
  tputsTarget = nullptr;
  return bytes;
}

const char* capabilityText(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

// Key capabilities are matched against input as they are: no padding.
std::string keySequence(const char* name) {
  const char* value = capabilityText(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool flag(const char* name) { return tigetflag(name) > 0; }

std::function<std::string(int)> withOne(const char* name, int (*convert)(int)) {
  const char* capability = capabilityText(name);
  if (capability == nullptr) return {};
  return [capability, convert](int value) { return expand(tiparm(capability, convert(value))); };
}

std::function<std::string(int, int)> withTwo(const char* name) {
  const char* capability = capabilityText(name);
  if (capability == nullptr) return {};
  return [capability](int first, int second) { return expand(tiparm(capability, first, second)); };
}

int same(int value) { return value; }
// setf/setb number colours the PC way; the painter uses the ANSI order.
int pcOrder(int ansi) { return ansiColour(ansi); }

ColourDepth depthFor(int colours) {
  if (colours >= PaletteColours) return ColourDepth::Palette;
  if (colours >= SixteenColours) return ColourDepth::Sixteen;
  if (colours >= EightColours) return ColourDepth::Eight;
  return ColourDepth::None;
}

// A user who sets NO_COLOR (to anything) wants programs to keep to the
// terminal's own colours; the verdicts say in words what their colours say.
// Bright and blinking text still show as bold and blink.
bool coloursDeclined() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::string describedString(const char* name) { return expand(capabilityText(name)); }

TerminalControls loadTerminalControls() {
  int status = 0;
  bool described = setupterm(nullptr, STDOUT_FILENO, &status) == 0;
  if (!described) described = setupterm(FallbackTerminalName, STDOUT_FILENO, &status) == 0;
  TerminalControls controls;
  controls.unicode = userLocaleTakesUtf8();
  controls.moveCursor = withTwo("cup");
  if (!described || !controls.moveCursor) {
    // No usable description: plain ANSI, which nearly every terminal reads.
    TerminalControls plain = plainAnsiControls();
    plain.unicode = controls.unicode;
    return plain;
  }
  controls.foreground = withOne("setaf", same);
  controls.background = withOne("setab", same);
  if (!controls.foreground || !controls.background) {
    controls.foreground = withOne("setf", pcOrder);
    controls.background = withOne("setb", pcOrder);
  }
  const int colours = tigetnum("colors");
  controls.depth = controls.foreground && controls.background && !coloursDeclined()
                       ? depthFor(colours > 0 ? colours : FallbackColours)
                       : ColourDepth::None;
  controls.eraseCharacters = withOne("ech", same);
  controls.setScrollRegion = withTwo("csr");
  controls.resetAttributes = describedString("sgr0");
  controls.bold = describedString("bold");
  controls.blink = describedString("blink");
  controls.clearScreen = describedString("clear");
  controls.scrollForward = describedString("ind");
  controls.cursorLeft = describedString("cub1");
  controls.carriageReturn = describedString("cr");
  controls.insertCharacter = describedString("ich1");
  controls.enterInsertMode = describedString("smir");
  controls.exitInsertMode = describedString("rmir");
  controls.autoMarginsOff = describedString("rmam");
  controls.autoMarginsOn = describedString("smam");
  controls.showCursor = describedString("cnorm");
  controls.hideCursor = describedString("civis");
  controls.autoMargins = flag("am");
  controls.wrapPending = flag("xenl");
  controls.erasesInBackground = flag("bce");
  return controls;
}

KeySequences describedKeys() {
  return {keySequence("kent"), keySequence("kbs"), keySequence("kcub1")};
}

std::optional<std::pair<int, int>> describedSize() {
  const int height = tigetnum("lines");
  const int width = tigetnum("cols");
  if (height > 0 && width > 0) return std::pair{height, width};
  return std::nullopt;
}
