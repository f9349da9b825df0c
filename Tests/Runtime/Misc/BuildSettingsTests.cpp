/*
 * Checks how BuildSettings is registered, laid out, read and written, and how it answers questions
 * about scenes. The fixture builds one serialized image by hand. Most tests feed that image,
 * whole, altered or cut short, through the plain stream reader, the reader that checks against a
 * type tree, or both, and then compare the getters and the rewritten bytes. Because the image is a
 * flat run of fields, its order must match the stored layout that the first test spells out node
 * by node. Adding, removing or moving a serialized field means changing that node list, the image
 * and the byte offsets computed from its tail together.
 */
#include "Runtime/Misc/BuildSettings.h"

#include <gtest/gtest.h>

#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"

namespace
{
class BuildSettingsTest : public SettingsTest
{
protected:
    BuildSettings* MakeSettings() { return Make<BuildSettings>(ClassType::BuildSettings); }

    // A populated image: two scenes, one of each other list, hashes and two graphics APIs.
    static ImageWriter Image(const char* version = "2026.1.0f1", int32_t firstHashClass = 28)
    {
        // The calls below follow the serialized field order exactly, since nothing in the bytes
        // names a field. With the default version the image is 284 bytes: 172 up to the class
        // hashes, then 112 for the two hash maps and the API list.
        ImageWriter image;
        image.Int(2).String("Assets/Scenes/Main.ondrel").String("Assets/Menu.ondrel");
        image.Int(1).String("libplugin.a");
        image.Int(1).String("cardboard");
        image.Int(2).String("red").String("blue");
        // The four GUID words differ, so a swapped or shifted word would show up in data[3].
        image.Int(0x11111111).Int(0x22222222).Int(0x33333333).Int(0x44444444);
        // Seven one-byte flags, from hasShadows to hasClusterRendering, padded to eight bytes so
        // that the version string starts on a four-byte boundary. The values alternate at first,
        // which exposes two neighbours read in the wrong order.
        image.Byte(0).Byte(1).Byte(0).Byte(1).Byte(0).Byte(1).Byte(1).Align();
        image.String(version).String("token");
        image.Int(3);
        // A class hash entry is a four-byte class ID and a sixteen-byte hash, 20 bytes in all. The
        // default ID 28 is Texture2D; -1 stands for no class, and 424242 belongs to no registered
        // class.
        image.Int(firstHashClass);
        for (int b = 0; b < 16; ++b)
            image.Byte(static_cast<uint8_t>(9));
        image.Int(-1);
        for (int b = 0; b < 16; ++b)
            image.Byte(static_cast<uint8_t>(b));
        image.Int(424242);
        for (int b = 0; b < 16; ++b)
            image.Byte(static_cast<uint8_t>(1));
        // One script hash entry, whose key and value are both sixteen-byte hashes, hence the 32
        // bytes that follow.
        image.Int(1);
        for (int b = 0; b < 32; ++b)
            image.Byte(static_cast<uint8_t>(b));
        image.Int(2).Int(16).Int(11);
        return image;
    }
};
} // namespace

