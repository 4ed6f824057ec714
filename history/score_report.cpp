/*
 * Groups the answers into games, writes a line for each, and sums the games into totals by source.
 * Both maps sort by key, so a vector beside each remembers the order of first appearance, and that
 * order decides the output. The answers are not sorted here: games come out in the order their
 * first entries come in.
 */
#include "history/score_report.h"

#include <map>
#include <vector>

namespace {

constexpr std::size_t ShownDigestCharacters = 7 + 12;  // "sha256:" and 12 hex digits

struct Tally {
  std::string source;
  std::int64_t started = 0;
  int asked = 0;
  int right = 0;
  int games = 0;
};

std::string shownSource(const std::string& source) {
  if (source == BuiltInSource) return source;
  return "file " + source.substr(0, ShownDigestCharacters);
}

// Right of asked and the percentage, a half rounded up as the game's own summary does.
std::string rightOfAsked(int right, int asked) {
  // Adding half the divisor before dividing rounds a half up: 1 of 8 gives (200 + 8) / 16 = 13 for
  // 12.5 %. `asked` must not be 0; a tally gets here with at least one answer counted.
  const int percentage = (200 * right + asked) / (2 * asked);
  return std::to_string(right) + " of " + std::to_string(asked) + " right (" +
         std::to_string(percentage) + " %)";
}

}  // namespace

std::string scoreReport(std::span<const AnswerEntry> answers) {
  std::vector<std::string> order;
  std::map<std::string, Tally> games;
  for (const AnswerEntry& entry : answers) {
    // A game with entries from two sources counts as two games here, one for each source.
    const std::string key = entry.game + '\t' + entry.source;
    auto [at, fresh] = games.try_emplace(key);
    if (fresh) {
      order.push_back(key);
      at->second.source = entry.source;
      at->second.started = entry.unixSeconds;
    }
    at->second.asked += 1;
    at->second.right += entry.right ? 1 : 0;
  }
  if (order.empty()) return "No games played yet.\n";
  std::string report;
  std::vector<std::string> sources;
  std::map<std::string, Tally> totals;
  for (const std::string& key : order) {
    const Tally& game = games[key];
    report += utcTimestamp(game.started).substr(0, 10) + "  " + shownSource(game.source) + "  " +
              rightOfAsked(game.right, game.asked) + "\n";
    auto [at, fresh] = totals.try_emplace(game.source);
    if (fresh) sources.push_back(game.source);
    at->second.asked += game.asked;
    at->second.right += game.right;
    at->second.games += 1;
  }
  report += "\n";
  for (const std::string& source : sources) {
    const Tally& total = totals[source];
    report += "Total  " + shownSource(source) + "  " + rightOfAsked(total.right, total.asked) +
              " in " + std::to_string(total.games) + (total.games == 1 ? " game\n" : " games\n");
  }
  return report;
}
