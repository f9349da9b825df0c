// Boot configuration: the optional "boot.config" text of the "Data" folder (one key, "=" and
// value per line) merged with the command line into a table of keys with ordered values.
// Filled once on the main thread before the engine starts; read-only afterwards.
#pragma once

#include <cstddef>

class BootConfigData
{
public:
    constexpr BootConfigData() = default;
    ~BootConfigData() { Clear(); }
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    /// Formats the path, reads and parses the file, merges `args` (without the program name).
    /// False when the file could not be read (nothing is merged then).
    bool InitFromFile(const char* const* args, int argCount, const char* pathFormat, ...) __attribute__((format(printf, 4, 5)));
    /// Merges the command-line arguments only.
    void InitFromArgs(const char* const* args, int argCount);
    bool LoadFile(const char* path, const char* const* args, int argCount);
    /// Parses `length` bytes of text (stopping early at a 0 byte), then merges `args`.
    void ParseText(const char* text, size_t length, const char* const* args, int argCount);

    bool HasKey(const char* key) const;
    /// The index-th value of the key, or null (also when the key is absent).
    const char* GetValue(const char* key, size_t index = 0) const;
    size_t GetValueCount(const char* key) const;
    /// Creates the key when absent; appends the value when non-null.
    void Append(const char* key, const char* value);
    /// Creates the key when absent, removes its values, adds the value when non-null.
    void Set(const char* key, const char* value);
    void Clear();

    /// null -> true; "true"/"yes"/"1" -> true; "false"/"no"/"0" -> false (ASCII case-insensitive);
    /// anything else -> the default.
    static bool ParseBool(const char* text, bool defaultValue);

private:
    struct Value;
    struct Key;

    Key* FindKey(const char* key, size_t keyLength) const;
    Key* FindOrCreateKey(const char* key, size_t keyLength);
    void AppendValue(Key* key, const char* value, size_t valueLength);
    static void FreeValues(Key* key);
    void MergeArgs(const char* const* args, int argCount);

    Key* m_First = nullptr;
    Key* m_Last = nullptr;
};

/// The process-wide table.
BootConfigData& GetBootConfig();

/// A named boolean read from the boot configuration, declared next to the code that uses it.
class BootConfigParameter
{
public:
    constexpr BootConfigParameter(const char* key, bool defaultValue, BootConfigData* config = nullptr)
        : m_Config(config), m_Key(key), m_Default(defaultValue) {}
    /// The default when the key is absent, else ParseBool of its first value.
    bool Get() const;
    bool operator()() const { return Get(); }
    const char* GetKey() const { return m_Key; }

private:
    BootConfigData* m_Config; // null: the process-wide table
    const char* m_Key;
    bool m_Default;
};

/// Start-up prints the attach prompt once when set.
extern const BootConfigParameter kWaitForNativeDebugger;
/// Read by the managed runtime's start-up.
extern const BootConfigParameter kWaitForManagedDebugger;

/// Start-up's reading of "<bundle>/Data/boot.config" with the arguments after the program name;
/// without the file it warns "no boot config - using default values" and merges the arguments only.
bool InitializeBootConfig(const char* bundlePath, int argc, const char* const* argv, BootConfigData& config = GetBootConfig());
