// OndrelEngine.PlayerPrefs's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace PlayerPrefsText
{
// The text names neither the key nor the value, and the three setters share it.
constexpr const char* kWriteRefused = "Could not store the preference value: the preferences store refused it.";

// Turns the boolean result of a TrySet call into the exception that scripts see. On success it
// does nothing.
void ThrowIfRefused(bool stored)
{
    if (!stored)
        mr::Throw<PreferencesWriteException>(mr::String::FromUtf8(kWriteRefused));
}
} // namespace PlayerPrefsText

// The three TrySet bindings report a refusal as false and do not throw for it themselves; the
// public setters add the exception.
bool PlayerPrefs::TrySetInt(mr::String key, int32_t value)
{
    // The signature in the string uses managed type names, so System.Int32 has to stay paired with
    // int32_t in the cast. A change to one needs the same change to the other.
    return MR_ICALL("OndrelEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", bool (*)(mr::String, int32_t))(key, value);
}

bool PlayerPrefs::TrySetFloat(mr::String key, float value)
{
    return MR_ICALL("OndrelEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)", bool (*)(mr::String, float))(key, value);
}

// The doubled "Set" is part of the lookup string and of the described method name as well, so
// renaming the C++ method alone would put the three out of step.
bool PlayerPrefs::TrySetSetString(mr::String key, mr::String value)
{
    return MR_ICALL("OndrelEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", bool (*)(mr::String, mr::String))(key, value);
}

void PlayerPrefs::SetInt(mr::String key, int32_t value)
{
    // A refused write surfaces here as PreferencesWriteException, so a caller that gets control
    // back normally knows the store accepted the value.
    PlayerPrefsText::ThrowIfRefused(TrySetInt(key, value));
}

void PlayerPrefs::SetFloat(mr::String key, float value)
{
    PlayerPrefsText::ThrowIfRefused(TrySetFloat(key, value));
}

void PlayerPrefs::SetString(mr::String key, mr::String value)
{
    PlayerPrefsText::ThrowIfRefused(TrySetSetString(key, value));
}

// The default travels with the key, so one engine call settles the result and no HasKey test is
// needed first. A stored value equal to the default looks the same as a missing key; HasKey tells
// them apart.
int32_t PlayerPrefs::GetInt(mr::String key, int32_t defaultValue)
{
    return MR_ICALL("OndrelEngine.PlayerPrefs::GetInt(System.String,System.Int32)", int32_t (*)(mr::String, int32_t))(key, defaultValue);
}

float PlayerPrefs::GetFloat(mr::String key, float defaultValue)
{
    return MR_ICALL("OndrelEngine.PlayerPrefs::GetFloat(System.String,System.Single)", float (*)(mr::String, float))(key, defaultValue);
}

mr::String PlayerPrefs::GetString(mr::String key, mr::String defaultValue)
{
    // Both the default and the result are managed strings, handed over as references with no
    // conversion to UTF-8 here.
    return MR_ICALL("OndrelEngine.PlayerPrefs::GetString(System.String,System.String)", mr::String (*)(mr::String, mr::String))(key,
        defaultValue);
}

bool PlayerPrefs::HasKey(mr::String key)
{
    return MR_ICALL("OndrelEngine.PlayerPrefs::HasKey(System.String)", bool (*)(mr::String))(key);
}

void PlayerPrefs::DeleteKey(mr::String key)
{
    // Nothing is returned, so a caller cannot learn from this call whether the key existed.
    MR_ICALL("OndrelEngine.PlayerPrefs::DeleteKey(System.String)", void (*)(mr::String))(key);
}

void PlayerPrefs::Save()
{
    MR_ICALL("OndrelEngine.PlayerPrefs::Save()", void (*)())();
}
} // namespace OndrelEngine

// The exception needs its own description so that scripts have a type to catch by name.
MR_DESCRIBE(OndrelEngine::PreferencesWriteException, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "PreferencesWriteException");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::PlayerPrefs, c)
{
    using OndrelEngine::PlayerPrefs;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "PlayerPrefs");
    MR_CTOR(c, ctor);
    // The TrySet methods are private to scripts, which leaves the throwing setters as their only
    // way to write.
    MR_STATIC_METHOD(c, TrySetInt, mr::Private);
    MR_STATIC_METHOD(c, TrySetFloat, mr::Private);
    MR_STATIC_METHOD(c, TrySetSetString, mr::Private);
    MR_STATIC_METHOD(c, SetInt, mr::Public);
    MR_STATIC_METHOD(c, SetFloat, mr::Public);
    MR_STATIC_METHOD(c, SetString, mr::Public);
    // Each getter has two overloads, so the explicit signature says which one is registered. The
    // one-argument forms pass 0, 0.0f or an empty string as the default.
    MR_STATIC_METHOD_SIG(c, GetInt, mr::Public, int32_t(mr::String, int32_t));
    MR_STATIC_METHOD_SIG(c, GetInt, mr::Public, int32_t(mr::String));
    MR_STATIC_METHOD_SIG(c, GetFloat, mr::Public, float(mr::String, float));
    MR_STATIC_METHOD_SIG(c, GetFloat, mr::Public, float(mr::String));
    MR_STATIC_METHOD_SIG(c, GetString, mr::Public, mr::String(mr::String, mr::String));
    MR_STATIC_METHOD_SIG(c, GetString, mr::Public, mr::String(mr::String));
    MR_STATIC_METHOD(c, HasKey, mr::Public);
    MR_STATIC_METHOD(c, DeleteKey, mr::Public);
    MR_STATIC_METHOD(c, Save, mr::Public);
}
