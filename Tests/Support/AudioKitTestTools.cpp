/*
 * Measures sample buffers, builds the files that tests feed to the audio code, and runs outside
 * programs through the shell. GoertzelFrequency finds a tone by calling GoertzelPower repeatedly,
 * and FftPeakFrequency gives an independent answer by passing the samples through a temporary
 * folder to a numpy script. WriteWav and SoundBank both assemble their bytes in memory with PutLE.
 * The only state kept between calls is the name of the Python interpreter, looked up on first use.
 */
#include "Tests/Support/AudioKitTestTools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace audiokittest
{
std::vector<float> Channel(const float* frames, size_t frameCount, int channels, int channel)
{
    std::vector<float> out(frameCount);
    // channel counts from 0 and must be below channels. With two channels, channel 1 takes
    // elements 1, 3, 5 and so on.
    for (size_t i = 0; i < frameCount; ++i)
        out[i] = frames[i * channels + channel];
    return out;
}

double Rms(const float* samples, size_t count)
{
    // Without this an empty buffer would give 0/0, which is NaN.
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count));
}

double Decibels(double ratio)
{
    // The factor is 20 because the ratio is of amplitudes, not powers: 0.5 gives about -6.02. A
    // ratio of 0 gives minus infinity and a negative one NaN.
    return 20.0 * std::log10(ratio);
}

// Runs a two-term recurrence tuned to the frequency, then takes the squared magnitude from its
// last two states. The result is not divided by count, so compare powers only between runs over
// equally many samples. The frequency need not fall on a whole number of cycles.
double GoertzelPower(const float* samples, size_t count, double rate, double frequency)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

double GoertzelFrequency(const float* samples, size_t count, double rate, double low, double high)
{
    double best = low, bestPower = -1.0;
    // A quarter of the bin width rate / count, so the scan cannot step over a peak, but no finer
    // than 0.25 Hz. For 4800 samples at 48 kHz the bins are 10 Hz wide and the step is 2.5 Hz.
    const double coarse = std::max(0.25, rate / double(count) / 4.0);
    for (double f = low; f <= high; f += coarse)
    {
        const double p = GoertzelPower(samples, count, rate, f);
        if (p > bestPower)
        {
            bestPower = p;
            best = f;
        }
    }
    // The bracket reaches one step to each side of the best scan point, so a peak at the edge of
    // the range can give a result slightly outside low..high.
    double a = best - coarse, b = best + coarse;
    const double golden = 0.6180339887498949;
    double c = b - golden * (b - a), d = a + golden * (b - a);
    double pc = GoertzelPower(samples, count, rate, c), pd = GoertzelPower(samples, count, rate, d);
    // Each pass keeps about 0.618 of the bracket and costs one new power evaluation. A bracket 0.5
    // Hz wide falls below 1e-5 after 23 passes; the limit of 60 bounds wider ones.
    for (int i = 0; i < 60 && b - a > 1e-5; ++i)
    {
        if (pc > pd)
        {
            // The peak lies in a..d. The golden ratio puts the old c exactly where the new d
            // belongs, so its power is reused.
            b = d;
            d = c;
            pd = pc;
            c = b - golden * (b - a);
            pc = GoertzelPower(samples, count, rate, c);
        }
        else
        {
            a = c;
            c = d;
            pc = pd;
            d = a + golden * (b - a);
            pd = GoertzelPower(samples, count, rate, d);
        }
    }
    return 0.5 * (a + b);
}

