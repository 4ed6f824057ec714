#include "audio/square_wave.h"

#include <cmath>
#include <vector>

#include "sound/tone_event.h"

namespace {

constexpr std::size_t HalfWidth = SquareWave::LatencySamples;  // step reaches this far each side
constexpr std::size_t Width = 2 * HalfWidth;
// Table entries per sample: linear interpolation between them stays some 100 dB below the step.
constexpr std::size_t PhasesPerSample = 128;
constexpr std::size_t TableSize = Width * PhasesPerSample + 1;
// The step's cut-off as a fraction of the sample rate: the square keeps its harmonics up to
// about 20 kHz at 44.1 and 48 kHz.
constexpr double CutoffPerSample = 0.45;
// Kaiser window shape: with 32 taps it leaves aliases that fold below 20 kHz beyond 90 dB down.
constexpr double KaiserBeta = 9.0;
// One sample in phase units: the phase advances by 2 * 1193182 per sample, and half a cycle of
// period p lasts p * rate units.
constexpr std::uint64_t UnitsPerSample = 2 * std::uint64_t{ReferenceClockHz};
constexpr std::uint64_t MicrosecondsPerSecond = 1000000;
constexpr double Pi = 3.14159265358979323846;

double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The windowed sinc at `x` samples from the edge.
double kernel(double x) {
  const double halfWidth = static_cast<double>(HalfWidth);
  const double ratio = x / halfWidth;
  if (ratio <= -1.0 || ratio >= 1.0) return 0.0;
  const double window =
      besselI0(KaiserBeta * std::sqrt(1.0 - ratio * ratio)) / besselI0(KaiserBeta);
  const double arg = 2.0 * CutoffPerSample * x;
  const double sinc = arg == 0.0 ? 1.0 : std::sin(Pi * arg) / (Pi * arg);
  return 2.0 * CutoffPerSample * sinc * window;
}

// The band-limited unit step, from 0 at HalfWidth samples before the edge to 1 at HalfWidth
// after, at PhasesPerSample points per sample: the running integral of the kernel, normalised.
std::vector<float> makeStepTable() {
  constexpr std::size_t SubSteps = 16;  // trapezoid rule between table points
  const double dx = 1.0 / static_cast<double>(PhasesPerSample * SubSteps);
  std::vector<double> integral(TableSize, 0.0);
  double sum = 0.0;
  double x = -static_cast<double>(HalfWidth);
  double previous = kernel(x);
  for (std::size_t j = 1; j < TableSize; ++j) {
    for (std::size_t s = 0; s < SubSteps; ++s) {
      x += dx;
      const double value = kernel(x);
      sum += 0.5 * (previous + value) * dx;
      previous = value;
    }
    integral[j] = sum;
  }
  std::vector<float> table(TableSize);
  for (std::size_t j = 0; j < TableSize; ++j) table[j] = static_cast<float>(integral[j] / sum);
  return table;
}

const std::vector<float>& stepTable() {
  static const std::vector<float> table = makeStepTable();
  return table;
}

float smoothStep(float x) { return x * x * (3.0F - 2.0F * x); }

}  // namespace

SquareWave::SquareWave(std::uint32_t sampleRateHz)
    : rate_(sampleRateHz),
      fadeSamples_(static_cast<std::uint32_t>(std::uint64_t{sampleRateHz} * FadeMicroseconds /
                                              MicrosecondsPerSecond)),
      silentRun_(static_cast<std::uint32_t>(RingSize)),
      time_(HalfWidth) {
  if (fadeSamples_ == 0) fadeSamples_ = 1;
}

void SquareWave::prepare() { stepTable(); }

bool SquareWave::audible(std::uint16_t period, std::uint32_t sampleRateHz) {
  const std::uint64_t p = period;
  return p > SilencePeriod && ReferenceClockHz < HighestAudibleHz * p &&
         20 * std::uint64_t{ReferenceClockHz} < 9 * p * sampleRateHz;  // below 0.45 of the rate
}

void SquareWave::setPeriod(std::uint16_t period) {
  if (!audible(period, static_cast<std::uint32_t>(rate_))) {
    sounding_ = false;  // fade out at the pitch in force
    return;
  }
  sounding_ = true;
  if (oscPeriod_ == 0) {
    // After silence: a fresh cycle; the fade in hides which half it starts on.
    phase_ = 0;
  } else {
    // The same fraction of the half cycle in progress, at the new length.
    phase_ = phase_ * period / oscPeriod_;
  }
  oscPeriod_ = period;
  halfCycle_ = std::uint64_t{period} * rate_;
}

void SquareWave::render(float* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = nextSample();
}

bool SquareWave::quiet() const { return !sounding_ && silentRun_ >= HalfWidth; }

float SquareWave::nextSample() {
  constexpr std::size_t Mask = RingSize - 1;
  // The level at this sample's time, from the fade as it stood before any change made since.
  const float gain = smoothStep(static_cast<float>(fade_) / static_cast<float>(fadeSamples_));
  gain_[static_cast<std::size_t>(time_ & Mask)] = gain;
  if (gain == 0.0F) {
    if (silentRun_ < RingSize) ++silentRun_;
    // Once every sample an edge could still reach is silent, the edges can stop.
    if (!sounding_ && silentRun_ >= Width) oscPeriod_ = 0;
  } else {
    silentRun_ = 0;
  }
  // The ring index from the low bits of the 64-bit time, the same where size_t is 32 bits.
  const auto out = static_cast<std::size_t>((time_ - HalfWidth) & Mask);
  const float sample = (level_ + residual_[out]) * gain_[out] * Amplitude;
  residual_[out] = 0.0F;
  // On to the next sample's time: the edges in between, at the pitch in force, and the fade.
  ++time_;
  if (oscPeriod_ != 0) {
    phase_ += UnitsPerSample;
    while (phase_ >= halfCycle_) {
      phase_ -= halfCycle_;
      // The edge lies `phase_` units before the next sample's time.
      addEdge(static_cast<double>(phase_) / static_cast<double>(UnitsPerSample),
              high_ ? -2.0F : 2.0F);
      high_ = !high_;
    }
  }
  if (sounding_) {
    if (fade_ < fadeSamples_) ++fade_;
  } else if (fade_ > 0) {
    --fade_;
  }
  return sample;
}

void SquareWave::addEdge(double fraction, float height) {
  // The edge at time_ - fraction reaches the samples time_ - HalfWidth .. time_ + HalfWidth - 1,
  // the first of them the next to come out. Its full height counts from that one on; each sample
  // in reach gets the difference between the band-limited step and the full height.
  constexpr std::size_t Mask = RingSize - 1;
  const std::vector<float>& table = stepTable();
  const double position = fraction * static_cast<double>(PhasesPerSample);
  const auto phaseIndex = static_cast<std::size_t>(position);
  const auto between = static_cast<float>(position - static_cast<double>(phaseIndex));
  // Only its low bits index the ring: the same where size_t is 32 bits.
  const auto first = static_cast<std::size_t>((time_ - HalfWidth) & Mask);
  for (std::size_t m = 0; m < Width; ++m) {
    const std::size_t index = m * PhasesPerSample + phaseIndex;
    const float step = table[index] + between * (table[index + 1] - table[index]);
    residual_[(first + m) & Mask] += height * (step - 1.0F);
  }
  level_ += height;
}
