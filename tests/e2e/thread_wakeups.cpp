#include "tests/e2e/thread_wakeups.h"

#include <dirent.h>

#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

namespace e2e {

namespace {

// Calls `read(taskFolder, threadId)` for every thread of `pid` alive now.
template <typename Read>
void forEachThread(pid_t pid, Read read) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(tasks.c_str()), &closedir);
  if (!dir) return;
  while (const dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    read(tasks + "/" + entry->d_name, std::string(entry->d_name));
  }
}

}  // namespace

ThreadSwitches switchesByThread(pid_t pid) {
  ThreadSwitches found;
  forEachThread(pid, [&](const std::string& task, const std::string& id) {
    std::ifstream status(task + "/status");
    std::string line;
    std::string name;
    long long switches = 0;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        switches += std::stoll(line.substr(line.find(':') + 1));
      }
    }
    found[id + " " + name] = switches;
  });
  return found;
}

ThreadSwitches cpuNsByThread(pid_t pid) {
  ThreadSwitches found;
  forEachThread(pid, [&](const std::string& task, const std::string& id) {
    std::ifstream comm(task + "/comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream schedstat(task + "/schedstat");
    long long ns = 0;
    if (schedstat >> ns) found[id + " " + name] = ns;
  });
  return found;
}

std::string threadCostsBetween(const ThreadSwitches& cpuBefore, const ThreadSwitches& cpuAfter,
                               const ThreadSwitches& switchesBefore,
                               const ThreadSwitches& switchesAfter, double seconds) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(2);
  for (const auto& [thread, ns] : cpuAfter) {
    const auto was = cpuBefore.find(thread);
    const long long cpu = ns - (was == cpuBefore.end() ? 0 : was->second);
    const auto switchesNow = switchesAfter.find(thread);
    const auto switchesWas = switchesBefore.find(thread);
    const long long woke = (switchesNow == switchesAfter.end() ? 0 : switchesNow->second) -
                           (switchesWas == switchesBefore.end() ? 0 : switchesWas->second);
    if (cpu <= 0 && woke <= 0) continue;
    const double ms = static_cast<double>(cpu) / 1e6;
    text << " " << thread << ": " << ms << " ms CPU (" << 100.0 * ms / (seconds * 1000.0)
         << " % of one core), " << static_cast<double>(woke) / seconds << " wakeups/s, "
         << (woke > 0 ? ms * 1000.0 / static_cast<double>(woke) : 0.0) << " us each;";
  }
  return text.str();
}

Wakeups wakeupsBetween(const ThreadSwitches& before, const ThreadSwitches& after) {
  Wakeups woke;
  for (const auto& [thread, switches] : after) {
    const auto was = before.find(thread);
    const long long count = switches - (was == before.end() ? 0 : was->second);
    woke.total += count;
    if (count > 0) woke.byThread += " " + thread + ": " + std::to_string(count) + ";";
  }
  return woke;
}

}  // namespace e2e
