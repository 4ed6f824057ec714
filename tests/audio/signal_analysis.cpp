/*
 * Measures the pitch and the spectral purity of rendered sound by two separate routes. In the time
 * domain, a pair of samples with opposite signs brackets a crossing, bisection on the interpolated
 * signal refines it, and the mean spacing of the crossings gives the frequency. In the spectrum,
 * the windowed signal goes through an in-place FFT and its bins are sorted into harmonics and the
 * rest. Positions stay in fractional samples until a rate is applied, and no state is kept between
 * calls.
 */
#include "signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace {

constexpr double Pi = 3.14159265358979323846;

int signOf(float x) { return x > 0.0F ? 1 : (x < 0.0F ? -1 : 0); }

// The band-limited signal between the samples, rebuilt from them with a windowed sinc.
double between(const std::vector<float>& x, double t) {
  constexpr long Reach = 48;
  const auto centre = static_cast<long>(std::floor(t));
  const auto size = static_cast<long>(x.size());
  double sum = 0.0;
  // Signed indexes let centre - Reach go below zero before the clamp; samples beyond either end
  // count as silence.
  for (long n = std::max(0L, centre - Reach); n <= std::min(size - 1, centre + Reach); ++n) {
    const double d = t - static_cast<double>(n);
    const double sinc = d == 0.0 ? 1.0 : std::sin(Pi * d) / (Pi * d);
    const double window = 0.5 + 0.5 * std::cos(Pi * d / (Reach + 1));
    sum += x[static_cast<std::size_t>(n)] * sinc * window;
  }
  return sum;
}

// Where the signal crosses zero between samples `a` and `b`, on the signal rebuilt between them
// (a band-limited edge is far from straight).
double crossing(const std::vector<float>& x, std::size_t a, std::size_t b) {
  double lo = static_cast<double>(a);
  double hi = static_cast<double>(b);
  const bool rising = x[a] < x[b];
  // Forty halvings narrow a one-sample bracket to about 1e-12 of a sample.
  for (int k = 0; k < 40; ++k) {
    const double mid = (lo + hi) / 2;
    // On a rising edge a negative midpoint lies before the crossing, on a falling edge a
    // non-negative one does; comparing with `rising` covers both.
    if ((between(x, mid) < 0) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2;
}

// Iterative radix-2 transform, unscaled; the length must be a power of two, which the caller
// checks.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // j counts with its bits reversed: for n = 8, i = 1 gives 4 and i = 3 gives 6. Swapping only
  // when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  std::vector<std::complex<double>> twiddle(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    twiddle[k] = std::polar(1.0, -2.0 * Pi * static_cast<double>(k) / static_cast<double>(n));
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::size_t stride = n / length;
    for (std::size_t i = 0; i < n; i += length) {
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + length / 2] * twiddle[k * stride];
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> signChanges(const std::vector<float>& signal, std::size_t begin,
                                std::size_t end) {
  std::vector<double> changes;
  std::size_t last = 0;
  int lastSign = 0;
  for (std::size_t i = begin; i < end && i < signal.size(); ++i) {
    const int sign = signOf(signal[i]);
    // `last` stays on the latest nonzero sample, so 0.5, 0, -0.5 yields one crossing, sought
    // between the outer two.
    if (sign == 0) continue;
    if (lastSign != 0 && sign != lastSign) changes.push_back(crossing(signal, last, i));
    last = i;
    lastSign = sign;
  }
  return changes;
}

double frequencyFromSignChanges(const std::vector<double>& changes, double rateHz) {
  if (changes.size() < 2) return 0.0;
  const double span = changes.back() - changes.front();
  // Changes at 0, 50 and 100 samples make one cycle in 100, so 480 Hz at 48000.
  return static_cast<double>(changes.size() - 1) / 2.0 / span * rateHz;
}

double worstNonHarmonicDb(const std::vector<float>& signal, double rateHz, double fundamentalHz,
                          double bandHz) {
  const std::size_t n = signal.size();
  if (n == 0 || (n & (n - 1)) != 0) throw std::invalid_argument("not a power of two");
  std::vector<std::complex<double>> bins(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Four-term Blackman-Harris: side lobes 92 dB down.
    const double x = 2.0 * Pi * static_cast<double>(i) / static_cast<double>(n);
    const double w =
        0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    bins[i] = signal[i] * w;
  }
  fft(bins);
  const double binHz = rateHz / static_cast<double>(n);
  constexpr double HarmonicReachBins = 6;  // the window's main lobe and a little more
  double fundamental = 0.0;
  double worst = 0.0;
  const auto top = static_cast<std::size_t>(std::min(bandHz, rateHz / 2) / binHz);
  for (std::size_t k = 1; k < top; ++k) {
    const double hz = static_cast<double>(k) * binHz;
    const double magnitude = std::abs(bins[k]);
    const double multiple = std::round(hz / fundamentalHz);
    // With 4096 samples at 48000 Hz a bin is 11.7 Hz, so anything within 70.3 Hz of a multiple
    // counts as harmonic. Below half the fundamental the multiple rounds to 0, which is never
    // harmonic.
    const bool harmonic =
        multiple >= 1 && std::abs(hz - multiple * fundamentalHz) <= HarmonicReachBins * binHz;
    if (harmonic && multiple == 1) fundamental = std::max(fundamental, magnitude);
    if (!harmonic && hz >= 20.0) worst = std::max(worst, magnitude);
  }
  // A finite floor in place of the logarithm of zero, which a silent signal would also reach.
  if (worst == 0.0) return -400.0;
  return 20.0 * std::log10(worst / fundamental);
}
