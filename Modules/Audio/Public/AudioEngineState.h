// The shared audio engine state: one record for the process with the DSP clock, the running and
// paused flags, the output sample rate and the DSP buffer length. The master clock unit advances
// the clock on the kit's mixer thread once per mixed block; the audio manager writes the rest on
// the main thread; effect units read it on the mixer thread. Every field is atomic and read and
// written with relaxed order: each is a value of its own, and no reader orders other memory by it.
#pragma once

#include <atomic>
#include <cstdint>

struct AudioEngineState
{
    /// Flag bits.
    static constexpr uint32_t kRunning = 1; ///< set by every manager update
    static constexpr uint32_t kPaused = 2;  ///< the player is paused

    /// Output frames mixed since the kit started (the master clock unit's count).
    std::atomic<uint64_t> dspClock{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};

    uint64_t GetDSPClock() const { return dspClock.load(std::memory_order_relaxed); }
    void SetDSPClock(uint64_t value) { dspClock.store(value, std::memory_order_relaxed); }
    /// The mixer thread's step: one block of frames more.
    void AdvanceDSPClock(uint32_t frames) { dspClock.fetch_add(frames, std::memory_order_relaxed); }
    uint32_t GetFlags() const { return flags.load(std::memory_order_relaxed); }
    void SetFlags(uint32_t value) { flags.store(value, std::memory_order_relaxed); }
    uint32_t GetSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    void SetSampleRate(uint32_t value) { sampleRate.store(value, std::memory_order_relaxed); }
    uint32_t GetDSPBufferLength() const { return dspBufferLength.load(std::memory_order_relaxed); }
    void SetDSPBufferLength(uint32_t value) { dspBufferLength.store(value, std::memory_order_relaxed); }
};

/// The process's record (static storage).
AudioEngineState& GetAudioEngineState();
