#include "Tests/Runtime/Misc/ResourceTestSupport.h"

#include <filesystem>
#include <fstream>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
std::vector<std::string> g_ResourceReads;

// The fixture object's first value, read through its own class.
template<TypeRecord&... Records>
int32_t ResourceThingValue(Object& object)
{
    // The fold over || stops at the first matching record, and the cast happens only after the
    // type has been compared. An object of an unlisted type yields 0.
    int32_t value = 0;
    (void)((object.GetType() == &Records ? (value = static_cast<Thing<Records>&>(object).m_A, true) : false) || ...);
    return value;
}

void RecordResourceRead(Object& object)
{
    // These are the same seven classes WriteFile can store, so an object with path ID 1 and type
    // Texture2D is logged as "Texture2D:1".
    const int32_t value = ResourceThingValue<ClassType::Material, ClassType::Texture2D, ClassType::MonoBehaviour, ClassType::GameObject,
        ClassType::Transform, ClassType::MonoScript, ClassType::Font>(object);
    g_ResourceReads.push_back(std::string(object.GetType()->className) + ":" + std::to_string(value));
}

const TypeRecord* FixtureNativeTypeOf(mr::ManagedClass* klass)
{
    // The cast relies on the installed invoker being the fixture's own; without one, the class has
    // no native type.
    auto* invoker = static_cast<FixtureScriptingInvoker*>(Scripting::GetScriptingInvoker());
    return invoker != nullptr ? invoker->NativeTypeOf(klass) : nullptr;
}
} // namespace

void ResourceTest::SetUp()
{
    m_SavedScript = GetClassImplementation(ClassType::MonoScript);
    m_SavedFont = GetClassImplementation(ClassType::Font);
    // A copy of the current implementation is changed in just factory and size, so its other
    // members stay as they were.
    ClassImplementation script = m_SavedScript;
    script.factory = &ScriptThing::Produce;
    script.size = sizeof(ScriptThing);
    AttachClassImplementation(ClassType::MonoScript, script);
    ClassImplementation font = m_SavedFont;
    font.factory = &FontThing::Produce;
    font.size = sizeof(FontThing);
    AttachClassImplementation(ClassType::Font, font);
    // The replacements above are attached before the object model starts and are undone only after
    // it has ended.
    ObjectModelFixture::SetUp();
    BuildManagerTypeTable();
    CreateFileSystem();
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "resourcesXXXXXX").string();
    m_Folder = mkdtemp(pattern.data());
    m_Persistent = std::make_unique<PathNamePersistentManager>(kMemManager);
    g_ResourceReads.clear();
    g_OnThingRead = &RecordResourceRead;

    m_ManagedRuntime = StartManagedRuntimeForSettingsTests();
    m_Invoker = std::make_unique<FixtureScriptingInvoker>();
    using namespace SettingsFixtureNs;
    m_Invoker->Map(&ClassType::Texture2D, mr::ClassOf<FixtureTexture>());
    m_Invoker->Map(&ClassType::Material, mr::ClassOf<FixtureMaterial>());
    m_Invoker->Map(&ClassType::GameObject, mr::ClassOf<FixtureGameObject>());
    m_Invoker->Map(&ClassType::Transform, mr::ClassOf<FixtureComponent>());
    m_Invoker->Map(&ClassType::Font, mr::ClassOf<FixtureFont>());
    m_Invoker->Map(&ClassType::Object, mr::ClassOf<FixtureEngineObject>());
    GetResourceScriptingHooks().findNativeTypeForClass = &FixtureNativeTypeOf;
}

void ResourceTest::TearDown()
{
    // The hooks are reset first, because one of them looks up the invoker that the next line
    // destroys, and tests may have installed their own.
    GetResourceScriptingHooks() = ResourceScriptingHooks();
    m_Invoker.reset();
    g_OnThingRead = nullptr;
    ClearGameManagerTable();
    m_Persistent.reset();
    std::error_code error;
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::filesystem::remove_all(m_Folder, error);
    ObjectModelFixture::TearDown();
    AttachClassImplementation(ClassType::MonoScript, m_SavedScript);
    AttachClassImplementation(ClassType::Font, m_SavedFont);
}

std::string ResourceTest::WriteFile(const std::string& name, const std::vector<ResourceObject>& objects)
{
    static const TypeRecord* const kClasses[] = {&ClassType::Material, &ClassType::Texture2D, &ClassType::MonoBehaviour,
        &ClassType::GameObject, &ClassType::Transform, &ClassType::MonoScript, &ClassType::Font};
    // The builder keeps plain pointers to the trees, so they must live until Build returns; each
    // is allocated separately, so growing the vector does not move it.
    std::vector<std::unique_ptr<TypeTree>> trees;
    SerializedFileBuilder builder;
    for (const TypeRecord* type : kClasses)
    {
        trees.push_back(std::make_unique<TypeTree>(ThingTree(*type)));
        BuilderType entry;
        entry.classID = type->persistentTypeID;
        entry.tree = trees.back().get();
        builder.types.push_back(entry);
    }
    for (const ResourceObject& object : objects)
    {
        BuilderObject entry;
        entry.pathID = object.pathID;
        entry.bytes = ThingBytes(builder, static_cast<int32_t>(object.pathID), 0);
        // The position in kClasses is also the position in builder.types, so a GameObject gets
        // type index 3.
        for (size_t i = 0; i < sizeof(kClasses) / sizeof(kClasses[0]); ++i)
        {
            if (kClasses[i] == object.type)
                entry.type = static_cast<int32_t>(i);
        }
        builder.objects.push_back(entry);
    }
    const std::vector<uint8_t> bytes = builder.Build();
    const std::string path = m_Folder + "/" + name;
    // The stream closes when the function returns, so the file is complete before the caller uses
    // the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

int32_t ResourceTest::IDOf(const std::string& path, int64_t pathID)
{
    return m_Persistent->PathAndPathIDToInstanceID(core::string(path.c_str(), path.size()), pathID);
}

std::vector<std::string> ResourceTest::TakeReads()
{
    // Swapping empties the log, so each call returns only the reads since the previous one.
    std::vector<std::string> reads;
    reads.swap(g_ResourceReads);
    return reads;
}
