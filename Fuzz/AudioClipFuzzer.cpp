// Reads the input's first part as an audio clip's stored form, then, when the clip accepts what
// it read, opens the rest as the clip's resource data through the kit's memory file callbacks,
// with the clip's own mode, byte range and sub-sound, and plays what opened for a few blocks.
// The first two bytes give the stored form's length (little-endian).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Fuzz/Support/AudioKitFuzzSupport.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        InitializeRuntime();
        InitializeEngine();
        return true;
    }();
    (void)s_Started;
    AudioKitSystem* system = audiokitfuzz::Kit();
    if (system == nullptr || size < 2)
        return 0;
    const size_t storedSize = std::min<size_t>(size - 2, static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return 0;
    {
        FuzzBlocks copy(data + 2, storedSize, storedSize + 16);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), storedSize, storedSize + 16);
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, storedSize);
        clip->TransferRead(transfer);
        transfer.GetCache().End();
    }
    const StreamedResource& resource = clip->GetResource();
    if (clip->HasUsableStoredForm() && resource.m_Offset <= 0xFFFFFFFFull && resource.m_Size <= 0xFFFFFFFFull)
    {
        audiokitfuzz::Bytes().assign(data + 2 + storedSize, data + size);
        audiokitfuzz::Bytes().shrink_to_fit();
        AudioKitCreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.fileoffset = static_cast<unsigned int>(resource.m_Offset);
        info.length = static_cast<unsigned int>(resource.m_Size);
        info.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_SOUNDBANK;
        const AudioKitMode mode = clip->GetMode() & ~static_cast<AudioKitMode>(AUDIOKIT_NONBLOCKING);
        AudioKitSound* sound = nullptr;
        AudioKitResult result = system->createSound("resource", mode, &info, &sound);
        if (result == AUDIOKIT_ERR_FORMAT)
        {
            info.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_UNKNOWN;
            result = system->createSound("resource", mode, &info, &sound);
        }
        if (result == AUDIOKIT_OK && sound != nullptr)
        {
            AudioKitSound* played = sound;
            int count = 0;
            AudioKitSound* sub = nullptr;
            if (sound->getNumSubSounds(&count) == AUDIOKIT_OK && count > 0 && sound->getSubSound(clip->m_SubsoundIndex, &sub) == AUDIOKIT_OK && sub)
                played = sub;
            audiokitfuzz::PlayBriefly(system, played, static_cast<uint8_t>(clip->m_LoadType));
            sound->release();
        }
    }
    DeleteObjectInternal(clip);
    return 0;
}
