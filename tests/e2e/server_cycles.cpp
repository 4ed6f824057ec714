#include "tests/e2e/server_cycles.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/e2e/pty_process.h"
#include "tests/e2e/scratch_folder.h"

namespace e2e {
namespace {

// The profiler logs its first cycle as soon as it has attached to a running graph.
constexpr std::chrono::milliseconds FirstCycleTimeout{10000};
constexpr std::chrono::milliseconds PollInterval{10};
// The columns before the first follower's, and each follower's.
constexpr std::size_t DriverColumns = 4;
constexpr std::size_t FollowerColumns = 8;
// Within a follower's: its id, and its activation status.
constexpr std::size_t StatusColumn = 6;
constexpr long FinishedStatus = 3;
// The driver's estimated period, in microseconds: the cycle's length.
constexpr std::size_t EstimatedPeriodColumn = 3;

// A line's tab-separated columns (the profiler pads its lines with blank ones).
std::vector<std::string> columnsOf(const std::string& line) {
  std::vector<std::string> columns;
  std::istringstream fields(line);
  for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
  return columns;
}

// The number a column begins with, if it begins with one.
std::optional<long> numberIn(std::string_view column) {
  long value = 0;
  if (std::from_chars(column.data(), column.data() + column.size(), value).ec != std::errc{}) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<int> profiledFollower(std::string_view profilerOutput, std::string_view node) {
  const std::string tail = " (\"" + std::string(node) + "\")";
  std::istringstream lines{std::string(profilerOutput)};
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view Lead = "logging follower ";
    if (line.rfind(Lead, 0) != 0 || line.size() < tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
      continue;
    }
    if (const auto id = numberIn(line.substr(Lead.size()))) return static_cast<int>(*id);
  }
  return std::nullopt;
}

RecorderLapses lapsesOf(std::string_view profileLog, int follower) {
  RecorderLapses lapses;
  long periodUs = 0;
  std::istringstream lines{std::string(profileLog)};
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> columns = columnsOf(line);
    if (columns.size() > EstimatedPeriodColumn) {
      periodUs = std::max(periodUs, numberIn(columns[EstimatedPeriodColumn]).value_or(0));
    }
    for (std::size_t at = DriverColumns; at + StatusColumn < columns.size();
         at += FollowerColumns) {
      if (numberIn(columns[at]) != follower) continue;
      const std::optional<long> status = numberIn(columns[at + StatusColumn]);
      if (status && *status != FinishedStatus) ++lapses.cycles;
      break;
    }
  }
  lapses.cycleSamples =
      static_cast<std::size_t>(std::lround(static_cast<double>(periodUs) * CaptureRateHz / 1e6));
  return lapses;
}

bool explainedByLapses(const NoteFinding& note, const NoteLimits& limits, RecorderLapses& left) {
  if (note.holes == 0 || note.holes > left.cycles) return false;
  // A hole may run a sample past the cycle where the wave crosses zero beside it.
  if (note.longestHoleSamples > left.cycleSamples + 1) return false;
  NoteFinding whole = note;
  whole.holes = 0;
  whole.placed = note.placed || !note.onsetErrorSamples;
  if (!notePasses(whole, limits)) return false;
  left.cycles -= note.holes;
  return true;
}

ServerCycles::ServerCycles(const AudioServer& server) : folder_(server.directory() + "/cycles") {
  std::filesystem::create_directories(folder_);
  // The profiler writes its plotting scripts where it runs: into the folder, not the test's.
  profiler_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"sh", "-c", "cd \"$1\" && exec pw-profiler -o cycles.log", "sh",
                               folder_},
      server.toolEnvironment(), folder_ + "/profiler.out");
  const auto deadline = Clock::now() + FirstCycleTimeout;
  while (fileText(folder_ + "/cycles.log").empty()) {
    if (Clock::now() >= deadline || !profiler_->running()) {
      profiler_.reset();
      throw std::runtime_error("pw-profiler logged no cycle of the server; it said:\n" +
                               fileText(folder_ + "/profiler.out"));
    }
    std::this_thread::sleep_for(PollInterval);
  }
}

void ServerCycles::stop() {
  if (profiler_) profiler_->stop();
}

RecorderLapses ServerCycles::lapses(std::string_view node) const {
  const std::optional<int> follower = profiledFollower(fileText(folder_ + "/profiler.out"), node);
  if (!follower) return {};
  return lapsesOf(fileText(folder_ + "/cycles.log"), *follower);
}

}  // namespace e2e
