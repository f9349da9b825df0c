/*
 * Keeps two maps under one mutex, the values held in the file and the registered fallbacks, and
 * answers lookups from the first before the second. The constructor loads the file, the setters go
 * through SetLocked, which checks the value and sets m_Dirty, and Synchronize writes a dirty store
 * out. Methods ending in Locked expect the caller to hold m_Mutex; it is not recursive, so they
 * must not call the public methods that lock it. One shared store is made on demand behind a
 * separate global mutex.
 */
#include "Platform/Foundation/NSUserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "Platform/UIKit/DeviceProfile.h"

namespace
{
std::atomic<NSUserDefaults::SaveStageHook> g_SaveStageHook{nullptr};
std::mutex g_StandardDefaultsMutex;
NSUserDefaults* g_StandardDefaults = nullptr;

// Loads the pointer once, so a hook cleared by another thread between test and call cannot lead to
// a null call. Synchronize runs this while holding m_Mutex, so a hook that calls a locking method
// of the same store would deadlock.
void RunSaveStageHook(NSUserDefaults::SaveStage stage)
{
    if (NSUserDefaults::SaveStageHook hook = g_SaveStageHook.load(std::memory_order_acquire))
        hook(stage);
}

// Reads errno, so it has to run before another system call can overwrite the failure.
std::string SystemErrorText(const char* what, const std::string& path)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}

// Climbs until a folder exists, then creates the missing ones on the way back: for "/a/b/c" with
// only "/a" present it makes "/a/b", then "/a/b/c".
bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat.
    return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop carries on
// where the last call stopped.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Refuses at set time what WriteValue would refuse at save time, since one such value deep in a
// container would make the whole save fail.
bool CheckedValue(const PropertyListValue& value)
{
    using Kind = PropertyListValue::Kind;
    switch (value.GetKind())
    {
        case Kind::kNull:
        case Kind::kObject: return false;
        case Kind::kString: return IsPropertyListText(value.GetString());
        case Kind::kArray:
            for (const PropertyListValue& item : value.GetArray())
                if (!CheckedValue(item))
                    return false;
            return true;
        case Kind::kDictionary:
            for (const auto& [key, item] : value.GetDictionary())
                if (!IsPropertyListText(key) || !CheckedValue(item))
                    return false;
            return true;
        default: return true;
    }
}
} // namespace

std::string NSUserDefaults::StandardUserDefaultsPath()
{
    std::string name = NSBundle::MainBundle()->BundleIdentifier();
    // A slash would lead into another folder, so such an identifier gives way to the program's
    // name: "/opt/bin/demo" yields "demo.plist".
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    {
        // Without an identifier the store is named after the program, as unbundled tools are.
        const std::string executable = GetExecutablePath();
        const size_t slash = executable.find_last_of('/');
        name = slash == std::string::npos ? executable : executable.substr(slash + 1);
        if (name.empty())
            name = "defaults";
    }
    return PlatformGetUserLibraryFolder() + "/Preferences/" + name + ".plist";
}

// The mutex covers the test and the creation, so two first callers get the same store. The
// reference is valid until ResetStandardUserDefaults deletes the store.
NSUserDefaults& NSUserDefaults::StandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_StandardDefaultsMutex);
    if (g_StandardDefaults == nullptr)
    {
        g_StandardDefaults = new NSUserDefaults(StandardUserDefaultsPath());
        PropertyListValue::Array languages;
        for (const std::string& language : GetPreferredLanguages())
            languages.push_back(PropertyListValue::String(language));
        // Registered rather than set: a list stored in the file takes precedence, and the store
        // does not become dirty.
        g_StandardDefaults->RegisterDefaults({{"AppleLanguages", PropertyListValue::MakeArray(std::move(languages))}});
    }
    return *g_StandardDefaults;
}

// Deletes without saving, so unsynchronized changes are lost and references handed out earlier
// dangle.
void NSUserDefaults::ResetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_StandardDefaultsMutex);
    delete g_StandardDefaults;
    g_StandardDefaults = nullptr;
}

