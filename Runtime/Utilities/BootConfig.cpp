/*
 * Builds a linked list of keys in first-seen order, each with its own list of text values, from a
 * text file and the command line. InitFromFile formats the path, LoadFile reads the bytes,
 * ParseText adds the entries, and MergeArgs runs last so that arguments win over the file. If the
 * file cannot be read, InitializeBootConfig merges the arguments alone. BootConfigParameter looks
 * its key up in the finished table. The table owns all its nodes, so text returned by GetValue
 * lasts only until that key's values are freed.
 */
#include "Runtime/Utilities/BootConfig.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StringUtilities.h"

// Entries live on the C heap: the table is filled before the engine's allocators are set up.
struct BootConfigData::Value
{
    Value* next;
    // The text continues past the struct's end. The one char counted in sizeof pays for the
    // terminating 0, so allocations add only the text's length.
    char text[1];
};

struct BootConfigData::Key
{
    Key* next;
    Value* firstValue;
    Value* lastValue;
    size_t length;
    char text[1];
};

namespace
{
// Constant initialization means the table is usable before any dynamic initializer runs, whatever
// the order of the source files.
constinit BootConfigData g_BootConfig;

constexpr size_t kStackReadLimit = 1998;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Compares characters directly, so the result does not depend on the locale and negative char
// values are fine.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The terminating 0 or any white space other than blank and tab.
bool IsLineEnd(const char* p, const char* end)
{
    return p >= end || *p == 0 || (IsSpace(*p) && !IsBlank(*p));
}
} // namespace

BootConfigData& GetBootConfig()
{
    return g_BootConfig;
}

// Leaves an empty table that can be filled again; a second call finds no keys and does nothing.
void BootConfigData::Clear()
{
    Key* key = m_First;
    while (key != nullptr)
    {
        Key* next = key->next;
        FreeValues(key);
        std::free(key);
        key = next;
    }
    m_First = m_Last = nullptr;
}

// The key itself stays in the list, so HasKey still finds it while GetValueCount gives 0.
void BootConfigData::FreeValues(Key* key)
{
    Value* value = key->firstValue;
    while (value != nullptr)
    {
        Value* next = value->next;
        std::free(value);
        value = next;
    }
    key->firstValue = key->lastValue = nullptr;
}

// Case-sensitive linear search. The length is compared first, and the key needs no terminating 0,
// which lets ParseText pass a slice of its buffer.
BootConfigData::Key* BootConfigData::FindKey(const char* key, size_t keyLength) const
{
    for (Key* k = m_First; k != nullptr; k = k->next)
        if (k->length == keyLength && std::memcmp(k->text, key, keyLength) == 0)
            return k;
    return nullptr;
}

// Keeps key texts unique: a repeated key gets the existing node. Null means the allocation failed,
// and callers then skip the entry.
BootConfigData::Key* BootConfigData::FindOrCreateKey(const char* key, size_t keyLength)
{
    if (Key* found = FindKey(key, keyLength))
        return found;
    Key* created = static_cast<Key*>(std::malloc(sizeof(Key) + keyLength));
    if (created == nullptr)
        return nullptr;
    created->next = nullptr;
    created->firstValue = created->lastValue = nullptr;
    created->length = keyLength;
    std::memcpy(created->text, key, keyLength);
    created->text[keyLength] = 0;
    if (m_Last != nullptr)
        m_Last->next = created;
    else
        m_First = created;
    m_Last = created;
    return created;
}

// Adds at the tail, so values keep their input order and duplicates are kept. The text is copied,
// so the caller's buffer may go away afterwards.
void BootConfigData::AppendValue(Key* key, const char* value, size_t valueLength)
{
    Value* created = static_cast<Value*>(std::malloc(sizeof(Value) + valueLength));
    if (created == nullptr)
        return;
    created->next = nullptr;
    std::memcpy(created->text, value, valueLength);
    created->text[valueLength] = 0;
    if (key->lastValue != nullptr)
        key->lastValue->next = created;
    else
        key->firstValue = created;
    key->lastValue = created;
}

bool BootConfigData::HasKey(const char* key) const
{
    return key != nullptr && FindKey(key, std::strlen(key)) != nullptr;
}

