#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/history_store.h"

// The history in the browser's own storage (localStorage, through web/page_imports.js): the same
// lines as the terminal game's file, each added whole. A storage that is off or full never stops
// the game: the failure is only reported.
class PageHistoryStore final : public HistoryStore {
 public:
  bool append(std::string_view line) override;
  std::optional<std::string> load() override;
  std::string problem() const override { return problem_; }
  std::string name() const override { return "the browser's storage"; }

 private:
  std::string problem_;
};
