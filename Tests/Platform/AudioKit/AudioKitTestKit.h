// The audio kit tests' shared set-up: an offline system (pump mode, capture kept), the log lines
// the kit wrote, and reference files made by sox and oggenc in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/AudioKitTestTools.h"

namespace audiokittest
{
/// Collects the kit's log lines while it lives.
struct KitLog
{
    KitLog();
    ~KitLog();
    std::vector<std::string> Lines() const;
};

struct OfflineKit
{
    explicit OfflineKit(int realVoices = 32, int virtualVoices = 64, unsigned int block = 1024, int rate = 48000);
    ~OfflineKit();
    OfflineKit(const OfflineKit&) = delete;
    OfflineKit& operator=(const OfflineKit&) = delete;

    /// Opens a sound (asserting success) with the given mode.
    AudioKitSound* Open(const std::string& path, AudioKitMode mode = AUDIOKIT_CREATESAMPLE | AUDIOKIT_2D | AUDIOKIT_LOOP_OFF);
    AudioKitChannel* Play(AudioKitSound* sound, bool paused = false);
    /// Pumps blocks and gives the capture so far (interleaved stereo) after clearing it.
    std::vector<float> Render(unsigned int blocks);

    AudioKitSystem* system = nullptr;
    unsigned int blockLength;
    int sampleRate;
};

/// A temporary folder with a few reference signals made once per process by sox.
struct Signals
{
    static Signals& Get();
    /// A 1 s, 48 kHz, 16-bit mono 440 Hz sine at −6 dBFS.
    std::string sine440;
    TemporaryFolder folder;
    bool haveSox = false;

private:
    Signals();
};

/// Skips the calling test when sox is missing (the packages install it; a bare machine may not).
#define AUDIOKIT_REQUIRE_SOX()                                           \
    if (!::audiokittest::Signals::Get().haveSox)                         \
        GTEST_SKIP() << "sox is not installed"
} // namespace audiokittest
