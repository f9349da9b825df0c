// The tagged user-data record that the engine hangs on kit sounds and channels, so that a kit
// callback can tell which engine object (if any) a kit object belongs to: a 32-bit tag (the
// CRC-32 of the owner type's text), the owner, and the text. A pointer read back from the kit
// counts as an owner of type T only when its record's tag is T's. Any thread may read a record;
// its owner fills it once, on the main thread, before handing it to the kit.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/Checksum.h"

/// Each owner type names its text: SoundUserDataTraits<T>::kTypeString.
template <class T>
struct SoundUserDataTraits;

struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* owner = nullptr;
    const char* typeString = nullptr;

    template <class T>
    static const char* GetUserDataString()
    {
        return SoundUserDataTraits<T>::kTypeString;
    }
    /// The type's tag, computed once (the first call's guard makes it safe from any thread).
    template <class T>
    static uint32_t GetTag()
    {
        static const uint32_t s_Tag = ComputeCRC32(GetUserDataString<T>(), std::strlen(GetUserDataString<T>()));
        return s_Tag;
    }
    template <class T>
    void SetOwner(T* object)
    {
        tag = GetTag<T>();
        owner = object;
        typeString = GetUserDataString<T>();
    }
    /// The owner of type T behind a kit user-data pointer, or null for anything else.
    template <class T>
    static T* GetOwner(void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        return record != nullptr && record->tag == GetTag<T>() ? static_cast<T*>(record->owner) : nullptr;
    }
};
