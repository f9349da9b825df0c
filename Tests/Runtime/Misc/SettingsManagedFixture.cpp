/*
 * Describes the fixture classes to the managed runtime, starts that runtime over a temporary
 * metadata file, and gives engine objects managed wrappers. The probe methods report by appending
 * their names to a shared list. The runtime is process-wide, so a successful start does its work
 * once and later calls find the assembly open.
 */
#include "Tests/Runtime/Misc/SettingsManagedFixture.h"

#include <cstdlib>
#include <filesystem>

#include "Platform/ManagedRuntime/ClassRecord.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/MetadataFile.h"
#include "Runtime/BaseClasses/Object.h"

using namespace SettingsFixtureNs;

MR_DESCRIBE(InitProbe, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "InitProbe");
    MR_STATIC_METHOD(c, First, mr::Public);
    MR_STATIC_METHOD(c, Second, mr::Public);
    MR_STATIC_METHOD(c, Throws, mr::Public);
    MR_STATIC_METHOD(c, TakesInt, mr::Public);
}

MR_DESCRIBE(DerivedProbe, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "DerivedProbe");
    // First is not registered here; a lookup on this class has to reach the parent to find it.
    MR_STATIC_METHOD(c, Own, mr::Public);
}

MR_DESCRIBE(FixtureEngineObject, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "FixtureEngineObject");
    MR_FIELD(c, instanceID, mr::Public);
}

MR_DESCRIBE(FixtureTexture, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "FixtureTexture");
}

MR_DESCRIBE(FixtureMaterial, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "FixtureMaterial");
}

MR_DESCRIBE(FixtureGameObject, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "FixtureGameObject");
}

MR_DESCRIBE(FixtureComponent, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "FixtureComponent");
}

MR_DESCRIBE(FixtureFont, c)
{
    c.Name(kSettingsFixtureAssembly, "SettingsFixtureNs", "FixtureFont");
}

namespace SettingsFixtureNs
{
std::vector<std::string>& InitializeOnLoadCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

void InitProbe::First()
{
    InitializeOnLoadCalls().push_back("First");
}

void InitProbe::Second()
{
    InitializeOnLoadCalls().push_back("Second");
}

void InitProbe::Throws()
{
    // Recorded before the throw, because nothing after it runs.
    InitializeOnLoadCalls().push_back("Throws");
    mr::Throw<System::InvalidOperationException>(u"init failed"_ms);
}

void InitProbe::TakesInt(int32_t)
{
    InitializeOnLoadCalls().push_back("TakesInt");
}

void DerivedProbe::Own()
{
    InitializeOnLoadCalls().push_back("Own");
}
} // namespace SettingsFixtureNs

bool StartManagedRuntimeForSettingsTests()
{
    if (mirrak_domain_assembly_open(mirrak_domain_get(), kSettingsFixtureAssembly) != nullptr)
        return true;
    static std::string s_Folder;
    // The folder name is static, so a call after a start that failed further on reuses the folder
    // rather than creating another.
    if (s_Folder.empty())
    {
        char pattern[] = "/tmp/settings-managed-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        s_Folder = pattern;
    }
    mr::GcHeap::Initialize();
    mr::RunPendingDescriptions(); // the images exist once the classes are described
    std::vector<std::string> assemblies;
    for (mr::ManagedImage* image : mr::ClassRegistry::Get().Images())
        assemblies.push_back(image->m_Name);
    // Written under the same folder that is then set as the data directory, and before
    // mirrak_init, which starts the runtime over it.
    if (!mr::WriteMetadataFile(s_Folder + "/Metadata/global-metadata.dat", assemblies))
        return false;
    mirrak_set_data_dir(s_Folder.c_str());
    return mirrak_init("SettingsTests") && mirrak_domain_assembly_open(mirrak_domain_get(), kSettingsFixtureAssembly) != nullptr;
}

mr::Object* SystemTypeOf(mr::ManagedClass* klass)
{
    return mirrak_type_get_object(mirrak_class_get_type(klass));
}

FixtureScriptingInvoker::FixtureScriptingInvoker() : m_Previous(Scripting::SetScriptingInvoker(this))
{
}

FixtureScriptingInvoker::~FixtureScriptingInvoker()
{
    // Frees the strong handles so the wrappers can be collected. The previous invoker is then put
    // back, so nested invokers must be destroyed in reverse order of creation.
    for (const auto& [id, handle] : m_Wrappers)
        mirrak_gchandle_free(handle);
    Scripting::SetScriptingInvoker(m_Previous);
}

const TypeRecord* FixtureScriptingInvoker::NativeTypeOf(mr::ManagedClass* klass) const
{
    // Linear search by value; with two engine types mapped to one class, the one first in the
    // map's pointer order is returned.
    for (const auto& [type, mapped] : m_Classes)
    {
        if (mapped == klass)
            return type;
    }
    return nullptr;
}

ScriptingObjectPtr FixtureScriptingInvoker::GetOrCreateWrapper(Object* object)
{
    const auto known = m_Wrappers.find(object->GetInstanceID());
    if (known != m_Wrappers.end())
        return mirrak_gchandle_get_target(known->second);
    const auto mapped = m_Classes.find(object->GetType());
    // An engine type without a mapping gets no wrapper, and nothing is stored, so a later Map call
    // still takes effect.
    if (mapped == m_Classes.end())
        return nullptr;
    mr::Object* wrapper = mirrak_object_new(mapped->second);
    // The cast holds only for mapped classes that derive from FixtureEngineObject.
    static_cast<FixtureEngineObject*>(wrapper)->instanceID = object->GetInstanceID();
    m_Wrappers[object->GetInstanceID()] = mirrak_gchandle_new(wrapper, false);
    return wrapper;
}
