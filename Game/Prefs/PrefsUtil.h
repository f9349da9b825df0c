// PrefsUtil: the game's one gateway to the engine's preference store (PlayerPrefs). It adds
// booleans (stored as 1 and 0; only 1 reads as true), a save flag on every write that asks for an
// immediate Save, and preference objects: a ValueAccessor<T> bound to one key, its default and
// its save policy, which reads and writes the store on every access (nothing is cached). A write
// the store refuses raises its PreferencesWriteException to the caller, and the Save that would
// have followed is skipped. Keys are passed on unchanged, a null one included. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Values/ValueAccessor.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class PrefsUtil : public mr::Object
{
    MR_CLASS(PrefsUtil, mr::Object)
public:
    // The record one factory call binds: the key, the default and the save flag; the accessor's
    // getter and setter are bound to it, so it lives as long as the accessor.
    class IntBinding : public mr::Object
    {
        MR_CLASS(IntBinding, mr::Object)
    public:
        mr::String key;
        int32_t defaultValue;
        bool save;
        void ctor(mr::String bindingKey, int32_t bindingDefault, bool saveNow);
        int32_t Get();
        void Set(int32_t value);
    };
    class FloatBinding : public mr::Object
    {
        MR_CLASS(FloatBinding, mr::Object)
    public:
        mr::String key;
        float defaultValue;
        bool save;
        void ctor(mr::String bindingKey, float bindingDefault, bool saveNow);
        float Get();
        void Set(float value);
    };
    class StringBinding : public mr::Object
    {
        MR_CLASS(StringBinding, mr::Object)
    public:
        mr::String key;
        mr::String defaultValue;
        bool save;
        void ctor(mr::String bindingKey, mr::String bindingDefault, bool saveNow);
        mr::String Get();
        void Set(mr::String value);
    };
    class BoolBinding : public mr::Object
    {
        MR_CLASS(BoolBinding, mr::Object)
    public:
        mr::String key;
        bool defaultValue;
        bool save;
        void ctor(mr::String bindingKey, bool bindingDefault, bool saveNow);
        bool Get();
        void Set(bool value);
    };

    // The int under the key (the default as 1 or 0 when absent) equals 1. Inline: it is read in
    // every frame by some callers, as often as the store's own GetInt.
    static bool GetBool(mr::String key, bool defaultValue)
    {
        return ObjectUtil::IntToBool(OndrelEngine::PlayerPrefs::GetInt(key, ObjectUtil::BoolToInt(defaultValue)));
    }
    static void SetBool(mr::String key, bool value, bool save);
    static void SaveIf(bool save);
    static void SetInt(mr::String key, int32_t value, bool save);
    static void SetFloat(mr::String key, float value, bool save);
    static void SetString(mr::String key, mr::String value, bool save);
    static bool HasKey(mr::String key);
    static mr::String GetString(mr::String key, mr::String defaultValue);

    static mr::Ref<ValueAccessor<int32_t>> CreateIntPreference(mr::String key, int32_t defaultValue, bool save);
    static mr::Ref<ValueAccessor<float>> CreateFloatPreference(mr::String key, float defaultValue, bool save);
    static mr::Ref<ValueAccessor<mr::String>> CreateStringPreference(mr::String key, mr::String defaultValue, bool save);
    static mr::Ref<ValueAccessor<bool>> CreateBoolPreference(mr::String key, bool defaultValue, bool save);
};
} // namespace Brelloq
