// OndrelEngine.PlayerPrefs: the persistent preferences (integers, floats and strings by key) as
// scripts see them, with PreferencesWriteException for a write the store refuses. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
class PreferencesWriteException : public System::Exception
{
    MR_CLASS(PreferencesWriteException, System::Exception)
public:
    void ctor(mr::String message) { Base::ctor(message); }
};

class PlayerPrefs : public mr::Object
{
    MR_CLASS(PlayerPrefs, mr::Object)
public:
    void ctor() { Base::ctor(); }

    static bool TrySetInt(mr::String key, int32_t value);
    static bool TrySetFloat(mr::String key, float value);
    static bool TrySetSetString(mr::String key, mr::String value);
    // PreferencesWriteException when the store refuses the value.
    static void SetInt(mr::String key, int32_t value);
    static void SetFloat(mr::String key, float value);
    static void SetString(mr::String key, mr::String value);

    static int32_t GetInt(mr::String key, int32_t defaultValue);
    static int32_t GetInt(mr::String key) { return GetInt(key, 0); }
    static float GetFloat(mr::String key, float defaultValue);
    static float GetFloat(mr::String key) { return GetFloat(key, 0.0f); }
    // Always a new string; a null default reads as the empty string.
    static mr::String GetString(mr::String key, mr::String defaultValue);
    static mr::String GetString(mr::String key) { return GetString(key, mr::String::FromUtf8("")); }
    static bool HasKey(mr::String key);
    static void DeleteKey(mr::String key);
    // Writes the store to disk now.
    static void Save();
};
} // namespace OndrelEngine
