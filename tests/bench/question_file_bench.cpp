// Reading question files: the time to read 100,000 questions of each format (one iteration is
// one file of 100,000), and the memory the questions then take, as counters: bytes in all and
// bytes per question, beside the file's own size. Run ./tests/bench/question_file_bench.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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
  // As the game reads a loaded file: the text outlives the reading, which keeps views of it.
  const auto owner = std::make_shared<int>(0);
  for (auto _ : state) {
    const QuestionFileReading reading = readQuestionText(format, text, owner);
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

BENCHMARK(ReadCsv100k)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadGift100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
