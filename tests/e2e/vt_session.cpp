#include "tests/e2e/vt_session.h"

#include <poll.h>
#include <unistd.h>
#include <vterm_keycodes.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace e2e {
namespace {

// One read of the master; a whole 25x80 screen in colour fits several times.
constexpr std::size_t ReadChunkBytes = 64 * 1024;
// Without a pidfd the end of the program is checked this often.
constexpr std::chrono::milliseconds ExitCheckInterval{10};
// How long the output of a program that has ended may take to come through.
constexpr std::chrono::milliseconds EndDrainTimeout{2000};
// How long a program may leave typed keys untaken before the test fails.
constexpr std::chrono::milliseconds SendTimeout{10000};
// The mark behind which sync() waits: an APC string, which a terminal ignores.
constexpr std::string_view MarkStart = "\x1b_e2e-sync-";
constexpr std::string_view MarkEnd = "\x1b\\";

constexpr std::string_view FaketimeFallbackPaths[] = {
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
};

std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string trimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

long long millisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int pollTimeoutMs(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) {
    return 0;
  }
  // Round up so that a wait never wakes just before its deadline and spins.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

int vtermKeyOf(Key key) {
  switch (key) {
    case Key::Enter:
      return VTERM_KEY_ENTER;
    case Key::KeypadEnter:
      return VTERM_KEY_KP_ENTER;
    case Key::Tab:
      return VTERM_KEY_TAB;
    case Key::Backspace:
      return VTERM_KEY_BACKSPACE;
    case Key::Escape:
      return VTERM_KEY_ESCAPE;
    case Key::Up:
      return VTERM_KEY_UP;
    case Key::Down:
      return VTERM_KEY_DOWN;
    case Key::Left:
      return VTERM_KEY_LEFT;
    case Key::Right:
      return VTERM_KEY_RIGHT;
    case Key::Insert:
      return VTERM_KEY_INS;
    case Key::Delete:
      return VTERM_KEY_DEL;
    case Key::Home:
      return VTERM_KEY_HOME;
    case Key::End:
      return VTERM_KEY_END;
    case Key::PageUp:
      return VTERM_KEY_PAGEUP;
    case Key::PageDown:
      return VTERM_KEY_PAGEDOWN;
    case Key::F1:
      return VTERM_KEY_FUNCTION(1);
    case Key::F2:
      return VTERM_KEY_FUNCTION(2);
    case Key::F3:
      return VTERM_KEY_FUNCTION(3);
    case Key::F4:
      return VTERM_KEY_FUNCTION(4);
    case Key::F5:
      return VTERM_KEY_FUNCTION(5);
    case Key::F6:
      return VTERM_KEY_FUNCTION(6);
    case Key::F7:
      return VTERM_KEY_FUNCTION(7);
    case Key::F8:
      return VTERM_KEY_FUNCTION(8);
    case Key::F9:
      return VTERM_KEY_FUNCTION(9);
    case Key::F10:
      return VTERM_KEY_FUNCTION(10);
    case Key::F11:
      return VTERM_KEY_FUNCTION(11);
    case Key::F12:
      return VTERM_KEY_FUNCTION(12);
    case Key::CtrlC:
      break;
  }
  return VTERM_KEY_NONE;
}

// The history folder of every game this test process starts: its own, under /tmp, so that no
// test keeps answers in the real home's state folder; removed when the process ends.
class TestStateFolder {
 public:
  TestStateFolder() {
    char pattern[] = "/tmp/tv-state-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TestStateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TestStateFolder(const TestStateFolder&) = delete;
  TestStateFolder& operator=(const TestStateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& testStateFolder() {
  static const TestStateFolder folder;
  return folder.path();
}

}  // namespace

Environment defaultEnvironment() {
  return {
      {"XDG_STATE_HOME", testStateFolder()},
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"TZ", "UTC"},
      {"PATH", environmentOr("PATH", "/usr/local/bin:/usr/bin:/bin")},
      {"HOME", environmentOr("HOME", "/tmp")},
  };
}

std::string faketimeLibraryPath() {
  std::vector<std::string> candidates;
#ifdef E2E_FAKETIME_LIBRARY
  candidates.emplace_back(E2E_FAKETIME_LIBRARY);
#endif
  for (std::string_view path : FaketimeFallbackPaths) {
    candidates.emplace_back(path);
  }
  for (const std::string& path : candidates) {
    if (!path.empty() && access(path.c_str(), R_OK) == 0) {
      return path;
    }
  }
  return {};
}

void useFixedTime(Environment& environment, std::string_view when) {
  const std::string library = faketimeLibraryPath();
  if (library.empty()) {
    throw std::runtime_error("libfaketime is not installed (Debian package libfaketime)");
  }
  std::string& preload = environment["LD_PRELOAD"];
  preload = preload.empty() ? library : library + ":" + preload;
  environment["FAKETIME"] = std::string(when);
  // Absolute monotonic sleeps fail under a faked monotonic clock.
  environment["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
}

void useSilentAudio(Environment& environment) { environment["SDL_AUDIODRIVER"] = "dummy"; }

void useAudioFile(Environment& environment, const std::string& path) {
  environment["SDL_AUDIODRIVER"] = "disk";
  environment["SDL_DISKAUDIOFILE"] = path;
}

VtSession::VtSession(const SessionOptions& options)
    : process_(SpawnRequest{options.command, options.environment, options.rows, options.columns,
                            options.initialModes, options.addressSpaceBytes}),
      screen_(options.rows, options.columns),
      lastOutputTime_(process_.startTime()) {
  // The terminal's answers (status reports, key sequences) go to the
  // program as input, like a real terminal's.
  screen_.setReplyHandler([this](std::string_view bytes) { pendingInput_.append(bytes); });
}

VtSession::~VtSession() = default;

// ---- Reading output ----

bool VtSession::readChunk() {
  const int master = process_.master();
  if (master < 0 || outputClosed_) {
    return false;
  }
  std::array<char, ReadChunkBytes> buffer;
  const ssize_t got = read(master, buffer.data(), buffer.size());
  if (got > 0) {
    takeOutput(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    return true;
  }
  if (got == 0 || errno == EIO) {
    outputClosed_ = true;
    return true;
  }
  if (errno == EAGAIN || errno == EINTR) {
    return false;
  }
  throw std::system_error(errno, std::generic_category(), "read from the terminal");
}

void VtSession::readAvailable() {
  while (readChunk()) {
    tryFlushInput();
  }
  tryFlushInput();
}

void VtSession::takeOutput(std::string_view bytes) {
  if (pendingMark_.empty()) {
    takeProgramOutput(bytes);
    return;
  }
  heldBack_.append(bytes);
  const std::size_t found = heldBack_.find(pendingMark_);
  if (found != std::string::npos) {
    const std::string before = heldBack_.substr(0, found);
    const std::string after = heldBack_.substr(found + pendingMark_.size());
    heldBack_.clear();
    pendingMark_.clear();
    markSeen_ = true;
    takeProgramOutput(before);
    takeProgramOutput(after);
    return;
  }
  // Hold back only an end that could be the start of the mark.
  std::size_t keep = std::min(heldBack_.size(), pendingMark_.size() - 1);
  while (keep > 0 && heldBack_.compare(heldBack_.size() - keep, keep, pendingMark_, 0, keep) != 0) {
    --keep;
  }
  takeProgramOutput(std::string_view(heldBack_).substr(0, heldBack_.size() - keep));
  heldBack_.erase(0, heldBack_.size() - keep);
}

void VtSession::takeProgramOutput(std::string_view bytes) {
  if (bytes.empty()) {
    return;
  }
  output_.append(bytes);
  lastOutputTime_ = Clock::now();
  screen_.feed(bytes);
}

void VtSession::waitForActivity(Clock::time_point deadline) {
  std::array<pollfd, 2> fds{};
  nfds_t count = 0;
  const int master = process_.master();
  if (master >= 0 && !outputClosed_) {
    fds[count++] = {master, static_cast<short>(POLLIN | (pendingInput_.empty() ? 0 : POLLOUT)), 0};
  }
  int timeout = pollTimeoutMs(deadline);
  if (!process_.reaped()) {
    if (process_.exitNotifier() >= 0) {
      fds[count++] = {process_.exitNotifier(), POLLIN, 0};
    } else {
      timeout = std::min(timeout, static_cast<int>(ExitCheckInterval.count()));
    }
  }
  if (poll(fds.data(), count, timeout) < 0 && errno != EINTR) {
    throw std::system_error(errno, std::generic_category(), "poll");
  }
}

void VtSession::checkForEnd() {
  if (!ended_ && process_.tryReap()) {
    noticeEnd();
  }
}

void VtSession::noticeEnd() {
  if (ended_) {
    return;
  }
  // Output written just before the end may still be on its way through the
  // terminal; the mark comes after it.
  sync(EndDrainTimeout);
  readAvailable();
  if (!process_.hungUp()) {
    modesAfterExit_ = process_.modes();
  }
  ended_ = true;
}

bool VtSession::sync(Duration timeout) {
  if (process_.hungUp()) {
    return false;
  }
  const Clock::time_point deadline = Clock::now() + timeout;
  readAvailable();
  if (outputClosed_) {
    return true;
  }
  const std::string mark =
      std::string(MarkStart) + std::to_string(++marksWritten_) + std::string(MarkEnd);
  pendingMark_ = mark;
  markSeen_ = false;
  std::size_t sent = 0;
  while (!markSeen_) {
    if (sent < mark.size()) {
      sent += process_.writeAsProgram(std::string_view(mark).substr(sent));
    }
    if (readChunk()) {
      tryFlushInput();
      continue;
    }
    if (markSeen_ || outputClosed_ || Clock::now() >= deadline) {
      break;
    }
    pollfd fd{process_.master(), POLLIN, 0};
    const int timeoutMs = pollTimeoutMs(deadline);
    if (poll(&fd, 1, sent < mark.size() ? std::min(timeoutMs, 1) : timeoutMs) < 0 &&
        errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "poll");
    }
  }
  if (!markSeen_) {
    pendingMark_.clear();
    const std::string held = std::move(heldBack_);
    heldBack_.clear();
    takeProgramOutput(held);
  }
  return markSeen_;
}

// ---- Waiting ----

::testing::AssertionResult VtSession::failure(std::string_view what,
                                              Clock::time_point started) const {
  std::ostringstream message;
  message << what << " (after " << millisecondsSince(started) << " ms)";
  if (ended_) {
    message << "; the program ended with " << process_.status();
  }
  message << "\n" << dump();
  return ::testing::AssertionFailure() << message.str();
}

::testing::AssertionResult VtSession::waitFor(const Predicate& condition, Duration timeout,
                                              std::string_view description) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + timeout;
  for (;;) {
    while (readChunk()) {
      tryFlushInput();
      if (condition(*this)) {
        return ::testing::AssertionSuccess();
      }
    }
    tryFlushInput();
    checkForEnd();
    if (condition(*this)) {
      return ::testing::AssertionSuccess();
    }
    if (ended_) {
      return failure("the program ended before " + std::string(description), started);
    }
    if (Clock::now() >= deadline) {
      return failure("timed out waiting for " + std::string(description), started);
    }
    waitForActivity(deadline);
  }
}

::testing::AssertionResult VtSession::waitForText(std::string_view text, Duration timeout) {
  const std::string wanted(text);
  return waitFor([&](const VtSession& session) { return session.screen().contains(wanted); },
                 timeout, "the text \"" + wanted + "\"");
}

::testing::AssertionResult VtSession::waitForRow(int row, std::string_view text, Duration timeout) {
  const std::string wanted = trimRight(text);
  return waitFor([&](const VtSession& session) { return session.rowTrimmed(row) == wanted; },
                 timeout, "row " + std::to_string(row) + " to read \"" + wanted + "\"");
}

::testing::AssertionResult VtSession::waitForCursor(int row, int column, Duration timeout) {
  return waitFor(
      [&](const VtSession& session) {
        return session.cursor().row == row && session.cursor().column == column;
      },
      timeout, "the cursor at row " + std::to_string(row) + " column " + std::to_string(column));
}

::testing::AssertionResult VtSession::waitForCursorVisible(bool visible, Duration timeout) {
  return waitFor([&](const VtSession& session) { return session.cursor().visible == visible; },
                 timeout, visible ? "the cursor to be shown" : "the cursor to be hidden");
}

::testing::AssertionResult VtSession::waitForQuiet(Duration quiet, Duration timeout) {
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + timeout;
  for (;;) {
    readAvailable();
    checkForEnd();
    const Clock::time_point quietSince = std::max(lastOutputTime_, started);
    if (ended_ || Clock::now() - quietSince >= quiet) {
      return ::testing::AssertionSuccess();
    }
    if (Clock::now() >= deadline) {
      return failure("timed out waiting for the output to pause", started);
    }
    waitForActivity(std::min(deadline, quietSince + quiet));
  }
}

ExitStatus VtSession::waitForExit(Duration timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!ended_) {
    readAvailable();
    checkForEnd();
    if (ended_) {
      break;
    }
    if (Clock::now() >= deadline) {
      process_.killAndReap();
      timedOut_ = true;
      noticeEnd();
      break;
    }
    waitForActivity(deadline);
  }
  return *exitStatus();
}

void VtSession::pumpFor(Duration duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  for (;;) {
    readAvailable();
    checkForEnd();
    if (Clock::now() >= deadline) {
      return;
    }
    waitForActivity(deadline);
  }
}

// ---- Input ----

void VtSession::tryFlushInput() {
  const int master = process_.master();
  while (!pendingInput_.empty() && master >= 0) {
    const ssize_t written = write(master, pendingInput_.data(), pendingInput_.size());
    if (written <= 0) {
      return;
    }
    pendingInput_.erase(0, static_cast<std::size_t>(written));
  }
}

void VtSession::flushInput(Clock::time_point deadline) {
  while (!pendingInput_.empty()) {
    const int master = process_.master();
    if (master < 0) {
      pendingInput_.clear();
      throw std::logic_error("cannot type on a terminal that has hung up");
    }
    const ssize_t written = write(master, pendingInput_.data(), pendingInput_.size());
    if (written > 0) {
      pendingInput_.erase(0, static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "write to the terminal");
    }
    if (Clock::now() >= deadline) {
      pendingInput_.clear();
      throw std::runtime_error("the program takes no more input\n" + dump());
    }
    // The program may be blocked writing; keep reading so it can go on.
    pollfd fd{master, POLLIN | POLLOUT, 0};
    if (poll(&fd, 1, pollTimeoutMs(deadline)) > 0 && (fd.revents & POLLIN) != 0) {
      readChunk();
    }
  }
}

void VtSession::send(std::string_view bytes) {
  pendingInput_.append(bytes);
  flushInput(Clock::now() + SendTimeout);
}

void VtSession::press(Key key) {
  if (key == Key::CtrlC) {
    pressCtrl('c');
    return;
  }
  screen_.pressKey(vtermKeyOf(key), VTERM_MOD_NONE);
  flushInput(Clock::now() + SendTimeout);
}

void VtSession::pressCtrl(char letter) {
  screen_.pressCharacter(static_cast<char32_t>(letter), VTERM_MOD_CTRL);
  flushInput(Clock::now() + SendTimeout);
}

void VtSession::sendSignal(int signal) { process_.sendSignal(signal); }

void VtSession::resize(int rows, int columns) {
  // What was drawn for the old size is read at the old size.
  readAvailable();
  screen_.resize(rows, columns);
  process_.resize(rows, columns);
}

void VtSession::hangUp() {
  readAvailable();
  pendingInput_.clear();
  process_.hangUp();
}

// ---- Facts ----

bool VtSession::running() {
  readAvailable();
  checkForEnd();
  return !ended_;
}

std::optional<ExitStatus> VtSession::exitStatus() const {
  if (!ended_) {
    return std::nullopt;
  }
  ExitStatus status = process_.status();
  status.timedOut = timedOut_;
  return status;
}

std::optional<TtyModes> VtSession::currentModes() const {
  if (process_.hungUp()) {
    return std::nullopt;
  }
  return process_.modes();
}

}  // namespace e2e
