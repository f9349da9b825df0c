#include "Modules/Audio/Public/AudioClipExtensions.h"

#include <cstring>

AudioKitSoundType AudioSoundTypeFromExtension(const char* extension)
{
    struct Entry
    {
        const char* extension;
        AudioKitSoundType type;
    };
    static constexpr Entry kTable[] = {{"ogg", AUDIOKIT_SOUND_TYPE_OGGVORBIS}, {"mp2", AUDIOKIT_SOUND_TYPE_MPEG},
        {"mp3", AUDIOKIT_SOUND_TYPE_MPEG}, {"wav", AUDIOKIT_SOUND_TYPE_WAV}, {"it", AUDIOKIT_SOUND_TYPE_IT}, {"xm", AUDIOKIT_SOUND_TYPE_XM},
        {"s3m", AUDIOKIT_SOUND_TYPE_S3M}, {"mod", AUDIOKIT_SOUND_TYPE_MOD}};
    if (extension == nullptr)
        return AUDIOKIT_SOUND_TYPE_UNKNOWN;
    char lowered[4] = {};
    const size_t length = std::strlen(extension);
    if (length == 0 || length >= sizeof(lowered))
        return AUDIOKIT_SOUND_TYPE_UNKNOWN;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = extension[i];
        lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const Entry& entry : kTable)
        if (std::strcmp(lowered, entry.extension) == 0)
            return entry.type;
    return AUDIOKIT_SOUND_TYPE_UNKNOWN;
}
