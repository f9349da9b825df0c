/*
 * Runs the audio kit without a device for the tests and collects what it produces. An OfflineKit
 * configures a system, opens and plays sounds on it, and moves its time on by pumping blocks,
 * after which the captured frames are handed over. Log messages pass through a sink into one list
 * guarded by a mutex. The reference sine is made by sox when the signals are first asked for.
 */
#include "Tests/Platform/AudioKit/AudioKitTestKit.h"

namespace audiokittest
{
namespace
{
std::mutex g_KitLogMutex;
std::vector<std::string> g_KitLogLines;

void KitLogSink(AudioKitLogLevel, const char* message)
{
    std::lock_guard<std::mutex> lock(g_KitLogMutex);
    g_KitLogLines.emplace_back(message);
}
} // namespace

// The list is shared by the process: a second KitLog alive at the same time would empty the first
// one's lines and, when destroyed, end the collecting for both.
KitLog::KitLog()
{
    std::lock_guard<std::mutex> lock(g_KitLogMutex);
    g_KitLogLines.clear();
    AudioKitSetLogFunction(&KitLogSink);
}

KitLog::~KitLog()
{
    AudioKitSetLogFunction(nullptr);
}

std::vector<std::string> KitLog::Lines() const
{
    std::lock_guard<std::mutex> lock(g_KitLogMutex);
    return g_KitLogLines;
}

OfflineKit::OfflineKit(int realVoices, int virtualVoices, unsigned int block, int rate) : blockLength(block), sampleRate(rate)
{
    EXPECT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    EXPECT_EQ(system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE), AUDIOKIT_OK);
    EXPECT_EQ(system->setDSPBufferSize(block, 4), AUDIOKIT_OK);
    EXPECT_EQ(system->setSoftwareFormat(rate, AUDIOKIT_SOUND_FORMAT_PCMFLOAT, 0, 8, AUDIOKIT_RESAMPLER_LINEAR), AUDIOKIT_OK);
    EXPECT_EQ(system->setSoftwareChannels(realVoices), AUDIOKIT_OK);
    EXPECT_EQ(system->init(virtualVoices, AUDIOKIT_INIT_NORMAL, nullptr), AUDIOKIT_OK);
}

OfflineKit::~OfflineKit()
{
    if (system)
        system->release();
}

AudioKitSound* OfflineKit::Open(const std::string& path, AudioKitMode mode)
{
    AudioKitSound* sound = nullptr;
    EXPECT_EQ(system->createSound(path.c_str(), mode, nullptr, &sound), AUDIOKIT_OK) << path;
    return sound;
}

AudioKitChannel* OfflineKit::Play(AudioKitSound* sound, bool paused)
{
    AudioKitChannel* channel = nullptr;
    EXPECT_EQ(system->playSound(AUDIOKIT_CHANNEL_FREE, sound, paused, &channel), AUDIOKIT_OK);
    return channel;
}

std::vector<float> OfflineKit::Render(unsigned int blocks)
{
    EXPECT_EQ(system->pump(blocks), AUDIOKIT_OK);
    const float* frames = nullptr;
    unsigned int count = 0;
    EXPECT_EQ(system->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
    // The frames are copied before the capture is cleared, as the pointer belongs to the system; a
    // frame is two floats.
    std::vector<float> out(frames, frames + size_t(count) * 2);
    system->clearCaptureBuffer();
    return out;
}

Signals& Signals::Get()
{
    static Signals signals;
    return signals;
}

Signals::Signals()
{
    haveSox = HaveTool("sox");
    sine440 = folder / "sine440.wav";
    // A sox that is present but fails also leaves the flag false, so tests skip instead of opening
    // a missing file. -D turns dither off, keeping the samples repeatable.
    if (haveSox)
        haveSox = Run("sox -D -n -r 48000 -b 16 -c 1 '" + sine440 + "' synth 1 sine 440 vol -6dB");
}
} // namespace audiokittest