TEST_F(BuildSettingsTest, RegistrationDefaultsAndStoredLayout)
{
    EXPECT_EQ(ClassType::BuildSettings.persistentTypeID, 141);
    EXPECT_STREQ(ClassType::BuildSettings.module, "Core");
    EXPECT_EQ(GetManagerType(10), &ClassType::BuildSettings);
    BuildSettings* settings = MakeSettings();
    ASSERT_NE(settings, nullptr);
    // The object has to sit on a 16-byte boundary, so a change to how it is allocated must keep
    // that alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(settings) % 16, 0u);
    EXPECT_TRUE(settings->GetEnableDynamicBatching() && settings->GetHasShadows() && settings->GetHasSoftShadows() &&
        settings->GetHasLocalLightShadows() && settings->GetIsDebugBuild() && settings->GetUsesOnMouseEvents());
    EXPECT_FALSE(settings->GetHasClusterRendering());
    EXPECT_EQ(settings->GetVersion(), "1.6.0");
    // Creating the object does not install it. The lookup stays null until SetGameManager puts it
    // in slot 10, the same slot the registration check above ties to the class.
    EXPECT_EQ(GetBuildSettingsIfExists(), nullptr);
    SetGameManager(10, settings);
    EXPECT_EQ(GetBuildSettings(), settings);
    EXPECT_EQ(GetBuildSettingsIfExists(), settings);

    const std::vector<std::string> expected = {
        "Base BuildSettings -1 v2",
        "  scenes vector -1 v1",
        "    Array Array -1 v1 align array",
        "      size int 4 v1",
        "      data string -1 v1",
        "        Array Array -1 v1 align array internal",
        "          size int 4 v1 internal",
        "          data char 1 v1 internal",
        "  preloadedPlugins vector -1 v1",
        "    Array Array -1 v1 align array",
        "      size int 4 v1",
        "      data string -1 v1",
        "        Array Array -1 v1 align array internal",
        "          size int 4 v1 internal",
        "          data char 1 v1 internal",
        "  enabledVRDevices vector -1 v1",
        "    Array Array -1 v1 align array",
        "      size int 4 v1",
        "      data string -1 v1",
        "        Array Array -1 v1 align array internal",
        "          size int 4 v1 internal",
        "          data char 1 v1 internal",
        "  buildTags vector -1 v1",
        "    Array Array -1 v1 align array",
        "      size int 4 v1",
        "      data string -1 v1",
        "        Array Array -1 v1 align array internal",
        "          size int 4 v1 internal",
        "          data char 1 v1 internal",
        "  buildGUID GUID 16 v1",
        "    data[0] unsigned int 4 v1",
        "    data[1] unsigned int 4 v1",
        "    data[2] unsigned int 4 v1",
        "    data[3] unsigned int 4 v1",
        "  hasShadows bool 1 v1",
        "  hasSoftShadows bool 1 v1",
        "  hasLocalLightShadows bool 1 v1",
        "  enableDynamicBatching bool 1 v1",
        "  isDebugBuild bool 1 v1",
        "  usesOnMouseEvents bool 1 v1",
        "  hasClusterRendering bool 1 v1 align",
        "  m_Version string -1 v1",
        "    Array Array -1 v1 align array internal",
        "      size int 4 v1 internal",
        "      data char 1 v1 internal",
        "  m_AuthToken string -1 v1",
        "    Array Array -1 v1 align array internal",
        "      size int 4 v1 internal",
        "      data char 1 v1 internal",
        "  runtimeClassHashes map -1 v1",
        "    Array Array -1 v1 array",
        "      size int 4 v1",
        "      data pair 20 v1",
        "        first Type* 4 v1",
        "        second Hash128 16 v1",
    };
    const std::vector<std::string> nodes = NodeList(ObjectTree(*settings));
    // Must be an ASSERT: the loop below indexes nodes by the size of expected, and the last check
    // steps back four nodes from the end. A shorter tree would make both run out of bounds.
    ASSERT_GE(nodes.size(), expected.size() + 4);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(nodes[i], expected[i]) << i;
    // The script hashes (each Hash128 is sixteen "UInt8" fields) and the API list close the tree.
    EXPECT_EQ(NodesContaining(ObjectTree(*settings), "scriptHashes"), (std::vector<std::string>{"  scriptHashes map -1 v1"}));
    // The first match is the value of the class hash map; the other two are the key and value of
    // the script hash map.
    EXPECT_EQ(NodesContaining(ObjectTree(*settings), " Hash128 "),
        (std::vector<std::string>{"        second Hash128 16 v1", "        first Hash128 16 v1", "        second Hash128 16 v1"}));
    const std::vector<std::string> expectedTail = {
        "  m_GraphicsAPIs vector -1 v1 align",
        "    Array Array -1 v1 array",
        "      size int 4 v1",
        "      data int 4 v1",
    };
    // Compared from the end, so the nodes between the class hashes and this list need not be
    // written out here.
    EXPECT_EQ(std::vector<std::string>(nodes.end() - 4, nodes.end()), expectedTail);
}