const char* BootConfigData::GetValue(const char* key, size_t index) const
{
    const Key* k = key != nullptr ? FindKey(key, std::strlen(key)) : nullptr;
    if (k == nullptr)
        return nullptr;
    // The index counts down to the wanted value: for values a and b and index 1, the first step
    // lowers it to 0 and the second returns b. A key without values gives null.
    for (const Value* v = k->firstValue; v != nullptr; v = v->next, --index)
        if (index == 0)
            return v->text;
    return nullptr;
}

size_t BootConfigData::GetValueCount(const char* key) const
{
    const Key* k = key != nullptr ? FindKey(key, std::strlen(key)) : nullptr;
    size_t n = 0;
    for (const Value* v = k != nullptr ? k->firstValue : nullptr; v != nullptr; v = v->next)
        ++n;
    return n;
}

void BootConfigData::Append(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Key* k = FindOrCreateKey(key, std::strlen(key));
    if (k != nullptr && value != nullptr)
        AppendValue(k, value, std::strlen(value));
}

void BootConfigData::Set(const char* key, const char* value)
{
    if (key == nullptr)
        return;
    Key* k = FindOrCreateKey(key, std::strlen(key));
    if (k == nullptr)
        return;
    FreeValues(k);
    if (value != nullptr)
        AppendValue(k, value, std::strlen(value));
}

bool BootConfigData::ParseBool(const char* text, bool defaultValue)
{
    // A key present without a value counts as switched on, which is how a bare command-line flag
    // reads as true.
    if (text == nullptr)
        return true;
    if (StrICmp(text, "true") == 0 || StrICmp(text, "yes") == 0 || StrICmp(text, "1") == 0)
        return true;
    if (StrICmp(text, "false") == 0 || StrICmp(text, "no") == 0 || StrICmp(text, "0") == 0)
        return false;
    return defaultValue;
}

// An argument starting with "-" opens a key, and the arguments after it become its values until
// the next key. "-a 1 -5 b" gives key "a" the values "1", "-5" and "b". A key repeated on the
// command line keeps only the values after its last occurrence.
void BootConfigData::MergeArgs(const char* const* args, int argCount)
{
    if (args == nullptr)
        return;
    Key* current = nullptr; // the empty key, created when it gets its first value
    // Tells the two meanings of a null current apart: no key seen yet, or a named key that could
    // not be allocated. In the second case the values are dropped instead of landing under the
    // empty key.
    bool currentIsEmptyKey = true;
    for (int i = 0; i < argCount; ++i)
    {
        const char* argument = args[i];
        if (argument == nullptr)
            continue;
        const char second = argument[0] == '-' ? argument[1] : 0;
        // A lone "-" and a dash followed by a digit are values, so negative numbers can be passed.
        // Only one dash is removed: "--x" makes the key "-x".
        if (argument[0] == '-' && second != 0 && !(second >= '0' && second <= '9'))
        {
            // A key: the command line replaces whatever the file gave it.
            current = FindOrCreateKey(argument + 1, std::strlen(argument + 1));
            currentIsEmptyKey = false;
            if (current != nullptr)
                FreeValues(current);
            continue;
        }
        if (current == nullptr && currentIsEmptyKey)
            current = FindOrCreateKey("", 0);
        if (current != nullptr)
            AppendValue(current, argument, std::strlen(argument));
    }
}

void BootConfigData::InitFromArgs(const char* const* args, int argCount)
{
    MergeArgs(args, argCount);
}

