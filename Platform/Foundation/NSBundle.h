// Bundles of the framework stand-in: the application's main bundle (the folder holding "Data"
// and "Info.plist"), other bundles by path, and the system frameworks this machine stands in
// for, which can be loaded and unloaded and offer their functions by name.
// The main bundle is made on first use on the main thread; bundles are read from any thread.
#pragma once

#include <mutex>
#include <string>

#include "Platform/Foundation/NSObject.h"
#include "Platform/Foundation/PropertyList.h"

struct SystemFrameworkSymbol
{
    const char* name;
    void* address;
};

class NSBundle : public NSObject
{
public:
    const char* ClassName() const override { return "NSBundle"; }

    /// The bundle at GetBundlePath().
    static NSBundle* MainBundle();
    /// Forgets the main bundle, so the next MainBundle() reads the bundle path again (tests).
    static void ResetMainBundle();
    /// A bundle for a folder that exists or a system framework this machine stands in for (the
    /// same object for every call with that framework's path); else nil.
    static NSRef<NSBundle> BundleWithPath(const std::string& path);

    const std::string& BundlePath() const { return m_Path; }
    /// "CFBundleIdentifier" of the info dictionary; empty when there is none.
    std::string BundleIdentifier() const;
    /// "Info.plist" of the bundle, read once; an empty dictionary when it is missing, and also
    /// when it is malformed or not a dictionary (reported once with the file and the line).
    const PropertyListValue& InfoDictionary() const;
    const PropertyListValue* ObjectForInfoDictionaryKey(const std::string& key) const;
    /// "<bundle>/<name>.<type>" when that file exists; empty otherwise.
    std::string PathForResource(const std::string& name, const std::string& type) const;
    /// The main bundle's running executable; "<bundle>/<CFBundleExecutable>" for others.
    std::string ExecutablePath() const;

    bool Load();
    void Unload();
    bool IsLoaded() const { return m_Loaded; }
    /// A loaded framework's function by name; null when unloaded or unknown.
    void* FunctionPointerForName(const char* name) const;

private:
    explicit NSBundle(std::string path, const SystemFrameworkSymbol* symbols, bool isMain);

    std::string m_Path;
    const SystemFrameworkSymbol* m_Symbols; // null-terminated; null for plain folders
    bool m_IsMain;
    bool m_Loaded = false;
    mutable std::once_flag m_InfoOnce;
    mutable PropertyListValue m_Info;
};

/// The symbols of the system framework at `path`, or null (SystemFrameworks.cpp).
const SystemFrameworkSymbol* FindSystemFramework(const std::string& path);
