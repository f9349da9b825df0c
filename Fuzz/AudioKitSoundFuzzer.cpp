// Opens the input as a sound file through the audio kit (WAV, AIFF, FLAC, MP3 and Ogg Vorbis are
// told by their bytes; anything else must answer an error), then plays what opened for a few
// blocks. The first byte picks how: bit 0 a stream rather than a sample, bit 1 headerless PCM
// (format from bits 2-3, 1 or 2 channels from bit 6), bits 4-5 loop and pitch while playing.
#include "Fuzz/Support/AudioKitFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioKitSystem* system = audiokitfuzz::Kit();
    if (!system || size == 0)
        return 0;
    const uint8_t options = data[0];
    audiokitfuzz::Bytes().assign(data + 1, data + size);
    audiokitfuzz::Bytes().shrink_to_fit();
    AudioKitMode mode = options & 1 ? AUDIOKIT_CREATESTREAM : AUDIOKIT_CREATESAMPLE;
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    if (options & 2)
    {
        static const AudioKitSoundFormat kFormats[] = {AUDIOKIT_SOUND_FORMAT_PCM8, AUDIOKIT_SOUND_FORMAT_PCM16, AUDIOKIT_SOUND_FORMAT_PCM24,
                                                       AUDIOKIT_SOUND_FORMAT_PCMFLOAT};
        mode |= AUDIOKIT_OPENRAW;
        info.format = kFormats[(options >> 2) & 3];
        info.numchannels = options & 0x40 ? 2 : 1;
        info.defaultfrequency = 22050;
    }
    AudioKitSound* sound = nullptr;
    if (system->createSound("input", mode, &info, &sound) != AUDIOKIT_OK)
        return 0;
    unsigned int length = 0;
    sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM);
    audiokitfuzz::PlayBriefly(system, sound, options);
    sound->release();
    return 0;
}
