// Measuring and making test signals for the audio kit's tests and benchmarks: frequency by a
// Goertzel search (and an FFT peak by numpy), RMS and levels, a WAV writer, the kit's sound-bank writer, and a runner for the
// command-line tools (sox, oggenc) that make reference files at test time. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiokittest
{
/// One channel of interleaved frames.
std::vector<float> Channel(const float* frames, size_t frameCount, int channels, int channel);
/// Root mean square of the samples.
double Rms(const float* samples, size_t count);
/// Level in decibels of a ratio of amplitudes.
double Decibels(double ratio);
/// The frequency of the strongest tone between low and high Hz: a coarse Goertzel scan, then a
/// golden-section search on the Goertzel power (resolution better than 0.01 Hz for a second of signal).
double GoertzelFrequency(const float* samples, size_t count, double rate, double low, double high);
/// Goertzel power of one frequency.
double GoertzelPower(const float* samples, size_t count, double rate, double frequency);
/// True when python3 with numpy can run, for the FFT check.
bool HaveNumpy();
/// The frequency of the FFT's strongest bin between low and high Hz, found by numpy (the samples
/// zero-padded to 2^20 points, so the bins lie 0.05 Hz apart at 48 kHz); a negative value when
/// numpy cannot run.
double FftPeakFrequency(const float* samples, size_t count, double rate, double low, double high);
/// Writes a WAV file: 16-bit PCM when bits is 16, 32-bit float when bits is 32.
bool WriteWav(const std::string& path, const float* frames, size_t frameCount, int channels, int rate, int bits);
/// The largest normalised cross-correlation of b against a over lags 0..maxLag (b shifted later);
/// lag receives where it lies.
double PeakCrossCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag, int* lag);

struct SoundBankPart
{
    uint32_t format; ///< 1 PCM16, 2 float, 3 encoded file bytes
    uint32_t channels;
    uint32_t rate;
    std::string bytes;
};
/// The kit's sound-bank container of the parts (layout in Platform/AudioKit/README.md).
std::string SoundBank(const std::vector<SoundBankPart>& parts);

/// Runs a shell command line; true when it exits 0. Its output goes to /dev/null.
bool Run(const std::string& commandLine);
/// True when the program is on the PATH.
bool HaveTool(const std::string& program);
std::string ReadFile(const std::string& path);
} // namespace audiokittest
