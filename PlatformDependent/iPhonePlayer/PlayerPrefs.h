// The engine's persistent key/value store for scripts and engine services, kept in the
// application's standard user defaults. Before every use each "@" of a key becomes "_", so both
// spellings name one entry. Nothing is cached here; the user defaults take their own lock, so
// any thread may call.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

class PlayerPrefs
{
public:
    /// Setters answer false and log an error, storing nothing, when the key or the text cannot
    /// be held by a property list (invalid UTF-8, NUL, control characters but tab, LF and CR).
    static bool SetInt(const core::string& key, int value);
    static bool SetFloat(const core::string& key, float value);
    static bool SetString(const core::string& key, const core::string& value);

    /// The stored integer (a boolean reads 0 or 1), truncated to 32 bits; the default for anything
    /// else (reals, strings, nothing).
    static int GetInt(const core::string& key, int defaultValue = 0);
    /// The stored float or double; the default for anything else (integers included).
    static float GetFloat(const core::string& key, float defaultValue = 0.0f);
    /// The stored string; otherwise a copy of the default.
    static core::string GetString(const core::string& key, const core::string& defaultValue = core::string());
    static bool HasKey(const core::string& key);
    static void DeleteKey(const core::string& key);
    /// Writes the store to disk; false (logged) when it could not be written.
    static bool Sync();
};
