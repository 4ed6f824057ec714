#pragma once

#include <string>

#include "history/history_store.h"

// The history as the file "history" in the state folder. The folder, and the ones above it that
// are missing, are made with mode 0700 (the player's answers are the player's own); each line
// goes in one write() to a file opened with O_APPEND, so that lines of two games at once never
// mix. Nothing here ever stops a game: a failure is only reported.
class PosixHistoryStore final : public HistoryStore {
 public:
  explicit PosixHistoryStore(std::string folder);
  ~PosixHistoryStore() override;
  PosixHistoryStore(const PosixHistoryStore&) = delete;
  PosixHistoryStore& operator=(const PosixHistoryStore&) = delete;

  bool append(std::string_view line) override;
  std::optional<std::string> load() override;
  std::string problem() const override { return problem_; }
  std::string name() const override { return path_; }

 private:
  bool open();

  std::string folder_;
  std::string path_;
  int descriptor_ = -1;
  std::string problem_;
};