NSUserDefaults::NSUserDefaults(std::string path) : m_Path(std::move(path))
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
}

// Gathers a failure as text in `reason`; an empty reason means the parsed dictionary can be taken
// over. m_Dirty stays false on both paths, as loading is no change to save.
void NSUserDefaults::LoadLocked()
{
    struct stat info;
    if (stat(m_Path.c_str(), &info) != 0)
        return; // no file yet: an empty store
    std::string reason;
    std::string bytes;
    PropertyListValue value;
    // Tested before reading, so a huge file is not pulled into memory; exactly 64 << 20 = 67108864
    // bytes still passes.
    if (static_cast<uint64_t>(info.st_size) > kMaxUserDefaultsFileSize)
        reason = "larger than " + std::to_string(kMaxUserDefaultsFileSize >> 20) + " MiB";
    else if (!ReadContentsOfFile(m_Path, bytes, kMaxUserDefaultsFileSize))
        reason = bytes.size() > kMaxUserDefaultsFileSize ? "larger than " + std::to_string(kMaxUserDefaultsFileSize >> 20) + " MiB"
                                                         : std::string("cannot be read: ") + std::strerror(errno);
    else
    {
        std::string error;
        if (!ParsePropertyList(bytes.data(), bytes.size(), value, error))
            reason = error;
        else if (value.GetKind() != PropertyListValue::Kind::kDictionary)
            reason = "not a dictionary";
    }
    if (reason.empty())
    {
        for (auto& [key, item] : value.GetDictionary())
            m_Values.emplace(key, std::move(item));
        return;
    }
    // Keep the unreadable file for inspection under a free name and start empty.
    std::string aside;
    // lstat also sees a dangling symbolic link, so its name counts as taken; rename would replace
    // it.
    for (int n = 1; n < 1000000; ++n)
    {
        aside = m_Path + ".corrupt-" + std::to_string(n);
        struct stat existing;
        if (lstat(aside.c_str(), &existing) != 0)
            break;
    }
    const bool moved = rename(m_Path.c_str(), aside.c_str()) == 0;
    m_LoadReport = m_Path + ": " + reason + (moved ? "; moved aside to " + aside : "; could not be moved aside") + ", the preferences start empty";
    // Passed through "%s" because a path may contain percent signs. The report is written during
    // construction only, so LoadReport() can return a reference without locking.
    NSLog("%s", m_LoadReport.c_str());
}

// The pointer leads into one of the maps and is good only while the caller holds m_Mutex.
const PropertyListValue* NSUserDefaults::FindLocked(std::string_view key) const
{
    auto it = m_Values.find(key);
    if (it != m_Values.end())
        return &it->second;
    auto registered = m_Registered.find(key);
    return registered != m_Registered.end() ? &registered->second : nullptr;
}

// Fills both numeric forms in one locked read: a stored double 2.7 gives 'd', integer 2 and real
// 2.7. On false `out` is left as it was.
bool NSUserDefaults::GetNumber(std::string_view key, Number& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PropertyListValue* value = FindLocked(key);
    if (value == nullptr || !value->IsNumber())
        return false;
    out.objCType = value->ObjCType();
    out.integer = value->GetInteger();
    out.real = value->GetDouble();
    return true;
}

bool NSUserDefaults::GetString(std::string_view key, std::string& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PropertyListValue* value = FindLocked(key);
    if (value == nullptr || value->GetKind() != PropertyListValue::Kind::kString)
        return false;
    out = value->GetString();
    return true;
}

PropertyListValue NSUserDefaults::ObjectForKey(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PropertyListValue* value = FindLocked(key);
    return value != nullptr ? *value : PropertyListValue();
}

bool NSUserDefaults::HasValue(std::string_view key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return FindLocked(key) != nullptr;
}

// The checks come first, so a refused value changes neither the map nor m_Dirty; an accepted one
// marks the store dirty even if it equals the old value.
bool NSUserDefaults::SetLocked(std::string_view key, PropertyListValue value)
{
    if (!IsPropertyListText(key) || !CheckedValue(value))
        return false;
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        m_Values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
    m_Dirty = true;
    return true;
}

