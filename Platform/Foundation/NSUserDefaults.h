// Typed user defaults of the framework stand-in: a key/value store kept in one XML property
// list file, with a volatile registration domain beneath it that is never written. Saving is
// atomic: the new contents go to a temporary file in the same folder, which is flushed, renamed
// over the old file, and the folder flushed, so a process killed at any point leaves the old or
// the new file whole. Every operation takes the store's lock: any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Platform/Foundation/PropertyList.h"

/// Largest preferences file that is read; a larger one is treated as corrupt.
inline constexpr uint64_t kMaxUserDefaultsFileSize = 64ull << 20;

class NSUserDefaults
{
public:
    /// `<library folder>/Preferences/<bundle identifier>.plist`, with "AppleLanguages" registered
    /// from the device profile (or LANG). Made on first use.
    static NSUserDefaults& StandardUserDefaults();
    /// Drops the standard store, so the next StandardUserDefaults() reads its file again (tests).
    static void ResetStandardUserDefaults();
    /// The file the standard store uses for the current library folder and main bundle.
    static std::string StandardUserDefaultsPath();

    /// A store over `path`, read at once. A file that does not parse, is not a dictionary or is
    /// larger than kMaxUserDefaultsFileSize is reported once, renamed "<path>.corrupt-<n>"
    /// (n from 1, the first unused) and the store starts empty.
    explicit NSUserDefaults(std::string path);

    /// A number's type-encoding character and value, without copying (see ObjCType()).
    struct Number
    {
        char objCType = 0;
        int64_t integer = 0;
        double real = 0.0;
    };
    /// False when there is no value or it is not a number.
    bool GetNumber(std::string_view key, Number& out) const;
    /// False when there is no value or it is not a string.
    bool GetString(std::string_view key, std::string& out) const;
    /// A copy of the value, null when there is none (registration domain included).
    PropertyListValue ObjectForKey(std::string_view key) const;
    bool HasValue(std::string_view key) const;

    /// Setters answer false, storing nothing, when the key or a string inside the value cannot be
    /// held by a property list (see IsPropertyListText) or the value is null or an object.
    bool SetInteger(std::string_view key, int64_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetDouble(std::string_view key, double value);
    bool SetBool(std::string_view key, bool value);
    bool SetObject(std::string_view key, const PropertyListValue& value);
    void RemoveObjectForKey(std::string_view key);

    /// Values beneath the stored ones, kept in memory only.
    void RegisterDefaults(const PropertyListValue::Dictionary& values);

    /// Writes the store when it changed since the last save (creating the folder). False, with
    /// the reason in LastError(), when it could not; the old file is then untouched.
    bool Synchronize();
    std::string LastError() const;
    const std::string& Path() const { return m_Path; }
    /// What the store found when it read its file: "" or the corruption report.
    const std::string& LoadReport() const { return m_LoadReport; }

    /// Points of a save at which a test may end the process.
    enum class SaveStage { kBeforeWrite, kMidWrite, kBeforeRename, kAfterRename };
    using SaveStageHook = void (*)(SaveStage stage);
    static void SetSaveStageHook(SaveStageHook hook);

private:
    struct KeyHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    using Store = std::unordered_map<std::string, PropertyListValue, KeyHash, std::equal_to<>>;

    const PropertyListValue* FindLocked(std::string_view key) const;
    bool SetLocked(std::string_view key, PropertyListValue value);
    void LoadLocked();

    mutable std::mutex m_Mutex;
    std::string m_Path;
    Store m_Values;
    Store m_Registered;
    bool m_Dirty = false;
    std::string m_LastError;
    std::string m_LoadReport;
};
