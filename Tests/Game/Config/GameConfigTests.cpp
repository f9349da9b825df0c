// The configuration asset: its stored layout (the type tree of its 37 fields, in order and type),
// the constructor's defaults, the version text and its parse, the debug queries in release and
// debug builds, the service texts and the open-levels rule.
#include <string>
#include <utility>
#include <vector>

#include "Game/Config/GameConfig.h"
#include "Game/Services/AppServiceRoot.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::GameConfig;

// Fixture for the static GameConfig queries. They read the object LoadConfig returns, so a test
// can change a field and see it in the next query without reloading.
class GameConfigTest : public GameTestSupport::GameTest
{
protected:
    GameTestSupport::JsonSerializationTables tables;
};

// Pins the names, types and order of the stored fields, so a field that is moved, renamed or given
// another type shows up as a difference in the list.
TEST_F(GameConfigTest, TheStoredLayoutHoldsTheThirtySevenFieldsInOrder)
{
    mr::Ref<GameConfig> config = LoadConfig();
    TypeTree tree;
    GenerateTypeTree(*GameTestSupport::NativeOf(config), tree, 0);
    std::vector<std::pair<std::string, std::string>> fields;
    bool inScript = false;
    // Walks only the direct children of the root, so a nested record such as servicePairs counts
    // as one field and its inner members are not listed.
    for (TypeTreeCursor field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        // The behaviour's own fields come first in the tree. The flag turns on at releaseMode, the
        // first field of the class, and stays on for all that follow.
        inScript = inScript || std::string(field.Name()) == "releaseMode";
        if (inScript)
            fields.emplace_back(field.Name(), field.Type());
    }
    // Booleans are stored as UInt8; references as PPtr of their class; lists and arrays as vector.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"releaseMode", "UInt8"}, {"showInfoSuffix", "UInt8"}, {"offlineMode", "UInt8"}, {"openLevelsSwitch", "UInt8"}, {"restrictedMode", "UInt8"},
        {"switch6", "UInt8"}, {"variant", "int"}, {"number8", "int"}, {"versionName", "string"}, {"buildNumber", "int"},
        {"displayName", "string"}, {"servicePairs", "ServicePairs"}, {"levelLimitBase", "int"}, {"levelLimitStep", "int"},
        {"openLevelsCount", "int"}, {"checkUrlsOnline", "UInt8"}, {"networkTimeout", "float"}, {"switch18", "UInt8"}, {"switch19", "UInt8"},
        {"reference20", "PPtr<$Object>"}, {"debugSettings", "PPtr<$DebugSettings>"}, {"sceneStartDelay", "float"}, {"duration23", "float"},
        {"reviewDelaySeconds", "int"}, {"factor25", "float"}, {"texts26", "vector"}, {"texts27", "vector"}, {"texts28", "vector"},
        {"pickingValues", "vector"}, {"reference30", "PPtr<$Object>"}, {"number31", "int"}, {"factor32", "float"},
        {"reference33", "PPtr<$Object>"}, {"reference34", "PPtr<$Object>"}, {"textWrapWidth", "int"}, {"reference36", "PPtr<$Object>"},
        {"tallScreenSizeFactor", "float"}};
    EXPECT_EQ(fields, expected);
    // A field added to both the class and the table above still fails here until the count is
    // changed on purpose.
    EXPECT_EQ(fields.size(), 37u);
}

TEST_F(GameConfigTest, ConstructorDefaults)
{
    mr::Ref<GameConfig> config = LoadConfig();
    EXPECT_TRUE(config->releaseMode);
    EXPECT_FALSE(config->restrictedMode);
    EXPECT_FALSE(config->offlineMode);
    EXPECT_EQ(config->networkTimeout, 5.0f);
    EXPECT_EQ(config->sceneStartDelay, 0.5f);
    EXPECT_EQ(config->duration23, 10.0f);
    EXPECT_EQ(config->reviewDelaySeconds, 10);
    EXPECT_EQ(config->textWrapWidth, 25);
    EXPECT_EQ(config->tallScreenSizeFactor, 1.1f);
    EXPECT_EQ(config->factor32, 1.0f);
    EXPECT_EQ(config->levelLimitBase, 1);
    EXPECT_EQ(config->levelLimitStep, 0);
    EXPECT_EQ(config->openLevelsCount, 0);
    // The lists are read without a null check: the constructor creates them, while displayName
    // below stays unset.
    EXPECT_EQ(config->texts26->get_Count(), 0);
    EXPECT_EQ(config->texts28->get_Count(), 3);
    EXPECT_EQ(config->pickingValues.get_Length(), 0);
    EXPECT_FALSE(config->displayName);
}

