#include "Runtime/Misc/BuiltinResourceManager.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Misc/ResourceManager.h"
#include "Tests/Runtime/Misc/ResourceTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace SettingsFixtureNs;

namespace
{
class BuiltinResourceManagerTest : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // The default-resources file holds a few of the table's entries.
        const std::string file = WriteFile("default resources", {{10001, &ClassType::Texture2D}, {10100, &ClassType::Material},
                                                                    {10102, &ClassType::Font}, {10103, &ClassType::Texture2D},
                                                                    {10202, &ClassType::Texture2D}, {11000, &ClassType::MonoBehaviour}});
        m_Persistent->SetPathRemap(BuiltinResourceManager::kResourcePath, file.c_str());
        // A fresh manager, whatever an earlier start-up pass left (its manager may hold a table).
        m_HadManager = GetBuiltinResourceManager() != nullptr;
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        m_Builtin = GetBuiltinResourceManager();
    }
    void TearDown() override
    {
        DestroyBuiltinResourceManager();
        if (m_HadManager)
            CreateBuiltinResourceManager(); // as the start-up pass makes it
        ResourceTest::TearDown();
    }
    static std::string Error(const char* name) { return std::string("The resource ") + name + " could not be loaded from the resource file!"; }

    BuiltinResourceManager* m_Builtin = nullptr;
    bool m_HadManager = false;
};
} // namespace

