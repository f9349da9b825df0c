// What the audio kit's fuzz targets share: one offline kit, made once, that reads its files from
// a buffer of exactly the input's size (so a read past it shows under the sanitizers), and a
// short play of a sound that opened. Not a target itself (its name does not end in Fuzzer).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"

namespace audiokitfuzz
{
struct MemoryFile
{
    size_t position = 0;
};

inline std::vector<uint8_t>& Bytes()
{
    static std::vector<uint8_t> bytes;
    return bytes;
}

inline AudioKitResult Open(const char*, int, unsigned int* size, void** handle, void**)
{
    *size = static_cast<unsigned int>(Bytes().size());
    *handle = new MemoryFile;
    return AUDIOKIT_OK;
}

inline AudioKitResult Close(void* handle, void*)
{
    delete static_cast<MemoryFile*>(handle);
    return AUDIOKIT_OK;
}

inline AudioKitResult Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const std::vector<uint8_t>& bytes = Bytes();
    const size_t n = std::min<size_t>(size, bytes.size() > file->position ? bytes.size() - file->position : 0);
    if (n > 0)
        std::memcpy(buffer, bytes.data() + file->position, n);
    file->position += n;
    *read = static_cast<unsigned int>(n);
    return n < size ? AUDIOKIT_ERR_FILE_EOF : AUDIOKIT_OK;
}

inline AudioKitResult Seek(void* handle, unsigned int position, void*)
{
    if (position > Bytes().size())
        return AUDIOKIT_ERR_FILE_COULDNOTSEEK;
    static_cast<MemoryFile*>(handle)->position = position;
    return AUDIOKIT_OK;
}

inline void Quiet(AudioKitLogLevel, const char*) {}

inline AudioKitSystem* Kit()
{
    static AudioKitSystem* s_System = [] {
        AudioKitSetLogFunction(&Quiet);
        AudioKitSystem* system = nullptr;
        if (AudioKitSystemCreate(&system) != AUDIOKIT_OK)
            return static_cast<AudioKitSystem*>(nullptr);
        system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
        system->setDSPBufferSize(256, 2);
        system->setSoftwareFormat(48000, AUDIOKIT_SOUND_FORMAT_PCMFLOAT, 0, 8, AUDIOKIT_RESAMPLER_LINEAR);
        system->setFileSystem(&Open, &Close, &Read, &Seek, nullptr, nullptr, 0);
        if (system->init(8, AUDIOKIT_INIT_NORMAL, nullptr) != AUDIOKIT_OK)
            return static_cast<AudioKitSystem*>(nullptr);
        return system;
    }();
    return s_System;
}

/// Plays sound for a few blocks (a pitch other than 1 and a loop walk the resampler over the
/// whole decoded range), then stops it and drops what was captured.
inline void PlayBriefly(AudioKitSystem* system, AudioKitSound* sound, uint8_t options)
{
    AudioKitChannel* channel = nullptr;
    if (system->playSound(AUDIOKIT_CHANNEL_FREE, sound, true, &channel) != AUDIOKIT_OK)
        return;
    if (options & 0x10)
        channel->setMode(AUDIOKIT_LOOP_NORMAL);
    float frequency = 0;
    if ((options & 0x20) && channel->getFrequency(&frequency) == AUDIOKIT_OK)
        channel->setFrequency(frequency * 7.5f);
    channel->setPaused(false);
    system->pump(4);
    unsigned int position = 0;
    channel->getPosition(&position, AUDIOKIT_TIMEUNIT_PCM);
    channel->stop();
    system->clearCaptureBuffer();
}
} // namespace audiokitfuzz