// Unlike the command line, a key repeated in the text gathers its values: "a=1" and "a=2" on two
// lines leave both. A null text skips the parsing but still merges the arguments.
void BootConfigData::ParseText(const char* text, size_t length, const char* const* args, int argCount)
{
    const char* p = text;
    const char* end = text != nullptr ? text + length : text;
    // An embedded 0 ends the text.
    if (text != nullptr)
        if (const void* nul = std::memchr(text, 0, length))
            end = static_cast<const char*>(nul);
    while (p < end)
    {
        while (p < end && IsSpace(*p))
            ++p;
        if (p >= end)
            break;
        const char* keyStart = p;
        // Stops at the first "=", so in "a=b=c" the key is "a" and the value "b=c".
        while (!IsLineEnd(p, end) && *p != '=')
            ++p;
        const char* keyEnd = p;
        while (keyEnd > keyStart && IsBlank(keyEnd[-1]))
            --keyEnd;
        // The key is created before the "=" is looked for, so a line holding only a key still
        // registers it.
        Key* key = FindOrCreateKey(keyStart, static_cast<size_t>(keyEnd - keyStart));
        if (IsLineEnd(p, end))
            continue; // a key without value; the line end is skipped as white space
        ++p; // the "="
        // Skips blanks only, not line ends; otherwise "k=" at the end of a line would take the
        // next line as its value. Here "k=" stores an empty text, which ParseBool turns into the
        // default, whereas a bare "k" stores no value and reads as true.
        while (p < end && IsBlank(*p))
            ++p;
        const char* valueStart = p;
        while (!IsLineEnd(p, end))
            ++p;
        const char* valueEnd = p;
        while (valueEnd > valueStart && IsBlank(valueEnd[-1]))
            --valueEnd;
        if (key != nullptr)
            AppendValue(key, valueStart, static_cast<size_t>(valueEnd - valueStart));
    }
    MergeArgs(args, argCount);
}

// A false return means that neither text nor arguments were merged, so the caller may still merge
// the arguments itself. An empty regular file is a success.
bool BootConfigData::LoadFile(const char* path, const char* const* args, int argCount)
{
    FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr)
        return false;
    // A folder opens too, with a meaningless size: only regular files are read.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fclose(file);
        return false;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return false;
    }
    char stackBuffer[kStackReadLimit + 1];
    char* buffer = stackBuffer;
    const size_t bytes = static_cast<size_t>(size);
    // Small files use the stack; larger ones take temporary memory, which must be freed below.
    // Both buffers have one byte more than is read, for the 0 written at buffer[read].
    if (bytes > kStackReadLimit)
    {
        buffer = static_cast<char*>(AllocateMemory(bytes + 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (buffer == nullptr)
        {
            std::fclose(file);
            ErrorString("boot.config is too large to be read");
            return false;
        }
    }
    // Only the bytes actually read are parsed.
    const size_t read = std::fread(buffer, 1, bytes, file);
    std::fclose(file);
    buffer[read] = 0;
    ParseText(buffer, read, args, argCount);
    // The table holds copies of the texts, so the buffer can go once parsing is done.
    if (buffer != stackBuffer)
        FreeMemory(buffer, kMemTempAlloc);
    return true;
}

bool BootConfigData::InitFromFile(const char* const* args, int argCount, const char* pathFormat, ...)
{
    char path[4096];
    va_list list;
    va_start(list, pathFormat);
    const int n = std::vsnprintf(path, sizeof(path), pathFormat, list);
    va_end(list);
    // vsnprintf returns the length the full path needs, so a result of 4096 or more means it was
    // cut short. Such a path is refused, as it could name another file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(path))
        return false;
    return LoadFile(path, args, argCount);
}

// Looks the key up at each call, so it reflects the table at that moment. The HasKey test must
// come first: GetValue returns null for an absent key as well, and ParseBool would read that as
// true.
bool BootConfigParameter::Get() const
{
    const BootConfigData& config = m_Config != nullptr ? *m_Config : GetBootConfig();
    if (!config.HasKey(m_Key))
        return m_Default;
    return BootConfigData::ParseBool(config.GetValue(m_Key, 0), m_Default);
}

constinit const BootConfigParameter kWaitForNativeDebugger("wait-for-native-debugger", false);
constinit const BootConfigParameter kWaitForManagedDebugger("wait-for-managed-debugger", false);

bool InitializeBootConfig(const char* bundlePath, int argc, const char* const* argv, BootConfigData& config)
{
    // Skips the program name: argc 3 gives two arguments starting at argv[1]. With a null argv the
    // count may stay above 0, but MergeArgs returns at once on null arguments.
    const char* const* args = argc > 1 && argv != nullptr ? argv + 1 : nullptr;
    const int argCount = argc > 1 ? argc - 1 : 0;
    if (config.InitFromFile(args, argCount, "%s/%s/%s", bundlePath != nullptr ? bundlePath : "", "Data", "boot.config"))
        return true;
    ReportLogMessage("no boot config - using default values", 0, __FILE__, __LINE__, kLogModeWarning);
    // A failed InitFromFile has merged nothing, so the arguments enter the table exactly once on
    // either path.
    config.InitFromArgs(args, argCount);
    return false;
}
