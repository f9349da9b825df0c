#pragma once
// Shared by the resource-manager and built-in resource tests: fixture classes for the engine
// classes the resources use (scripts and fonts besides the object model fixture's), a persistent
// manager over a temporary folder, files of fixture objects, a record of every object read, and
// managed wrappers of the fixture classes.
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Misc/ResourceScriptingHooks.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Misc/SettingsManagedFixture.h"
#include "Tests/Runtime/Serialize/PersistentTestSupport.h"

using ScriptThing = Thing<ClassType::MonoScript>;
using FontThing = Thing<ClassType::Font>;

struct ResourceObject
{
    int64_t pathID;
    const TypeRecord* type;
};

class ResourceTest : public ObjectModelFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a serialized file of fixture objects (object p holds a = p) into the folder.
    std::string WriteFile(const std::string& name, const std::vector<ResourceObject>& objects);
    int32_t IDOf(const std::string& path, int64_t pathID);
    // Every fixture object read since the last call, as "<class>:<a>".
    std::vector<std::string> TakeReads();

    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::unique_ptr<FixtureScriptingInvoker> m_Invoker;
    ClassImplementation m_SavedScript;
    ClassImplementation m_SavedFont;
    bool m_ManagedRuntime = false;
};
