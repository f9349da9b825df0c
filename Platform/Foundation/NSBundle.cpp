/*
 * Finds bundles by path and answers questions about their property list, resources and functions.
 * A bundle is the main one, a plain folder or a system framework; a symbol table marks the
 * framework, and that choice decides what the other methods do. The main bundle and the frameworks
 * are shared objects, while a plain folder gets a new object per call. The info dictionary is read
 * on first demand, and the identifier and executable lookups go through it.
 */
#include "Platform/Foundation/NSBundle.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "Platform/Folders/BundlePath.h"
#include "Platform/Foundation/NSData.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/SystemInfo/SystemInfo.h"

namespace
{
std::mutex g_MainBundleMutex;
NSBundle* g_MainBundle = nullptr;

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

NSBundle::NSBundle(std::string path, const SystemFrameworkSymbol* symbols, bool isMain)
    : m_Path(std::move(path)), m_Symbols(symbols), m_IsMain(isMain)
{
}

NSBundle* NSBundle::MainBundle()
{
    std::lock_guard<std::mutex> lock(g_MainBundleMutex);
    // The bundle path is read here once; a later change of it shows only after ResetMainBundle.
    // The returned pointer carries no reference for the caller.
    if (g_MainBundle == nullptr)
        g_MainBundle = new NSBundle(GetBundlePath(), nullptr, true);
    return g_MainBundle;
}

void NSBundle::ResetMainBundle()
{
    std::lock_guard<std::mutex> lock(g_MainBundleMutex);
    if (g_MainBundle != nullptr)
        g_MainBundle->Release();
    g_MainBundle = nullptr;
}

NSRef<NSBundle> NSBundle::BundleWithPath(const std::string& path)
{
    // Frameworks are looked up before the disk, so their path need not exist as a folder. Paths
    // are compared as exact text.
    if (const SystemFrameworkSymbol* symbols = FindSystemFramework(path))
    {
        // One bundle per framework, so its loaded state is the framework's.
        // Kept for the process's lifetime (never destroyed, so no exit-time order matters).
        static std::mutex frameworksMutex;
        static std::vector<NSBundle*>* frameworks = new std::vector<NSBundle*>();
        std::lock_guard<std::mutex> lock(frameworksMutex);
        for (NSBundle* framework : *frameworks)
            if (framework->m_Path == path)
                return NSRef<NSBundle>(framework);
        frameworks->push_back(new NSBundle(path, symbols, false));
        return NSRef<NSBundle>(frameworks->back());
    }
    if (!IsFolder(path))
        return nullptr;
    // Each call makes a separate object with its own loaded flag and cached info dictionary.
    return NSRef<NSBundle>::Adopt(new NSBundle(path, nullptr, false));
}

const PropertyListValue& NSBundle::InfoDictionary() const
{
    std::call_once(m_InfoOnce, [this] {
        // Set before anything can fail, so each early return below leaves an empty dictionary.
        // call_once also means that a failure is not retried and later edits of the file are not
        // seen.
        m_Info = PropertyListValue::MakeDictionary();
        if (m_Symbols != nullptr)
            return;
        const std::string path = m_Path + "/Info.plist";
        std::string bytes;
        if (!ReadContentsOfFile(path, bytes))
            return;
        PropertyListValue value;
        std::string error;
        if (!ParsePropertyList(bytes.data(), bytes.size(), value, error))
        {
            NSLog("%s: %s (the bundle's info dictionary is left empty)", path.c_str(), error.c_str());
            return;
        }
        if (value.GetKind() != PropertyListValue::Kind::kDictionary)
        {
            NSLog("%s:1: the property list is not a dictionary (the bundle's info dictionary is left empty)", path.c_str());
            return;
        }
        m_Info = std::move(value);
    });
    return m_Info;
}

const PropertyListValue* NSBundle::ObjectForInfoDictionaryKey(const std::string& key) const
{
    return InfoDictionary().Find(key);
}

std::string NSBundle::BundleIdentifier() const
{
    const PropertyListValue* value = ObjectForInfoDictionaryKey("CFBundleIdentifier");
    return value != nullptr && value->GetKind() == PropertyListValue::Kind::kString ? value->GetString() : std::string();
}

std::string NSBundle::PathForResource(const std::string& name, const std::string& type) const
{
    // Without slashes the result lies directly in the bundle folder; a name of ".." is a folder
    // and fails the file check. "logo" with "png" looks for "logo.png", and an empty type adds no
    // dot.
    if (name.empty() || name.find('/') != std::string::npos || type.find('/') != std::string::npos)
        return std::string();
    std::string path = m_Path + "/" + name;
    if (!type.empty())
        path += "." + type;
    return IsFile(path) ? path : std::string();
}

std::string NSBundle::ExecutablePath() const
{
    if (m_IsMain)
        return GetExecutablePath();
    const PropertyListValue* value = ObjectForInfoDictionaryKey("CFBundleExecutable");
    if (value == nullptr || value->GetKind() != PropertyListValue::Kind::kString)
        return std::string();
    // Built from the dictionary alone; whether the file exists is not checked.
    return m_Path + "/" + value->GetString();
}

bool NSBundle::Load()
{
    // Loading is just a flag that opens FunctionPointerForName. It is not counted, so for a shared
    // framework one Unload undoes every Load.
    m_Loaded = true;
    return true;
}

void NSBundle::Unload()
{
    m_Loaded = false;
}

void* NSBundle::FunctionPointerForName(const char* name) const
{
    if (!m_Loaded || m_Symbols == nullptr || name == nullptr)
        return nullptr;
    // The table ends at the entry whose name is null.
    for (const SystemFrameworkSymbol* symbol = m_Symbols; symbol->name != nullptr; ++symbol)
        if (std::strcmp(symbol->name, name) == 0)
            return symbol->address;
    return nullptr;
}
