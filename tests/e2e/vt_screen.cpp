#include "tests/e2e/vt_screen.h"

#include <vterm.h>

#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// libvterm marks the second cell of a double-width character with this.
constexpr std::uint32_t WideContinuation = 0xffffffffU;

void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

CellColour toCellColour(const VTermColor& colour, bool isForeground) {
  const bool isDefault =
      isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
  if (isDefault) {
    return defaultColour();
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return paletteColour(colour.indexed.idx);
  }
  return rgbColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

}  // namespace

struct VtScreen::State {
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  std::function<void(std::string_view)> replyHandler;
  bool cursorVisible = true;
  bool altScreen = false;
  int bells = 0;
  bool oneScreen = false;  // the switch to the alternate screen is ignored, cursor and all
  std::string held;        // the start of a switch that the next bytes may complete

  VTermScreenCell rawCell(int row, int column) const {
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount()) {
      throw std::out_of_range("cell " + std::to_string(row) + "," + std::to_string(column) +
                              " is off the screen");
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  int rowCount() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(terminal, &rows, &columns);
    return rows;
  }
  int columnCount() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(terminal, &rows, &columns);
    return columns;
  }

  static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<State*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      self->cursorVisible = value->boolean != 0;
    } else if (prop == VTERM_PROP_ALTSCREEN) {
      self->altScreen = value->boolean != 0;
    }
    return 1;
  }
  static int onBell(void* user) {
    ++static_cast<State*>(user)->bells;
    return 1;
  }
  static void onOutput(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<State*>(user);
    if (self->replyHandler) {
      self->replyHandler(std::string_view(bytes, length));
    }
  }
};

VtScreen::VtScreen(int rows, int columns, bool alternateScreen)
    : state_(std::make_unique<State>()) {
  state_->terminal = vterm_new(rows, columns);
  if (state_->terminal == nullptr) {
    throw std::runtime_error("libvterm could not make a terminal");
  }
  vterm_set_utf8(state_->terminal, 1);
  vterm_output_set_callback(state_->terminal, &State::onOutput, state_.get());
  state_->screen = vterm_obtain_screen(state_->terminal);
  state_->callbacks.settermprop = &State::onTermProp;
  state_->callbacks.bell = &State::onBell;
  vterm_screen_set_callbacks(state_->screen, &state_->callbacks, state_.get());
  vterm_screen_enable_altscreen(state_->screen, alternateScreen ? 1 : 0);
  state_->oneScreen = !alternateScreen;
  vterm_screen_reset(state_->screen, 1);
}

VtScreen::~VtScreen() { vterm_free(state_->terminal); }

void VtScreen::feed(std::string_view bytes) {
  // libvterm without an alternate screen still saves and restores the cursor on the switch;
  // GNU screen with altscreen off ignores the switch whole: so it is taken out here.
  std::string kept;
  if (state_->oneScreen) {
    kept = state_->held + std::string(bytes);
    state_->held.clear();
    for (const std::string_view sequence : {"\x1b[?1049h", "\x1b[?1049l"}) {
      for (std::size_t at = kept.find(sequence); at != std::string::npos;
           at = kept.find(sequence)) {
        kept.erase(at, sequence.size());
      }
    }
    const std::size_t escape = kept.rfind('\x1b');
    if (escape != std::string::npos && kept.size() - escape < 8 &&
        std::string_view("\x1b[?1049").starts_with(std::string_view(kept).substr(escape))) {
      state_->held = kept.substr(escape);
      kept.erase(escape);
    }
    bytes = kept;
  }
  if (!bytes.empty()) {
    vterm_input_write(state_->terminal, bytes.data(), bytes.size());
  }
}

void VtScreen::setReplyHandler(std::function<void(std::string_view)> handler) {
  state_->replyHandler = std::move(handler);
}

void VtScreen::pressKey(int vtermKey, int vtermModifiers) {
  vterm_keyboard_key(state_->terminal, static_cast<VTermKey>(vtermKey),
                     static_cast<VTermModifier>(vtermModifiers));
}

void VtScreen::pressCharacter(char32_t character, int vtermModifiers) {
  vterm_keyboard_unichar(state_->terminal, static_cast<std::uint32_t>(character),
                         static_cast<VTermModifier>(vtermModifiers));
}

void VtScreen::resize(int rows, int columns) { vterm_set_size(state_->terminal, rows, columns); }

int VtScreen::rows() const { return state_->rowCount(); }

int VtScreen::columns() const { return state_->columnCount(); }

std::string VtScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns(); ++column) {
    if (state_->rawCell(row, column).chars[0] == WideContinuation) {
      continue;
    }
    text += cell(row, column).text;
  }
  return text;
}

std::string VtScreen::rowTextTrimmed(int row) const {
  std::string text = rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Cell VtScreen::cell(int row, int column) const {
  const VTermScreenCell raw = state_->rawCell(row, column);
  Cell result;
  if (raw.chars[0] != 0 && raw.chars[0] != WideContinuation) {
    result.text.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
      appendUtf8(result.text, raw.chars[i]);
    }
  }
  result.foreground = toCellColour(raw.fg, true);
  result.background = toCellColour(raw.bg, false);
  result.bold = raw.attrs.bold != 0;
  result.blink = raw.attrs.blink != 0;
  result.reverse = raw.attrs.reverse != 0;
  result.underline = raw.attrs.underline != 0;
  result.italic = raw.attrs.italic != 0;
  return result;
}

CursorState VtScreen::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(state_->terminal), &position);
  return {position.row + 1, position.col + 1, state_->cursorVisible};
}

bool VtScreen::altScreenActive() const { return state_->altScreen; }

int VtScreen::bellCount() const { return state_->bells; }

bool VtScreen::contains(std::string_view text) const {
  for (int row = 1; row <= rows(); ++row) {
    if (rowText(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string VtScreen::dump() const {
  std::ostringstream out;
  const CursorState where = cursor();
  out << "screen " << rows() << "x" << columns() << ", cursor at row " << where.row << " column "
      << where.column << (where.visible ? " (shown)" : " (hidden)") << ", alternate screen "
      << (altScreenActive() ? "on" : "off") << "\n";
  for (int row = 1; row <= rows(); ++row) {
    out << (row < 10 ? " " : "") << row << "|" << rowText(row) << "|\n";
  }
  return out.str();
}

}  // namespace e2e
