#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "tests/audio/signal_analysis.h"
#include "tests/e2e/game_passages.h"
#include "tests/e2e/game_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr double RateHz = 48000;  // what the game asks of the disk driver
constexpr double SecondsPerTick = 2048.0 / 1193182.0;

double ticksToSamples(std::uint64_t ticks) {
  return static_cast<double>(ticks) * SecondsPerTick * RateHz;
}

std::vector<float> readStream(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

std::size_t fileSamples(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) / sizeof(float)
                                        : 0;
}

double frequencyBetween(const std::vector<float>& s, double from, double to) {
  return frequencyFromSignChanges(
      signChanges(s, static_cast<std::size_t>(from), static_cast<std::size_t>(to)), RateHz);
}

std::uint64_t ticksOf(const std::vector<ToneEvent>& events, std::size_t count) {
  return std::accumulate(
      events.begin(), events.begin() + static_cast<std::ptrdiff_t>(count), std::uint64_t{0},
      [](std::uint64_t sum, const ToneEvent& e) { return sum + e.soundTicks + e.gapTicks; });
}

// The real binary with SDL's disk driver as its sound card: the captured
// stream holds the opening tune, the buzz of a wrong answer right behind it
// and the closing tune, and the program ends only once all of it is written.
TEST(GameSound, CapturedStreamHoldsOpeningBuzzAndClosing) {
  char pattern[] = "/tmp/talverin-sound-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = pattern;
  SessionOptions options = gameOptions();
  useAudioFile(options.environment, path);

  const GameTunes tunes = gameTunes();
  const std::vector<ToneEvent>& opening = tunes.opening;
  const std::vector<ToneEvent>& closing = tunes.closing;

  std::size_t samplesAtPrompt = 0;
  {
    VtSession game(options);
    ASSERT_TRUE(game.waitForText("How many do you want to be asked? "));
    samplesAtPrompt = fileSamples(path);
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type("1\r");
    ASSERT_TRUE(game.waitForText("Question # 1"));
    ASSERT_TRUE(game.waitForCursorVisible());
    game.type("certainly wrong\r");
    ASSERT_TRUE(game.waitForText("Would you like to play again (y/n)? "));
    game.type("n\r");
    ASSERT_EQ(game.waitForExit(60s), exitedWith(0));
  }
  const std::vector<float> stream = readStream(path);
  unlink(path.c_str());

  std::size_t onset = 0;
  while (onset < stream.size() && stream[onset] == 0.0f) ++onset;
  ASSERT_LT(onset, stream.size()) << "no sound captured";
  const double t0 = static_cast<double>(onset);

  // The first notes: four D (period 2008, 594.2 Hz), then A (period 1355).
  const double margin = 200;  // samples kept clear of note boundaries
  std::uint64_t ticks = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const ToneEvent& e = opening[i];
    const double from = t0 + ticksToSamples(ticks) + margin;
    const double to = t0 + ticksToSamples(ticks + e.soundTicks) - margin;
    EXPECT_NEAR(frequencyBetween(stream, from, to), 1193182.0 / e.period,
                1193182.0 / e.period * 5e-4)
        << "note " << i + 1;
    ticks += e.soundTicks + e.gapTicks;
  }

  // The count prompt came once the 16th note had ended; the buffer being
  // rendered then reaches the file a little later.
  const double promptAt = t0 + ticksToSamples(ticksOf(opening, 16));
  EXPECT_GE(static_cast<double>(samplesAtPrompt), promptAt - 4 * 256);
  EXPECT_LE(static_cast<double>(samplesAtPrompt), promptAt + 0.1 * RateHz);

  // The buzz starts where the opening ends and lasts 640 ticks.
  const double buzzFrom = t0 + ticksToSamples(ticksOf(opening, opening.size()));
  const double buzzTo = buzzFrom + ticksToSamples(640);
  EXPECT_NEAR(buzzTo - buzzFrom, 1.0985 * RateHz, 0.001 * RateHz);
  EXPECT_EQ(stream[static_cast<std::size_t>(buzzFrom - margin)], 0.0f) << "the opening's last gap";
  EXPECT_NEAR(frequencyBetween(stream, buzzFrom + margin, buzzTo - margin), 200.03, 0.05);
  EXPECT_NEAR(frequencyBetween(stream, buzzTo + margin,
                               buzzTo + ticksToSamples(closing[0].soundTicks) - margin),
              1193182.0 / closing[0].period, 0.25);

  // The closing tune is there to its last note.
  const double lastSoundEnd =
      buzzTo + ticksToSamples(ticksOf(closing, closing.size()) - closing.back().gapTicks);
  ASSERT_GT(static_cast<double>(stream.size()), lastSoundEnd);
  EXPECT_NE(stream[static_cast<std::size_t>(lastSoundEnd - margin)], 0.0f);
  std::size_t lastSound = stream.size() - 1;
  while (lastSound > 0 && stream[lastSound] == 0.0f) --lastSound;
  EXPECT_NEAR(static_cast<double>(lastSound), lastSoundEnd, 100) << "sound after the closing tune";
}

}  // namespace
}  // namespace e2e
