#include "Modules/Audio/Public/AudioKitCallbacks.h"

#include <cstring>
#include <new>

#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"

namespace AudioKitCallbacks
{
MemLabelId MemoryLabelFor(uint32_t type)
{
    switch (type & 0xFFFFu)
    {
    case AUDIOKIT_MEMORY_STREAM_FILE:
    case AUDIOKIT_MEMORY_STREAM_DECODE: return kMemAudioKitStream;
    case AUDIOKIT_MEMORY_SAMPLEDATA: return kMemAudioKitSample;
    case AUDIOKIT_MEMORY_DSP_BUFFER: return kMemAudioKitExtraDSP;
    default: return kMemAudioKit;
    }
}

void* Allocate(unsigned int size, AudioKitMemoryType type)
{
    return AllocateMemory(size, 16, MemoryLabelFor(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* Reallocate(void* pointer, unsigned int size, AudioKitMemoryType type)
{
    return ReallocateMemory(pointer, size, 16, MemoryLabelFor(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void Free(void* pointer, AudioKitMemoryType type)
{
    FreeMemory(pointer, MemoryLabelFor(type));
}

namespace
{
void DestroyAccessor(FileAccessor* accessor)
{
    accessor->~FileAccessor();
    FreeMemory(accessor, kMemAudio);
}
} // namespace

AudioKitResult FileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    if (handle == nullptr)
        return AUDIOKIT_ERR_INVALID_PARAM;
    *handle = nullptr;
    void* memory = AllocateMemory(sizeof(FileAccessor), alignof(FileAccessor), kMemAudio, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
        __LINE__);
    if (memory == nullptr)
        return AUDIOKIT_ERR_MEMORY;
    FileAccessor* accessor = new (memory) FileAccessor();
    const core::string path = PathToAbsolutePath(core::string(name != nullptr ? name : ""));
    if (name == nullptr || !accessor->Open(path.c_str(), kFileOpenRead))
    {
        DestroyAccessor(accessor);
        return AUDIOKIT_ERR_FILE_NOTFOUND;
    }
    const uint64_t size = accessor->Size();
    if (size > 0xFFFFFFFFull)
    {
        accessor->Close();
        DestroyAccessor(accessor);
        return AUDIOKIT_ERR_FILE_BAD;
    }
    if (filesize != nullptr)
        *filesize = static_cast<unsigned int>(size);
    *handle = accessor;
    return AUDIOKIT_OK;
}

AudioKitResult FileClose(void* handle, void*)
{
    if (handle == nullptr)
        return AUDIOKIT_ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    const bool closed = accessor->Close();
    DestroyAccessor(accessor);
    return closed ? AUDIOKIT_OK : AUDIOKIT_ERR_FILE_BAD;
}

AudioKitResult FileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    if (bytesread != nullptr)
        *bytesread = 0;
    if (handle == nullptr)
        return AUDIOKIT_ERR_INTERNAL;
    uint64_t got = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, got))
        return AUDIOKIT_ERR_FILE_BAD;
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned int>(got);
    return got < sizebytes ? AUDIOKIT_ERR_FILE_EOF : AUDIOKIT_OK;
}

AudioKitResult FileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return AUDIOKIT_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek(static_cast<int64_t>(position), kFileSeekBegin) ? AUDIOKIT_OK : AUDIOKIT_ERR_FILE_BAD;
}

void ThreadStarted(const char*)
{
    if (ScriptingDomainPtr domain = Scripting::GetRootDomain())
        Scripting::AttachCurrentThread(domain);
}

void ThreadEnded(const char*)
{
    if (!Scripting::IsMainThreadForScripting())
        mr::DetachCurrentThread();
}

float Rolloff(AudioKitChannel* channel, float)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != AUDIOKIT_OK)
        return 1.0f;
    const SoundChannelInstance* instance = SoundUserDataGeneric::GetOwner<SoundChannelInstance>(userData);
    return instance != nullptr ? instance->GetDistanceAttenuation() : 1.0f;
}

OutputRecorder& GetOutputRecorder()
{
    static OutputRecorder s_Recorder;
    return s_Recorder;
}

namespace
{
AudioKitResult RecorderNumDrivers(void*, int* numdrivers)
{
    if (numdrivers != nullptr)
        *numdrivers = 1;
    return AUDIOKIT_OK;
}

AudioKitResult RecorderDriverInfo(void*, int, char* name, int namelen, AudioKitGuid*)
{
    if (name != nullptr && namelen > 0)
    {
        std::strncpy(name, kOutputRecorderName, static_cast<size_t>(namelen) - 1);
        name[namelen - 1] = '\0';
    }
    return AUDIOKIT_OK;
}

AudioKitResult RecorderInit(void* outputstate, int, AudioKitInitFlags, int* outputrate, int outputchannels, AudioKitSoundFormat* outputformat, int,
    int, void*)
{
    OutputRecorder& recorder = GetOutputRecorder();
    recorder.outputState = outputstate;
    recorder.outputRate = outputrate != nullptr ? *outputrate : 0;
    recorder.outputChannels = outputchannels;
    if (outputformat != nullptr)
        *outputformat = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    return AUDIOKIT_OK;
}
} // namespace

const AudioKitOutputDescription& GetOutputRecorderDescription()
{
    static const AudioKitOutputDescription s_Description = {
        kOutputRecorderName, kOutputRecorderVersion, 0, &RecorderNumDrivers, &RecorderDriverInfo, &RecorderInit};
    return s_Description;
}
} // namespace AudioKitCallbacks
