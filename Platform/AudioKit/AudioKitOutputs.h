// Where the audio kit's mixed blocks go: nothing (the no-sound output keeps real time), a capture
// sink (a float buffer and an optional WAV file), ALSA's "default" device, or nowhere until pump()
// asks (offline). The mixer thread (or pump's caller) writes; the main thread opens and closes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "Platform/AudioKit/AudioKitTypes.h"

namespace audiokit
{
/// Interleaved float frames kept for getCaptureBuffer, and the WAV file being written.
struct CaptureSink
{
    float* frames = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;
    int channels = 2;
    bool keep = false;
    FILE* wav = nullptr;
    uint64_t wavFrames = 0;
    int wavRate = 0;
};

/// Starts keeping frames (and writing the WAV file when path is not empty).
AudioKitResult OpenCapture(CaptureSink& sink, int channels, int rate, const char* wavPath);
void AppendCapture(CaptureSink& sink, const float* frames, uint32_t count);
void ClearCapture(CaptureSink& sink);
/// Finishes the WAV file's header and frees the buffer.
void CloseCapture(CaptureSink& sink);

class Output
{
public:
    virtual ~Output() = default;
    /// Hands one mixed block on; blocks for as long as the device (or real time) asks.
    virtual AudioKitResult Write(const float* frames, uint32_t count) = 0;
};
void DestroyOutput(Output* output);

/// Paces blocks to real time from the first Write on.
Output* CreateRealTimeOutput(int rate);
/// Whether ALSA's "default" playback device opens (its own messages are silenced).
bool AlsaDeviceAvailable();
/// Opens ALSA's "default" device; null when it cannot (result in *result).
Output* CreateAlsaOutput(int rate, int channels, AudioKitSoundFormat format, unsigned int blockLength, int numBuffers, AudioKitResult* result);
} // namespace audiokit