TEST_F(BuiltinResourceManagerTest, BeforeTheTableOnlyTheSoftTextureIsLookedUp)
{
    ASSERT_NE(m_Builtin, nullptr);
    EXPECT_FALSE(m_Builtin->IsReady());
    EXPECT_TRUE(m_Builtin->GetEntries().empty());
    LogCapture log;
    EXPECT_EQ(m_Builtin->GetResource(&ClassType::Texture2D, "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(m_Builtin->GetResource(&ClassType::Texture2D, "Soft.psd"), nullptr);
    EXPECT_EQ(log.Count(Error("Soft.psd")), 1u);

    DestroyBuiltinResourceManager();
    EXPECT_EQ(GetBuiltinResourceManager(), nullptr);
    CreateBuiltinResourceManager();
    m_Builtin = GetBuiltinResourceManager();
    EXPECT_NE(m_Builtin, nullptr);
}

TEST_F(BuiltinResourceManagerTest, TheTableIsRegisteredInOrderAndSortedByNameThenClass)
{
    m_Builtin->InitializeResources();
    EXPECT_TRUE(m_Builtin->IsReady());
    EXPECT_EQ(m_Builtin->GetResourcePath(), "Library/ondrel default resources");
    const dynamic_array<BuiltinResourceEntry>& entries = m_Builtin->GetEntries();
    ASSERT_EQ(entries.size(), 73u);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const int names = std::strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(names < 0 || (names == 0 && entries[i - 1].type->persistentTypeID < entries[i].type->persistentTypeID)) << i;
    }
    // Instance ids follow registration order: the first rows, then the skin, the scripts, the rest.
    std::vector<BuiltinResourceEntry> byID(entries.begin(), entries.end());
    std::sort(byID.begin(), byID.end(), [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) { return a.instanceID < b.instanceID; });
    const int64_t kFirstRows[] = {17, 68, 69, 10001, 10100, 10101, 10102, 10103, 10202, 10206};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(byID[i].fileID, kFirstRows[i]) << i;
    EXPECT_EQ(byID[17].fileID, 10200);
    EXPECT_EQ(byID[25].fileID, 11001);
    EXPECT_STREQ(byID[36].name, "GameSkin/slidert humb hover.png");
    EXPECT_EQ(byID[51].fileID, 11981);
    EXPECT_STREQ(byID[64].name, "TemplateAsset");
    EXPECT_EQ(byID[69].fileID, 15000);
    EXPECT_STREQ(byID[72].name, "internalskinning.compute");
    EXPECT_EQ(byID[72].type, nullptr); // the compute-shader class is not in this build
    EXPECT_EQ(byID[0].instanceID, IDOf("library/ondrel default resources", 17)); // one file whatever the case
    EXPECT_EQ(m_Builtin->GetResourceInstanceID(&ClassType::Texture2D, "Soft.psd"), IDOf("Library/ondrel default resources", 10001));
    EXPECT_EQ(m_Builtin->GetResourceInstanceID(&ClassType::Mesh, "Soft.psd"), 0);

    // The three "Arial.ttf" entries: material, texture, font.
    std::vector<int32_t> arial;
    for (const BuiltinResourceEntry& entry : entries)
    {
        if (std::strcmp(entry.name, "Arial.ttf") == 0)
            arial.push_back(entry.type->persistentTypeID);
    }
    EXPECT_EQ(arial, (std::vector<int32_t>{21, 28, 128}));
}

TEST_F(BuiltinResourceManagerTest, LookupsLoadOnceMatchExactClassesAndUnload)
{
    m_Builtin->InitializeResources();
    TakeReads();
    Object* texture = m_Builtin->GetResource(&ClassType::Texture2D, "Arial.ttf");
    Object* font = m_Builtin->GetResource(&ClassType::Font, "Arial.ttf");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(texture, font);
    EXPECT_EQ(m_Builtin->GetResource(&ClassType::Texture2D, "Arial.ttf"), texture);
    EXPECT_EQ(TakeReads(), (std::vector<std::string>{"Texture2D:10103", "Font:10102"}));

    struct Miss
    {
        const TypeRecord* type;
        const char* name;
    };
    // No such entry; a base class of an entry's class; an entry whose stored object is of
    // another class; an entry the file lacks; a name without a table entry.
    const Miss kMisses[] = {{&ClassType::Mesh, "Soft.psd"}, {&ClassType::Object, "Soft.psd"}, {&ClassType::Texture, "Soft.psd"},
        {&ClassType::Mesh, "Cube.fbx"}, {&ClassType::Shader, "Internal-ErrorShader.shader"}, {&ClassType::Texture2D, "Nothing.png"},
        {nullptr, "Soft.psd"}};
    for (const Miss& miss : kMisses)
    {
        LogCapture log;
        EXPECT_EQ(m_Builtin->GetResource(miss.type, miss.name), nullptr) << miss.name;
        EXPECT_EQ(log.Count(Error(miss.name)), 1u) << miss.name;
    }
    EXPECT_EQ(TakeReads(), (std::vector<std::string>{"Texture2D:10202"})); // the cube entry's stored object was read, then refused

    // Unloading destroys the object but keeps the entry: the next lookup reads it again.
    const int32_t id = texture->GetInstanceID();
    m_Builtin->UnloadResource(&ClassType::Texture2D, "Arial.ttf");
    EXPECT_EQ(GetInstanceIDMap()->Find(id), nullptr);
    Object* reloaded = m_Builtin->GetResource(&ClassType::Texture2D, "Arial.ttf");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), id);
    EXPECT_EQ(TakeReads(), (std::vector<std::string>{"Texture2D:10103"}));

    // The managed side: the wrapper when its class is the requested class or derives from it.
    ASSERT_TRUE(m_ManagedRuntime);
    EXPECT_NE(m_Builtin->GetResourceForScripting(mr::ClassOf<FixtureFont>(), "Arial.ttf"), nullptr);
    EXPECT_NE(GetBuiltinResourceForScripting(mr::ClassOf<FixtureTexture>(), "Soft.psd"), nullptr);
    mr::Object* viaBinding =
        ResourcesBindings::Resources_GetBuiltinResource(SystemTypeOf(mr::ClassOf<FixtureTexture>()), mirrak_string_new("Arial.ttf"));
    ASSERT_NE(viaBinding, nullptr);
    EXPECT_EQ(static_cast<FixtureEngineObject*>(viaBinding)->instanceID, id);
    {
        // The material entry's wrapper is not a font: null without a message.
        GetResourceScriptingHooks().findNativeTypeForClass = [](mr::ManagedClass*) -> const TypeRecord* { return &ClassType::Material; };
        LogCapture log;
        EXPECT_EQ(m_Builtin->GetResourceForScripting(mr::ClassOf<FixtureFont>(), "Arial.ttf"), nullptr);
        EXPECT_TRUE(log.Entries().empty());
    }

    // After unloading everything every lookup fails.
    m_Builtin->UnloadAllResources();
    EXPECT_TRUE(m_Builtin->GetEntries().empty());
    EXPECT_EQ(GetInstanceIDMap()->Find(id), nullptr);
    LogCapture log;
    EXPECT_EQ(m_Builtin->GetResource(&ClassType::Texture2D, "Soft.psd"), nullptr);
    EXPECT_EQ(m_Builtin->GetResource(&ClassType::Mesh, "Cube.fbx"), nullptr);
    EXPECT_EQ(log.Count(Error("Cube.fbx")), 1u);
    EXPECT_EQ(log.Count(Error("Soft.psd")), 1u);
}
