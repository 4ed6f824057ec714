#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Measurements on rendered sound, shared by the render tests and the benchmarks.

// The times, in samples with fractions, at which `signal` changes sign in [begin, end), found on
// the band-limited signal rebuilt between the samples. Samples of exactly 0 (silence) have no
// sign and are skipped.
std::vector<double> signChanges(const std::vector<float>& signal, std::size_t begin,
                                std::size_t end);

// The frequency in Hz of a square wave whose sign changes are `changes`, at `rateHz`: two changes
// per cycle, counted over the whole stretch from the first to the last.
double frequencyFromSignChanges(const std::vector<double>& changes, double rateHz);

// The strongest spectral component of `signal` that is not a harmonic of `fundamentalHz` (a
// harmonic being within a few bins of a whole multiple), below `bandHz`, in dB relative to the
// fundamental. `signal` should hold a power of two of samples of a steady tone; a Blackman-Harris
// window keeps the leakage of the harmonics some 90 dB down.
double worstNonHarmonicDb(const std::vector<float>& signal, double rateHz, double fundamentalHz,
                          double bandHz);