TEST_F(BuildSettingsTest, GoldenImageReadsWritesAndSortsClassHashes)
{
    BuildSettings* settings = MakeSettings();
    const std::vector<uint8_t> golden = Image().bytes;
    // The return value is the number of bytes consumed. Equality with the image size proves that
    // no field was skipped and nothing was left over.
    EXPECT_EQ(ReadObject(*settings, golden), golden.size());
    EXPECT_FALSE(settings->HasFailedToLoad());
    EXPECT_EQ(settings->GetScenes().size(), 2u);
    EXPECT_EQ(settings->GetPreloadedPlugins()[0], "libplugin.a");
    EXPECT_EQ(settings->GetEnabledVRDevices()[0], "cardboard");
    EXPECT_EQ(settings->GetBuildTags()[1], "blue");
    EXPECT_EQ(settings->GetBuildGUID().data[3], 0x44444444u);
    EXPECT_FALSE(settings->GetHasShadows());
    EXPECT_TRUE(settings->GetHasSoftShadows());
    EXPECT_FALSE(settings->GetHasLocalLightShadows());
    EXPECT_TRUE(settings->GetEnableDynamicBatching());
    EXPECT_FALSE(settings->GetIsDebugBuild());
    EXPECT_TRUE(settings->GetUsesOnMouseEvents() && settings->GetHasClusterRendering());
    EXPECT_EQ(settings->GetAuthToken(), "token");
    ASSERT_EQ(settings->GetGraphicsAPIs().size(), 2u);
    EXPECT_EQ(settings->GetGraphicsAPIs()[0], 16);

    // Class hashes: Texture2D, null (-1) and an id no class has, sorted by record then hash.
    const auto& hashes = settings->GetRuntimeClassHashes();
    ASSERT_EQ(hashes.size(), 3u);
    // The entries are counted by kind instead of being looked up by index, because the sort
    // compares record addresses and those can differ from one build to the next.
    int nulls = 0, textures = 0, placeholders = 0;
    for (size_t i = 0; i < hashes.size(); ++i)
    {
        const TypeRecord* type = hashes[i].first.type;
        nulls += type == nullptr;
        textures += type == &ClassType::Texture2D;
        if (type != nullptr && type != &ClassType::Texture2D)
        {
            ++placeholders;
            // An unknown ID still gets a record, which carries the original number. That is what
            // lets the entry be written back without losing its ID.
            EXPECT_STREQ(type->className, "[UNREGISTERED]");
            EXPECT_EQ(type->persistentTypeID, 424242);
        }
        if (i > 0)
        {
            // std::less gives a total order over unrelated pointers, which the plain < operator
            // does not promise.
            EXPECT_FALSE(std::less<const TypeRecord*>()(type, hashes[i - 1].first.type));
        }
    }
    EXPECT_EQ(nulls + textures + placeholders, 3);
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(settings->GetScriptHashes().size(), 1u);

    // Written back in the same layout (the sort moved the class hashes; compare the rest).
    const std::vector<uint8_t> written = WriteObject(*settings);
    ASSERT_EQ(written.size(), golden.size());
    // Size of the tail from the class hashes on: 4 + 3 * 20 for the class hashes, 4 + 32 for the
    // script hashes and 12 for the API list, 112 in total. In the 284-byte image the class hashes
    // therefore start at 172.
    const size_t hashesAt = Image().bytes.size() - (4 + 3 * 20 + 4 + 32 + 12);
    EXPECT_TRUE(std::equal(golden.begin(), golden.begin() + static_cast<long>(hashesAt), written.begin()));
    // The last 48 bytes are the script hashes (36) and the API list (12), which the sort leaves
    // alone.
    EXPECT_TRUE(std::equal(golden.end() - 48, golden.end(), written.end() - 48));

    // The checked reader over the class's own tree agrees.
    BuildSettings* checked = MakeSettings();
    // Reads the rewritten bytes, not the golden ones. Their class hashes are already sorted, so
    // writing them again must give the very same bytes.
    EXPECT_EQ(CheckedReadObject(*checked, ObjectTree(*checked), written), written.size());
    EXPECT_EQ(WriteObject(*checked), written);
}

