// BuiltinResourceManager: the table of assets that ship in the engine's default-resources file
// (shaders, the default font, primitive meshes, the GUI skin and its textures, UI scripts), each
// known by name, class and local identifier, handed out on request and loaded through the
// persistent manager the first time. One process-wide instance, created by a runtime-initialise
// callback and destroyed by its cleanup. Main thread only; the table has no lock.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class Object;
struct TypeRecord;
namespace mr
{
struct ManagedClass;
}

struct BuiltinResourceEntry
{
    const char* name;         // not owned
    const TypeRecord* type;   // not owned; null for a class absent from this build
    int64_t fileID;           // local identifier inside the default-resources file
    int32_t instanceID;       // assigned by the persistent manager at registration
};

class BuiltinResourceManager
{
public:
    static constexpr const char* kResourcePath = "Library/ondrel default resources";

    BuiltinResourceManager();
    BuiltinResourceManager(const BuiltinResourceManager&) = delete;
    BuiltinResourceManager& operator=(const BuiltinResourceManager&) = delete;

    // Sets the path and the ready flag, registers the whole table in its order (so instance ids
    // follow that order) and sorts it by name, then persistent class id. Graphics start-up calls
    // it once.
    void InitializeResources();
    // Appends one entry with the persistent manager's instance id for (path, fileID); the table
    // is sorted only by InitializeResources.
    int32_t RegisterResource(int64_t fileID, const char* name, const TypeRecord* type);

    // The entry's instance id, or 0 when there is none; loads nothing.
    int32_t GetResourceInstanceID(const TypeRecord* type, const char* name) const;
    // The object of the entry (name, exact type), loaded on first use; null and the error "The
    // resource <name> could not be loaded from the resource file!" when there is none, it cannot
    // be loaded or it is of another class. Before InitializeResources only "Soft.psd" is looked
    // up; other names answer null without a message.
    Object* GetResource(const TypeRecord* type, const char* name);
    // Destroys the entry's loaded object; the entry stays, so a later GetResource reloads it.
    void UnloadResource(const TypeRecord* type, const char* name);
    // Destroys every loaded object of the table and empties it; every later lookup fails.
    void UnloadAllResources();

    // The native side of Resources.GetBuiltinResource: the wrapper of the resource of the
    // managed class's engine type when the wrapper's class is the class or derives from it.
    ScriptingObjectPtr GetResourceForScripting(mr::ManagedClass* klass, const char* path);

    const dynamic_array<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }
    const core::string& GetResourcePath() const { return m_ResourcePath; }
    bool IsReady() const { return m_Ready; }

private:
    const BuiltinResourceEntry* Find(const TypeRecord* type, const char* name) const;

    dynamic_array<BuiltinResourceEntry> m_Entries;
    core::string m_ResourcePath;
    bool m_Ready = false;
};

// The manager, or null outside the runtime initialise/cleanup span.
BuiltinResourceManager* GetBuiltinResourceManager();
// What the runtime-initialise and cleanup callbacks do (also for tests).
void CreateBuiltinResourceManager();
void DestroyBuiltinResourceManager();
