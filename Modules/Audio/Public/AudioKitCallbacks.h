// The plain functions the audio manager hands the kit: memory through the engine's labelled
// allocators, files through the engine's file system, the 3D rolloff callback that replaces the
// kit's distance model with the engine's, the hooks of the kit's threads, and the description of
// the engine's output plug-in.
// The memory and file callbacks run on whichever kit thread needs them and take no lock of the
// manager; the rolloff callback runs on the mixer thread and reads only the channel's record.
#pragma once

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Memory/MemoryLabels.h"

namespace AudioKitCallbacks
{
// ---- memory ----
/// The label a kit memory type is charged to, by its low 16 bits: 1 and 2 the stream label, 4 the
/// sample label, 8 the extra-DSP label, anything else the kit's own label.
MemLabelId MemoryLabelFor(uint32_t type);
void* Allocate(unsigned int size, AudioKitMemoryType type);
void* Reallocate(void* pointer, unsigned int size, AudioKitMemoryType type);
void Free(void* pointer, AudioKitMemoryType type);

// ---- files: the handle is an engine file accessor (audio label) ----
/// AUDIOKIT_ERR_FILE_NOTFOUND (and no accessor left) when the path does not open;
/// AUDIOKIT_ERR_FILE_BAD for a file of 4 GiB or more, whose size the 32-bit interface cannot state.
AudioKitResult FileOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
AudioKitResult FileClose(void* handle, void* userdata);
/// Fewer bytes than asked answer AUDIOKIT_ERR_FILE_EOF with the count in *bytesread.
AudioKitResult FileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
/// To an absolute 32-bit position.
AudioKitResult FileSeek(void* handle, unsigned int position, void* userdata);

// ---- 3D rolloff ----
/// The distance attenuation of the engine's channel record on the channel; 1 for a channel
/// without one.
float Rolloff(AudioKitChannel* channel, float distance);

// ---- the kit's threads ----
/// The mixer, stream and loader threads join the managed runtime once when they start (when one
/// is running), so that script callbacks on them need no attach per block, and leave it when
/// they end (registered with the collector for their whole life).
void ThreadStarted(const char* threadName);
void ThreadEnded(const char* threadName);

// ---- the output plug-in ----
inline constexpr const char* kOutputRecorderName = "OndrelAudioRenderer";
inline constexpr unsigned int kOutputRecorderVersion = 0x10000;

/// What the output plug-in's initialisation records (nothing reads it).
struct OutputRecorder
{
    void* outputState = nullptr;
    int outputRate = 1;
    int outputChannels = 1;
};
OutputRecorder& GetOutputRecorder();
/// The plug-in's description (static storage): one driver named "OndrelAudioRenderer", float output.
const AudioKitOutputDescription& GetOutputRecorderDescription();
} // namespace AudioKitCallbacks