bool NSUserDefaults::SetInteger(std::string_view key, int64_t value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SetLocked(key, PropertyListValue::Integer(value));
}

// Keeps the float kind so that the writer prints 0.1f as 0.1, without the extra digits of its
// double form; after a reload the value is a double.
bool NSUserDefaults::SetFloat(std::string_view key, float value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SetLocked(key, PropertyListValue::Float(value));
}

bool NSUserDefaults::SetDouble(std::string_view key, double value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SetLocked(key, PropertyListValue::Double(value));
}

bool NSUserDefaults::SetBool(std::string_view key, bool value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SetLocked(key, PropertyListValue::Bool(value));
}

bool NSUserDefaults::SetObject(std::string_view key, const PropertyListValue& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return SetLocked(key, value);
}

// A value registered under the same key shows through again afterwards. An absent key leaves the
// store clean.
void NSUserDefaults::RemoveObjectForKey(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return;
    m_Values.erase(it);
    m_Dirty = true;
}

// Replaces an earlier registration of the same key and keeps the others. Nothing is checked as in
// SetLocked, because these values do not reach the writer.
void NSUserDefaults::RegisterDefaults(const PropertyListValue::Dictionary& values)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& [key, value] : values)
        m_Registered[key] = value;
}

std::string NSUserDefaults::LastError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastError;
}

void NSUserDefaults::SetSaveStageHook(SaveStageHook hook)
{
    g_SaveStageHook.store(hook, std::memory_order_release);
}

// Holds the lock throughout, so other users of the store wait for the disk. A failure returns with
// m_Dirty still set, so the next call tries again.
bool NSUserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Dirty)
        return true;
    // Copied, not moved, because the store must keep its values whatever becomes of the save.
    PropertyListValue::Dictionary sorted;
    for (const auto& [key, value] : m_Values)
        sorted.emplace(key, value);
    std::string text;
    std::string error;
    if (!WritePropertyListXML(PropertyListValue::MakeDictionary(std::move(sorted)), text, error))
    {
        m_LastError = m_Path + ": " + error;
        return false;
    }
    const size_t slash = m_Path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : m_Path.substr(0, slash);
    if (!MakeFolders(folder))
    {
        m_LastError = SystemErrorText("cannot create the folder", folder);
        return false;
    }
    // A temporary file of this process's own: two players sharing a home (tests, several runs)
    // would otherwise write into one file, and one rename would take away the other's.
    const std::string temporary = m_Path + ".tmp." + std::to_string(getpid());
    RunSaveStageHook(SaveStage::kBeforeWrite);
    // O_TRUNC clears what a killed process with the same id may have left behind.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        m_LastError = SystemErrorText("cannot create", temporary);
        return false;
    }
    // Two halves let kMidWrite find a partly written file: 1001 bytes go out as 500 and 501.
    const size_t half = text.size() / 2;
    bool ok = WriteAll(fd, text.data(), half);
    if (ok)
        RunSaveStageHook(SaveStage::kMidWrite);
    ok = ok && WriteAll(fd, text.data() + half, text.size() - half);
    // Flushed before the rename, or a power loss could leave the new name on contents that never
    // reached the disk.
    ok = ok && fsync(fd) == 0;
    // The message is made before close, which may change errno.
    if (!ok)
        m_LastError = SystemErrorText("cannot write", temporary);
    if (close(fd) != 0 && ok)
    {
        ok = false;
        m_LastError = SystemErrorText("cannot write", temporary);
    }
    if (!ok)
    {
        unlink(temporary.c_str());
        return false;
    }
    RunSaveStageHook(SaveStage::kBeforeRename);
    if (rename(temporary.c_str(), m_Path.c_str()) != 0)
    {
        m_LastError = SystemErrorText("cannot replace", m_Path);
        unlink(temporary.c_str());
        return false;
    }
    RunSaveStageHook(SaveStage::kAfterRename);
    // The rename is durable only once the folder itself is flushed.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here does not fail the save, as the new file is already in place.
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    m_Dirty = false;
    m_LastError.clear();
    return true;
}
