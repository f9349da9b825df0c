// The configuration asset read through the persistent manager from a file an older build wrote:
// its stored form holds only the first 27 fields, which take their stored values, while the last
// ten keep the class's defaults. (The player's run reads the data-folder writer's current form:
// Player.EndToEnd.)
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace
{
// Type-name tag for ObjectTransferVia, so that the script asset is written under the type name
// MonoScript.
struct StoredScriptTypeName
{
    static constexpr const char* kTypeName = "MonoScript";
};

// Fixture for tests that write asset files into a temporary folder and read them back through a
// real persistent manager. The manager lives from SetUp to TearDown, so each test starts with no
// file loaded.
class GameConfigStoredTest : public GameTestSupport::GameTest
{
protected:
    TemporaryFolder folder;
    std::unique_ptr<PathNamePersistentManager> manager;
    // Instance ids of the objects read from files. A test must add each id it loads, since
    // TearDown deletes just these; ids are kept instead of pointers so that an object already gone
    // is skipped.
    std::vector<int32_t> loaded;

    void SetUp() override
    {
        GameTest::SetUp();
        CreateFileSystem();
        manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    }
    void TearDown() override
    {
        for (int32_t id : loaded)
            if (Object* object = Object::IDToPointer(id))
                DeleteObjectInternal(object);
        // The manager goes after the loaded objects but before the base class takes the harness
        // down.
        manager.reset();
        GameTest::TearDown();
    }
    // Builds the whole file in memory, then writes it unchanged in binary mode. The temporary
    // stream closes at the end of the statement, so the file is complete when the method returns.
    void Write(const std::string& name, const SerializedFileBuilder& builder)
    {
        const std::vector<uint8_t> bytes = builder.Build();
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(GameConfigStoredTest, AnOlderFormKeepsTheDefaultsOfTheFieldsItLacks)
{
    // "scripts.assets": GameConfig's script asset at path id 1.
    {
        MonoScript& script = harness.ScriptFor(mr::ClassOf<Brelloq::GameConfig>());
        ObjectTransferVia<StoredScriptTypeName> out{&script};
        TypeTree tree;
        // The tree comes from the same live script whose bytes are written below, so the layout
        // the file declares matches its content.
        GenerateTypeTree(script, tree, 0);
        SerializedFileBuilder builder;
        BuilderType type;
        type.classID = 115;
        type.tree = &tree;
        builder.types.push_back(type);
        BuilderObject object;
        // Path id 1 is what config.assets uses to name this script, both in its script type entry
        // and in m_Script.
        object.pathID = 1;
        object.bytes = WriteBytes(out);
        builder.objects.push_back(object);
        Write("scripts.assets", builder);
    }
    // "config.assets": the asset under the older layout, every stored value off its default.
    mr::Ref<GameFixture::StoredConfigHead> head = OndrelEngine::ScriptableObject::CreateInstance<GameFixture::StoredConfigHead>();
    // The values differ from the defaults so that a field the reader skipped shows up: releaseMode
    // would stay true, networkTimeout 5 and sceneStartDelay 0.5.
    head->releaseMode = false;
    head->restrictedMode = true;
    head->variant = 5;
    head->versionName = u"3_1"_ms;
    head->buildNumber = 77;
    head->displayName = u"Brelloq"_ms;
    head->levelLimitBase = 4;
    head->openLevelsCount = 6;
    head->checkUrlsOnline = true;
    head->networkTimeout = 9.0f;
    head->sceneStartDelay = 1.25f;
    head->reviewDelaySeconds = 30;
    // One entry tells the stored list from the constructor's, which is empty.
    head->texts26 = mr::New<Brelloq::GameConfig::TextList>();
    head->texts26->Add(u"kept"_ms);
    head->texts27 = mr::New<Brelloq::GameConfig::TextList>();
    Object& headNative = *GameTestSupport::NativeOf(head);
    TypeTree tree;
    GenerateTypeTree(headNative, tree, 0);
    const std::vector<uint8_t> headBytes = WriteObjectBytes(headNative, 0);
    // The behaviour's own part: game object, enabled, script and (empty) name take 32 bytes.
    ASSERT_GT(headBytes.size(), 32u);
    SerializedFileBuilder builder;
    BuilderType type;
    type.classID = 114;
    type.tree = &tree;
    // Index into scriptTypes, whose single entry is added just below.
    type.scriptTypeIndex = 0;
    builder.types.push_back(type);
    // File index 1 is the first entry of externals, since 0 means no other file; the second 1 is
    // the script's path id.
    builder.scriptTypes.push_back(BuilderScriptType{1, 1});
    BuilderExternal scripts;
    // The same full path is passed to LoadFileCompletely below, so the reference leads to the file
    // loaded there.
    scripts.pathName = folder / "scripts.assets";
    builder.externals.push_back(scripts);
    BuilderObject object;
    object.pathID = 1;
    // A reference is a 4-byte file index and an 8-byte path id. The part written by hand is
    // therefore 12 + 4 + 12 + 4 = 32 bytes, the length cut from headBytes below.
    builder.Put<int32_t>(object.bytes, 0); // m_GameObject: none
    builder.Put<int64_t>(object.bytes, 0);
    object.bytes.insert(object.bytes.end(), {1, 0, 0, 0}); // m_Enabled, aligned
    builder.Put<int32_t>(object.bytes, 1); // m_Script: scripts.assets, path id 1
    builder.Put<int64_t>(object.bytes, 1);
    builder.Put<int32_t>(object.bytes, 0); // m_Name: empty
    // The first 32 bytes of the head would name its own class as the script. They are replaced by
    // the part above, which names GameConfig, and the field values follow unchanged.
    object.bytes.insert(object.bytes.end(), headBytes.begin() + 32, headBytes.end());
    builder.objects.push_back(object);
    Write("config.assets", builder);
    // The tree and bytes are already taken, so from here on the values can come only from the
    // file.
    OndrelEngine::Object::DestroyImmediate(head);

    // LoadFileCompletely answers whether the load failed.
    ASSERT_FALSE(manager->LoadFileCompletely(core::string((folder / "scripts.assets").c_str())));
    // Loaded second, so that the script it refers to is already there.
    ASSERT_FALSE(manager->LoadFileCompletely(core::string((folder / "config.assets").c_str())));
    const int32_t id = manager->PathAndPathIDToInstanceID(core::string((folder / "config.assets").c_str()), 1);
    // Recorded before the assertions, so TearDown deletes the object even if one of them ends the
    // test early.
    loaded.push_back(id);
    Object* native = Object::IDToPointer(id);
    ASSERT_NE(native, nullptr);
    mr::Ref<Brelloq::GameConfig> config =
        mr::As<Brelloq::GameConfig>(mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapper(native))));
    // The cast gives null for another class, so this also shows that m_Script led to GameConfig
    // and not to the class that supplied the bytes.
    ASSERT_TRUE(config);
    // The stored fields took their values.
    EXPECT_FALSE(config->releaseMode);
    EXPECT_TRUE(config->restrictedMode);
    EXPECT_EQ(config->variant, 5);
    EXPECT_EQ(config->versionName.ToUtf8(), "3_1");
    EXPECT_EQ(config->buildNumber, 77);
    EXPECT_EQ(config->displayName.ToUtf8(), "Brelloq");
    EXPECT_EQ(config->levelLimitBase, 4);
    EXPECT_EQ(config->openLevelsCount, 6);
    EXPECT_TRUE(config->checkUrlsOnline);
    EXPECT_EQ(config->networkTimeout, 9.0f);
    EXPECT_EQ(config->sceneStartDelay, 1.25f);
    EXPECT_EQ(config->reviewDelaySeconds, 30);
    ASSERT_TRUE(config->texts26);
    EXPECT_EQ(config->texts26->get_Count(), 1);
    // The ten it lacks kept the constructor's defaults.
    ASSERT_TRUE(config->texts28);
    EXPECT_EQ(config->texts28->get_Count(), 3);
    EXPECT_EQ(config->pickingValues.get_Length(), 0);
    EXPECT_EQ(config->number31, 0);
    EXPECT_EQ(config->factor32, 1.0f);
    EXPECT_EQ(config->textWrapWidth, 25);
    EXPECT_EQ(config->tallScreenSizeFactor, 1.1f);
    // And the queries read them.
    Brelloq::AssetSingleton<Brelloq::GameConfig>::StaticsStorage().instance = config;
    // The static queries read the instance set above: 3_1 becomes 3.1, and build number 77 is
    // appended after a dot.
    EXPECT_EQ(Brelloq::GameConfig::GetVersionText().ToUtf8(), "3.1.77");
    EXPECT_TRUE(Brelloq::GameConfig::IsVariant5());
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}
} // namespace
