// Reading question files: the time to read 100,000 questions of each format (one iteration is
// one file of 100,000), and the memory the questions then take, as counters: bytes in all and
// bytes per question, beside the file's own size; and the time to load the CSV file from disk
// (the page cache) into the memory the game keeps it in, which comes fresh from the system each
// time, as it does in a game that starts. Run ./tests/bench/question_file_bench.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "questions/file_loader.h"
#include "questions/question_file.h"

namespace {

constexpr int FileQuestions = 100000;

// Questions like a teacher's: a sentence, a word or two as the answer, a chapter and verse.
std::string csvFile() {
  std::string text = "question,answer,reference\n";
  for (int i = 0; i < FileQuestions; ++i) {
    text += "In which chapter of the book does the gleaner meet the kinsman number " +
            std::to_string(i) + "?,Boaz" + std::to_string(i) +
            ",Ruth 2:" + std::to_string(i % 23 + 1) + ",boaz\n";
  }
  return text;
}

std::string giftFile() {
  std::string text = "// generated\n$CATEGORY: Ruth\n\n";
  for (int i = 0; i < FileQuestions; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 3) {
      case 0:
        text += "::Q" + n + ":: In whose field did the gleaner glean, number " + n + "? {=Boaz" +
                n + " =boaz ####Ruth 2:3}\n\n";
        break;
      case 1:
        text += "::Q" + n + ":: How many measures of barley, number " + n +
                "? {#6:1 ####Ruth 3:15}\n\n";
        break;
      default:
        text +=
            "::Q" + n + ":: The gleaner was a Moabitess, number " + n + ". {T ####Ruth 1:22}\n\n";
        break;
    }
  }
  return text;
}

// The file's own bytes count too: the list keeps them, its texts views of them.
std::size_t bytesTaken(const QuestionList& list) {
  return list.fileBytes.size() + list.texts.capacity() +
         list.answers.capacity() * sizeof(ListedAnswer) +
         list.ranges.capacity() * sizeof(NumberRange) +
         list.questions.capacity() * sizeof(ListedQuestion);
}

void readFile(benchmark::State& state, QuestionFormat format, const std::string& text) {
  std::size_t bytes = 0;
  // As the game reads a loaded file: its encoding found first (UTF-8 here, so not copied), and
  // the text outliving the reading, which keeps views of it.
  const auto owner = std::make_shared<int>(0);
  for (auto _ : state) {
    const QuestionFileReading reading = readQuestionBytes(format, text, owner);
    if (reading.list.questions.size() != FileQuestions || !reading.errors.empty()) {
      state.SkipWithError("the generated file did not read as 100,000 questions");
      return;
    }
    bytes = bytesTaken(reading.list);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1024 * 1024);
  state.counters["memory_MB"] = static_cast<double>(bytes) / (1024 * 1024);
  state.counters["bytes_per_question"] = static_cast<double>(bytes) / FileQuestions;
}

void ReadCsv100k(benchmark::State& state) {
  static const std::string text = csvFile();
  readFile(state, QuestionFormat::Csv, text);
}

void ReadGift100k(benchmark::State& state) {
  static const std::string text = giftFile();
  readFile(state, QuestionFormat::Gift, text);
}

// The generated CSV file on disk, removed when the benchmark ends.
class CsvOnDisk {
 public:
  CsvOnDisk() {
    const char* const folder = std::getenv("TMPDIR");
    path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
            "/talverin-bench-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) return;
    const std::string text = csvFile();
    written_ = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
  }
  ~CsvOnDisk() { std::remove(path_.c_str()); }
  CsvOnDisk(const CsvOnDisk&) = delete;
  CsvOnDisk& operator=(const CsvOnDisk&) = delete;
  const std::string& path() const { return path_; }
  bool written() const { return written_; }

 private:
  std::string path_;
  bool written_ = false;
};

void LoadCsv100k(benchmark::State& state) {
  const CsvOnDisk file;
  if (!file.written()) {
    state.SkipWithError("the CSV file could not be written");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const LoadedFile loaded = loadFile(file.path(), LargestQuestionFileBytes);
    if (!loaded.error.empty()) {
      state.SkipWithError(loaded.error.c_str());
      return;
    }
    bytes = loaded.bytes.size();
    benchmark::DoNotOptimize(loaded.bytes.data());
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / (1024 * 1024);
}

BENCHMARK(LoadCsv100k)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadCsv100k)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadGift100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