namespace
{
// Lowest byte first whatever the host's byte order: 16 in 4 bytes becomes 10 00 00 00 in hex.
// bytes must not exceed 4, the width of v.
void PutLE(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
} // namespace

bool WriteWav(const std::string& path, const float* frames, size_t frameCount, int channels, int rate, int bits)
{
    std::string data;
    for (size_t i = 0; i < frameCount * channels; ++i)
    {
        if (bits == 16)
        {
            // The clamp keeps the value inside int16_t, where an out-of-range conversion would be
            // undefined. Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767.
            const double v = std::nearbyint(std::max(-1.0, std::min(1.0, double(frames[i]))) * 32767.0);
            PutLE(data, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
        }
        else
        {
            uint32_t raw;
            // Copies the float's bit pattern, so values beyond full scale survive unclamped.
            std::memcpy(&raw, &frames[i], 4);
            PutLE(data, raw, 4);
        }
    }
    std::string file = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36.
    PutLE(file, static_cast<uint32_t>(36 + data.size()), 4);
    file += "WAVEfmt ";
    PutLE(file, 16, 4);
    PutLE(file, bits == 16 ? 1 : 3, 2);
    PutLE(file, static_cast<uint32_t>(channels), 2);
    PutLE(file, static_cast<uint32_t>(rate), 4);
    // Bytes per second: 48000 Hz, 2 channels and 16 bits give 192000.
    PutLE(file, static_cast<uint32_t>(rate * channels * bits / 8), 4);
    PutLE(file, static_cast<uint32_t>(channels * bits / 8), 2);
    PutLE(file, static_cast<uint32_t>(bits), 2);
    file += "data";
    PutLE(file, static_cast<uint32_t>(data.size()), 4);
    file += data;
    std::ofstream out(path, std::ios::binary);
    out << file;
    return static_cast<bool>(out);
}

double PeakCrossCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag, int* lagOut)
{
    // Below the least possible correlation of -1, so lag 0 is always taken first. On a tie the
    // smaller lag stays.
    double best = -2.0;
    int bestLag = 0;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        // Counts only the overlapping samples. The size test stops the unsigned subtraction from
        // wrapping when lag passes the end of b.
        const size_t n = std::min(a.size(), b.size() > size_t(lag) ? b.size() - lag : 0);
        for (size_t i = 0; i < n; ++i)
        {
            const double x = a[i], y = b[i + lag];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        // Silence or no overlap scores 0 instead of dividing by zero.
        const double r = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
        if (r > best)
        {
            best = r;
            bestLag = lag;
        }
    }
    if (lagOut)
        *lagOut = bestLag;
    return best;
}

std::string SoundBank(const std::vector<SoundBankPart>& parts)
{
    std::string out = "OSKB";
    PutLE(out, 1, 4);
    PutLE(out, static_cast<uint32_t>(parts.size()), 4);
    PutLE(out, 0, 4);
    // Offsets count from the start of the bank, past a 16-byte header and 32 bytes per part. Two
    // parts of 10 and 6 bytes start at 80 and 90, with no padding between them.
    uint64_t offset = 16 + 32 * parts.size();
    for (const SoundBankPart& p : parts)
    {
        PutLE(out, p.format, 4);
        PutLE(out, p.channels, 4);
        PutLE(out, p.rate, 4);
        PutLE(out, 0, 4);
        PutLE(out, static_cast<uint32_t>(offset), 4);
        PutLE(out, static_cast<uint32_t>(offset >> 32), 4);
        PutLE(out, static_cast<uint32_t>(p.bytes.size()), 4);
        PutLE(out, 0, 4);
        offset += p.bytes.size();
    }
    for (const SoundBankPart& p : parts)
        out += p.bytes;
    return out;
}

bool Run(const std::string& commandLine)
{
    const std::string quiet = commandLine + " >/dev/null 2>&1";
    return std::system(quiet.c_str()) == 0;
}

bool HaveTool(const std::string& program)
{
    // Only looks the name up; the program itself is not started.
    return Run("command -v " + program);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace
{
// The first interpreter that imports numpy: the one on the PATH, else the system's (where the
// Debian package installs it); empty when neither does.
const std::string& NumpyPython()
{
    // A function-local static, so the probing runs once, even with several threads, and its answer
    // holds for the rest of the process.
    static const std::string python = [] {
        for (const char* candidate : {"python3", "/usr/bin/python3"})
            if (Run(std::string(candidate) + " -c 'import numpy'"))
                return std::string(candidate);
        return std::string();
    }();
    return python;
}
} // namespace

bool HaveNumpy()
{
    return !NumpyPython().empty();
}

double FftPeakFrequency(const float* samples, size_t count, double rate, double low, double high)
{
    if (!HaveNumpy())
        return -1.0;
    // Must be a writable array: mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/ondrel-fft-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return -1.0;
    const std::string raw = std::string(folder) + "/signal.f32", answer = std::string(folder) + "/peak.txt";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(count * sizeof(float)));
    }
    char arguments[128];
    // 17 significant digits carry a double through text without loss.
    std::snprintf(arguments, sizeof(arguments), " %.17g %.17g %.17g", rate, low, high);
    const std::string script = "import sys, numpy as np\n"
                               "x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)\n"
                               "rate, low, high = (float(a) for a in sys.argv[2:5])\n"
                               "n = 1 << 20\n"
                               "spectrum = np.abs(np.fft.rfft(x, n))\n"
                               "f = np.fft.rfftfreq(n, 1.0 / rate)\n"
                               "band = (f >= low) & (f <= high)\n"
                               "print(repr(f[band][np.argmax(spectrum[band])]))\n";
    const std::string scriptPath = std::string(folder) + "/peak.py";
    {
        std::ofstream out(scriptPath);
        out << script;
    }
    double peak = -1.0;
    if (std::system((NumpyPython() + " '" + scriptPath + "' '" + raw + "'" + arguments + " > '" + answer + "' 2>/dev/null").c_str()) == 0)
        peak = std::strtod(ReadFile(answer).c_str(), nullptr);
    // The files go first because rmdir removes only an empty folder.
    std::remove(raw.c_str());
    std::remove(answer.c_str());
    std::remove(scriptPath.c_str());
    ::rmdir(folder);
    return peak;
}
} // namespace audiokittest