TEST_F(BuildSettingsTest, LevelNamesSceneIndicesAndScenePaths)
{
    BuildSettings* settings = MakeSettings();
    ReadObject(*settings, Image().bytes);
    settings->AfterLoad(0);
    EXPECT_EQ(settings->GetLevelName(0), "level0");
    EXPECT_EQ(settings->GetLevelName(1), "level1");
    // An index outside the two scenes, on either side, gives an empty name.
    EXPECT_EQ(settings->GetLevelName(2), "");
    EXPECT_EQ(settings->GetLevelName(-1), "");

    // A scene is found, ignoring case, by its full path, by its path without "Assets/" and the
    // extension, or by its bare file name. Mixed forms fail: "Main.ondrel" keeps the extension but
    // lacks the folder, and "Assets/Menu" does the reverse. A partial name such as "Scenes/Mai"
    // does not match either.
    const std::pair<const char*, int> kIndices[] = {{"main", 0}, {"Main", 0}, {"Scenes/Main", 0}, {"scenes/MAIN", 0}, {"menu", 1},
        {"Assets/Menu.ondrel", 1}, {"assets/menu.ONDREL", 1}, {"Main.ondrel", -1}, {"Other", -1}, {"Assets/Menu", -1}, {"", -1},
        {"Scenes/Mai", -1}};
    for (const auto& [name, index] : kIndices)
        EXPECT_EQ(settings->GetSceneIndex(name), index) << name;

    // The "Assets/" prefix and the extension are added where missing. "AssetsMain" has no slash
    // after "Assets" and so still gets the prefix, while "assets/x.ondrel" shows that the prefix
    // is recognised in any case and left as written.
    const std::pair<const char*, const char*> kPaths[] = {{"Main", "Assets/Main.ondrel"}, {"Assets/Levels/Cave.ondrel", "Assets/Levels/Cave.ondrel"},
        {"Levels/Cave", "Assets/Levels/Cave.ondrel"}, {"AssetsMain", "Assets/AssetsMain.ondrel"}, {"assets/x.ondrel", "assets/x.ondrel"}};
    for (const auto& [name, path] : kPaths)
        EXPECT_EQ(ConvertSceneNameToPath(name), path) << name;
}

TEST_F(BuildSettingsTest, VersionGateMarksOldOrUnreadableSettings)
{
    // Major version 5 is the lowest accepted, alpha and beta builds included. Text with no leading
    // number counts as too old.
    const std::pair<const char*, bool> kVersions[] = {{"4.7.2f1", true}, {"5.0.0a1", false}, {"5.0.0b2", false}, {"2026.1.0f1", false},
        {"4.99.99x", true}, {"five", true}, {"", true}};
    for (const auto& [version, fails] : kVersions)
    {
        const std::vector<uint8_t> image = Image(version).bytes;
        for (int checked = 0; checked < 2; ++checked)
        {
            // A new capture for each read, so the expected count of one message covers a single
            // load.
            LogCapture log;
            BuildSettings* settings = MakeSettings();
            if (checked)
                CheckedReadObject(*settings, ObjectTree(*settings), image);
            else
                ReadObject(*settings, image);
            EXPECT_EQ(settings->HasFailedToLoad(), fails) << version;
            EXPECT_EQ(log.Count("Incompatible build settings."), fails ? 1u : 0u) << version;
            // A refused version only marks the object as failed; the data that was read stays in
            // place.
            EXPECT_EQ(settings->GetScenes().size(), 2u);
        }
    }
}

TEST_F(BuildSettingsTest, CutShortImagesKeepWhatTheyCouldNotRead)
{
    const std::vector<uint8_t> golden = Image().bytes;
    // The cuts fall at chosen places: 0 and 3 are too short for the first count, 10 is inside the
    // first scene path, 40 comes right after the length of the second, and 120 is where the GUID
    // begins. The last two land inside the script hash entry and one byte before the end.
    for (size_t cut : {size_t(0), size_t(3), size_t(10), size_t(40), size_t(120), golden.size() - 30, golden.size() - 1})
    {
        const std::vector<uint8_t> bytes(golden.begin(), golden.begin() + static_cast<long>(cut));
        LogCapture log;
        BuildSettings* streamed = MakeSettings();
        ReadObject(*streamed, bytes);
        BuildSettings* checked = MakeSettings();
        CheckedReadObject(*checked, ObjectTree(*checked), bytes);
        for (BuildSettings* settings : {streamed, checked})
        {
            // A list either arrived whole or kept its (empty) value; the tail lists keep theirs.
            EXPECT_TRUE(settings->GetScenes().empty() || settings->GetScenes().size() == 2u) << cut;
            // The API list is the last field, so every cut damages it. With one byte missing its
            // count says two, which needs eight bytes, but seven remain, and the list stays empty
            // instead of holding one entry.
            EXPECT_TRUE(settings->GetGraphicsAPIs().empty()) << cut;
        }
        // Both reads above write to the same capture, so this bound applies to the pair.
        EXPECT_GE(log.CountContaining("corrupted"), 1u) << cut;
    }

    // A count that cannot fit the bytes left is refused before anything is sized.
    ImageWriter huge;
    huge.Int(0x7fffffff).String("x");
    LogCapture log;
    BuildSettings* settings = MakeSettings();
    ReadObject(*settings, huge.bytes);
    EXPECT_TRUE(settings->GetScenes().empty());
    // The fields after the refused list keep their defaults too.
    EXPECT_EQ(settings->GetVersion(), "1.6.0");
}
