// The worst alias level of the band-limited square wave against a naive square wave (each sample
// just the sign of the phase), over the periods the quiz plays: every note of its eight tunes, as
// the tune player makes them, and the buzz. Printed in dB below the fundamental, over the audible
// band (20 Hz to 20 kHz) and over the whole band up to half the sample rate.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "audio/square_wave.h"
#include "quiz/tune_strings.h"
#include "signal_analysis.h"
#include "sound/tone_sink.h"
#include "tune/tune_pitch.h"
#include "tune/tune_player.h"

namespace {

constexpr std::size_t Samples = 1 << 16;
constexpr std::size_t SettleSamples = 4096;  // past the fade in
constexpr double AudibleHz = 20000;
constexpr std::uint16_t BuzzPeriod = 5965;

class PeriodCollector : public ToneSink {
 public:
  void enqueue(const ToneEvent& event) override {
    if (event.period > SilencePeriod) periods.insert(event.period);
  }
  void waitUntilDrained() override {}
  std::set<std::uint16_t> periods;
};

std::vector<float> bandLimited(std::uint16_t period, std::uint32_t rate) {
  SquareWave wave(rate);
  wave.setPeriod(period);
  std::vector<float> settle(SettleSamples);
  wave.render(settle.data(), settle.size());
  std::vector<float> out(Samples);
  wave.render(out.data(), out.size());
  return out;
}

std::vector<float> naive(std::uint16_t period, std::uint32_t rate) {
  std::vector<float> out(Samples);
  const std::uint64_t cycle = std::uint64_t{period} * rate;  // in 1/rate reference cycles
  for (std::size_t n = 0; n < Samples; ++n) {
    const std::uint64_t phase = (n + SettleSamples) * ReferenceClockHz % cycle;
    out[n] = (2 * phase < cycle ? 1.0F : -1.0F) * SquareWave::Amplitude;
  }
  return out;
}

struct Worst {
  double db = -400;
  std::uint16_t period = 0;
  void note(double value, std::uint16_t p) {
    if (value > db) {
      db = value;
      period = p;
    }
  }
};

void measure(const char* title, const std::set<std::uint16_t>& periods, std::uint32_t rate,
             bool perPeriod) {
  std::printf("\n%s at %u Hz (%zu periods)\n", title, rate, periods.size());
  if (perPeriod) {
    std::printf("%8s %10s %14s %14s %14s %14s\n", "period", "Hz", "ours <20k", "naive <20k",
                "ours <Nyq", "naive <Nyq");
  }
  Worst ours, oursAll, plain, plainAll;
  for (std::uint16_t period : periods) {
    if (!SquareWave::audible(period, rate)) continue;
    const double hz = double{ReferenceClockHz} / period;
    const std::vector<float> a = bandLimited(period, rate);
    const std::vector<float> b = naive(period, rate);
    const double a20 = worstNonHarmonicDb(a, rate, hz, AudibleHz);
    const double aAll = worstNonHarmonicDb(a, rate, hz, rate / 2.0);
    const double b20 = worstNonHarmonicDb(b, rate, hz, AudibleHz);
    const double bAll = worstNonHarmonicDb(b, rate, hz, rate / 2.0);
    ours.note(a20, period);
    oursAll.note(aAll, period);
    plain.note(b20, period);
    plainAll.note(bAll, period);
    if (perPeriod) {
      std::printf("%8u %10.2f %11.1f dB %11.1f dB %11.1f dB %11.1f dB\n", period, hz, a20, b20,
                  aAll, bAll);
    }
  }
  std::printf("worst alias, 20 Hz - 20 kHz: ours %.1f dB (period %u), naive %.1f dB (period %u)\n",
              ours.db, ours.period, plain.db, plain.period);
  std::printf("worst alias, up to %u Hz:   ours %.1f dB (period %u), naive %.1f dB (period %u)\n",
              rate / 2, oursAll.db, oursAll.period, plainAll.db, plainAll.period);
}

}  // namespace

int main() {
  PeriodCollector quiz;
  TuneState state;  // the program's start values; the opening tune comes first
  playTune(state, quiz, OpeningTuneFirstPart);
  playTune(state, quiz, OpeningTuneSecondPart);
  for (std::string_view tune : RewardTunes) playTune(state, quiz, tune);
  playTune(state, quiz, ClosingTune);
  quiz.periods.insert(BuzzPeriod);
  std::printf("quiz periods: %u (%.0f Hz) to %u (%.0f Hz)\n", *quiz.periods.rbegin(),
              double{ReferenceClockHz} / *quiz.periods.rbegin(), *quiz.periods.begin(),
              double{ReferenceClockHz} / *quiz.periods.begin());

  std::set<std::uint16_t> everyNote = {BuzzPeriod};
  for (std::uint32_t octave = 0; octave <= HighestOctave; ++octave) {
    for (std::uint32_t note = 0; note < SemitonesPerOctave; ++note) {
      everyNote.insert(notePeriod(note, octave));
    }
  }
  for (std::uint32_t rate : {48000U, 44100U}) {
    measure("The quiz's tunes and buzz", quiz.periods, rate, rate == 48000);
    measure("Every note of octaves 0 to 6 and the buzz", everyNote, rate, false);
  }
  return 0;
}
