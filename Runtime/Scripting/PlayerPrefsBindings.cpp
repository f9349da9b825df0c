// The natives of OndrelEngine.PlayerPrefs over the engine's preferences store. A null key or
// value is the empty string. Main thread.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace PlayerPrefsBindings
{
// Converts managed keys and strings to native ones, calls the matching store function and converts
// the answer back where needed. The setters return the store's own success flag, so a refused
// write reaches script as false and not as an exception raised here. The getters hand the caller's
// default to the store, which chooses between it and the stored value. Nothing is cached at this
// level, and Save is the one native that calls Sync.
bool PlayerPrefs_TrySetInt(ScriptingObjectPtr key, int32_t value)
{
    return PlayerPrefs::SetInt(Scripting::StringArgument(key), value);
}

bool PlayerPrefs_TrySetFloat(ScriptingObjectPtr key, float value)
{
    return PlayerPrefs::SetFloat(Scripting::StringArgument(key), value);
}

// The doubled Set repeats the managed method name in the registration below, so the two spellings
// belong together.
bool PlayerPrefs_TrySetSetString(ScriptingObjectPtr key, ScriptingObjectPtr value)
{
    // A null value and "" are stored alike, so a later read can't tell which one the script
    // passed.
    return PlayerPrefs::SetString(Scripting::StringArgument(key), Scripting::StringArgument(value));
}

int32_t PlayerPrefs_GetInt(ScriptingObjectPtr key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(Scripting::StringArgument(key), defaultValue);
}

float PlayerPrefs_GetFloat(ScriptingObjectPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(Scripting::StringArgument(key), defaultValue);
}

ScriptingObjectPtr PlayerPrefs_GetString(ScriptingObjectPtr key, ScriptingObjectPtr defaultValue)
{
    // The default becomes a native string before the store sees it, so a null default isn't handed
    // back as such. Everything happens in one statement, which keeps the temporaries alive while
    // NewString reads the c_str() pointer.
    return Scripting::NewString(PlayerPrefs::GetString(Scripting::StringArgument(key), Scripting::StringArgument(defaultValue)).c_str());
}

bool PlayerPrefs_HasKey(ScriptingObjectPtr key)
{
    // Lets a script tell a missing key from one whose stored value happens to equal the default,
    // which the getters can't show.
    return PlayerPrefs::HasKey(Scripting::StringArgument(key));
}

void PlayerPrefs_DeleteKey(ScriptingObjectPtr key)
{
    PlayerPrefs::DeleteKey(Scripting::StringArgument(key));
}

// A failed write is logged by the store; scripts get no result.
void PlayerPrefs_Save()
{
    PlayerPrefs::Sync();
}
} // namespace PlayerPrefsBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_HasKey, "OndrelEngine.PlayerPrefs::HasKey", &PlayerPrefsBindings::PlayerPrefs_HasKey);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_TrySetFloat, "OndrelEngine.PlayerPrefs::TrySetFloat",
    &PlayerPrefsBindings::PlayerPrefs_TrySetFloat);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_TrySetInt, "OndrelEngine.PlayerPrefs::TrySetInt", &PlayerPrefsBindings::PlayerPrefs_TrySetInt);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_TrySetSetString, "OndrelEngine.PlayerPrefs::TrySetSetString",
    &PlayerPrefsBindings::PlayerPrefs_TrySetSetString);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_GetInt, "OndrelEngine.PlayerPrefs::GetInt", &PlayerPrefsBindings::PlayerPrefs_GetInt);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_GetFloat, "OndrelEngine.PlayerPrefs::GetFloat", &PlayerPrefsBindings::PlayerPrefs_GetFloat);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_GetString, "OndrelEngine.PlayerPrefs::GetString", &PlayerPrefsBindings::PlayerPrefs_GetString);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_DeleteKey, "OndrelEngine.PlayerPrefs::DeleteKey", &PlayerPrefsBindings::PlayerPrefs_DeleteKey);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_PlayerPrefs_Save, "OndrelEngine.PlayerPrefs::Save", &PlayerPrefsBindings::PlayerPrefs_Save);