// Each row sets the name and build number on the same asset. The text is the name with underscores
// turned into dots, then a dot and the build number: 2_0_1 with build 5 gives 2.0.1.5.
TEST_F(GameConfigTest, VersionTextAndVersion)
{
    mr::Ref<GameConfig> config = LoadConfig();
    const struct
    {
        const char* name;
        int32_t build;
        const char* text;
        const char* version; // null: the fallback after an error
    } rows[] = {
        {"2.3", 41, "2.3.41", "2.3.41"},
        {"1_4", 7, "1.4.7", "1.4.7"}, // the replaced text inside the name is replaced too
        {"2_0_1", 5, "2.0.1.5", "2.0.1.5"},
        {"beta", 3, "beta.3", nullptr},
        {"", 9, ".9", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        config->versionName = mr::String::FromUtf8(row.name);
        config->buildNumber = row.build;
        EXPECT_EQ(GameConfig::GetVersionText().ToUtf8(), row.text);
        // The log keeps growing over the rows, so each row compares counts before and after
        // GetVersion. The last row starts with the error of the beta row already counted.
        const int errorsBefore = CountLogOfType(LogType_Error);
        mr::Ref<System::Version> version = GameConfig::GetVersion();
        ASSERT_TRUE(version);
        // A text that does not parse still yields a version object, 1.0, so callers get no null.
        EXPECT_EQ(version->ToString().ToUtf8(), row.version ? row.version : "1.0");
        EXPECT_EQ(CountLogOfType(LogType_Error) - errorsBefore, row.version ? 0 : 1);
    }
    // The message carries the failing text, so the error of the last row, whose text is .9, is not
    // counted here.
    EXPECT_EQ(CountLog("the version text does not parse: beta.3"), 1);
}

TEST_F(GameConfigTest, DebugQueriesAndServiceTexts)
{
    mr::Ref<GameConfig> config = LoadConfig();
    mr::Ref<Brelloq::DebugSettings> debug = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::DebugSettings>();
    debug->debugLevel = 5;
    config->debugSettings = debug;
    // The first pair serves debug builds and the second release builds; releaseMode alone decides
    // which one ApplyServiceTexts hands over.
    config->servicePairs = mr::New<Brelloq::ServicePairs>();
    config->servicePairs->first = mr::New<Brelloq::ServicePair>();
    config->servicePairs->first->gameKey = u"debug-key"_ms;
    config->servicePairs->first->secretKey = u"debug-secret"_ms;
    config->servicePairs->second = mr::New<Brelloq::ServicePair>();
    config->servicePairs->second->gameKey = u"release-key"_ms;
    config->servicePairs->second->secretKey = u"release-secret"_ms;

    // Release: never a debug level, and no debug record asked for by the level test.
    EXPECT_FALSE(GameConfig::IsDebugBuild());
    // The settings hold level 5, so it is releaseMode that makes even level 0 answer false.
    EXPECT_FALSE(GameConfig::IsDebugLevelAtLeast(0));
    EXPECT_FALSE(GameConfig::IsDebugLevelAtLeast(5));
    // Checked before GetDebugSettings is called directly, because that call logs in a release
    // build.
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(GameConfig::GetDebugSettings(), debug); // logged, still returned
    EXPECT_EQ(CountLog("the debug settings were asked for in a release build"), 1);
    GameConfig::ApplyServiceTexts();
    EXPECT_EQ(Brelloq::AppServiceRoot::get_GameKey().ToUtf8(), "release-key");
    EXPECT_EQ(Brelloq::AppServiceRoot::get_SecretKey().ToUtf8(), "release-secret");

    // Switches the same asset to a debug build; the queries follow at once.
    config->releaseMode = false;
    EXPECT_TRUE(GameConfig::IsDebugBuild());
    // The limit is inclusive: with level 5, asking for 5 is true and asking for 6 is false.
    EXPECT_TRUE(GameConfig::IsDebugLevelAtLeast(5));
    EXPECT_FALSE(GameConfig::IsDebugLevelAtLeast(6));
    GameConfig::ApplyServiceTexts();
    EXPECT_EQ(Brelloq::AppServiceRoot::get_GameKey().ToUtf8(), "debug-key");
    // Still the one message from the release part: the level tests in a debug build add none.
    EXPECT_EQ(CountLog("the debug settings were asked for in a release build"), 1);

    // No service record: one error, nothing handed over.
    config->servicePairs = nullptr;
    GameConfig::ApplyServiceTexts();
    EXPECT_EQ(CountLog("no analytics service texts are configured"), 1);
    // The key from the previous call remains, which shows that the missing record did not
    // overwrite it with an empty one.
    EXPECT_EQ(Brelloq::AppServiceRoot::get_GameKey().ToUtf8(), "debug-key");
    // The test created the settings itself, so it also destroys them, after the last query that
    // could read them.
    OndrelEngine::Object::DestroyImmediate(debug);
}

TEST_F(GameConfigTest, VariantsAndOpenLevels)
{
    mr::Ref<GameConfig> config = LoadConfig();
    config->variant = 4;
    EXPECT_TRUE(GameConfig::IsVariant4());
    EXPECT_FALSE(GameConfig::IsVariant5());
    config->openLevelsCount = 3;
    // A count of 3 would cover level 1, but it has no effect until openLevelsSwitch is on.
    EXPECT_FALSE(GameConfig::IsOpenUpTo(1)); // the switch is off
    config->openLevelsSwitch = true;
    // The count itself is included: with 3, level 3 is open and level 4 is not.
    EXPECT_TRUE(GameConfig::IsOpenUpTo(3));
    EXPECT_FALSE(GameConfig::IsOpenUpTo(4));
}

// LoadConfig is left out on purpose, so the test depends on no instance remaining from an earlier
// one.
TEST_F(GameConfigTest, WithoutTheAssetEveryQueryAnswersItsDefault)
{
    EXPECT_FALSE(GameConfig::IsDebugBuild());
    EXPECT_FALSE(GameConfig::IsVariant4());
    EXPECT_FALSE(GameConfig::IsOpenUpTo(0));
    // Without an asset the text is a plain 1.0, with no build number appended.
    EXPECT_EQ(GameConfig::GetVersionText().ToUtf8(), "1.0");
    GameConfig::ApplyServiceTexts();
    EXPECT_FALSE(GameConfig::GetDebugSettings());
    // Each of the six calls above looks for the asset and logs its absence once, so the message is
    // not limited to the first failure. A query added to this test raises the count.
    EXPECT_EQ(CountLog("no configuration asset is loaded under its type name"), 6);
}
} // namespace
