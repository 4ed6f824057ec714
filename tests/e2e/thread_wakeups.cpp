#include "tests/e2e/thread_wakeups.h"

#include <dirent.h>

#include <fstream>
#include <memory>

namespace e2e {

ThreadSwitches switchesByThread(pid_t pid) {
  ThreadSwitches found;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(tasks.c_str()), &closedir);
  if (!dir) return found;
  while (const dirent* entry = readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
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
    found[std::string(entry->d_name) + " " + name] = switches;
  }
  return found;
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
