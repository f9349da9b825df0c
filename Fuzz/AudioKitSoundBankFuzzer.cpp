// Opens the input as a sound bank (the container is asked for by the type hint), then opens and
// plays a few of its sub-sounds: raw PCM entries and entries that hold a whole encoded file. The
// first byte picks how: bit 0 a stream rather than a sample, bits 4-5 loop and pitch while playing.
#include "Fuzz/Support/AudioKitFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioKitSystem* system = audiokitfuzz::Kit();
    if (!system || size == 0)
        return 0;
    const uint8_t options = data[0];
    audiokitfuzz::Bytes().assign(data + 1, data + size);
    audiokitfuzz::Bytes().shrink_to_fit();
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_SOUNDBANK;
    AudioKitSound* bank = nullptr;
    if (system->createSound("bank", options & 1 ? AUDIOKIT_CREATESTREAM : AUDIOKIT_CREATESAMPLE, &info, &bank) != AUDIOKIT_OK)
        return 0;
    int count = 0;
    bank->getNumSubSounds(&count);
    for (int i = 0; i < count && i < 4; ++i)
    {
        AudioKitSound* sub = nullptr;
        if (bank->getSubSound(i, &sub) != AUDIOKIT_OK || !sub)
            continue;
        unsigned int length = 0;
        sub->getLength(&length, AUDIOKIT_TIMEUNIT_PCM);
        audiokitfuzz::PlayBriefly(system, sub, options);
    }
    bank->release();
    return 0;
}
