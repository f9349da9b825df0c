/*
 * Checks the quality settings object from its built-in levels through clamping, storage and the
 * start preference to the values it pushes into global state. Tests build a settings object
 * through the fixture, edit its level list or read a byte image into it, then look at the object,
 * the process-wide getters or a list of recorded calls. Applying a level changes globals that
 * outlive the object, so the fixture saves them before a test and puts them back after it. The
 * recorders share one list, which a test clears before the ApplySettings call it wants to observe.
 * Two small structs write the older stored layouts that the reader still has to convert.
 */
#include "Runtime/Misc/QualitySettings.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Graphics/Texture.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
class QualitySettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first and is torn down last, so everything below runs inside its
        // lifetime.
        SettingsTest::SetUp();
        // Preferences of their own, so that the quality preference starts absent.
        m_Folder.Write("Bundle/Info.plist",
            "<plist><dict><key>CFBundleIdentifier</key><string>com.example.quality</string></dict></plist>");
        // Both paths point into the temporary folder before the two resets, so whatever is set up
        // afterwards starts from there and not from the machine's own preferences.
        SetBundlePath((m_Folder / "Bundle").c_str());
        PlatformSetUserLibraryFolder((m_Folder / "Library").c_str());
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        // ApplySettings writes these five globals, so their values are taken before a test can
        // touch them.
        m_SavedBlendWeights = GetQualitySettingsBlendWeights();
        m_SavedSlice = GetQualitySettingsAsyncUploadTimeSlice();
        m_SavedBuffer = GetQualitySettingsAsyncUploadBufferSize();
        m_SavedAnisoMode = Texture::GetGlobalAnisoMode();
        m_SavedTextureQuality = Texture::GetGlobalTextureQuality();
    }
    void TearDown() override
    {
        SetQualitySettingsBlendWeights(m_SavedBlendWeights);
        SetQualitySettingsAsyncUpload(m_SavedSlice, m_SavedBuffer);
        // A test may leave recorders or empty targets installed, and gtest runs TearDown even
        // after a fatal assertion, so the defaults come back here and not at the end of the test.
        SetQualitySettingsTargets(DefaultQualitySettingsTargets());
        // One test switches the world off; the effective maximum LOD level depends on this flag,
        // so it must not leak into the next test.
        SetIsWorldPlaying(true);
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
        Texture::SetGlobalAnisoMode(m_SavedAnisoMode, false);
        Texture::SetGlobalTextureQuality(m_SavedTextureQuality, false);
        SettingsTest::TearDown();
    }
    QualitySettings* MakeSettings() { return Make<QualitySettings>(ClassType::QualitySettings); }

    // These initial values hold only until SetUp overwrites them with the live globals.
    int32_t m_SavedBlendWeights = 4;
    int32_t m_SavedSlice = 2;
    int32_t m_SavedBuffer = 4;
    int m_SavedAnisoMode = 1;
    int m_SavedTextureQuality = 0;
    TemporaryFolder m_Folder;
};

// What ApplySettings hands the texture and LOD code, in order.
std::vector<std::string> g_QualityApplied;
// The suffix appears only when the flag is set, so an expected "aniso 2" also proves that force
// was false.
void RecordAnisotropic(int mode, bool force)
{
    g_QualityApplied.push_back("aniso " + std::to_string(mode) + (force ? " forced" : ""));
}
// Mode 3 with the flag set gives "mips 3 reload"; a lost reload would change the text and fail the
// comparison.
void RecordMipLimit(int limit, bool reload)
{
    g_QualityApplied.push_back("mips " + std::to_string(limit) + (reload ? " reload" : ""));
}
// std::to_string prints a float with six decimals, so 0.5 is recorded as "0.500000".
void RecordLODBias(float bias)
{
    g_QualityApplied.push_back("bias " + std::to_string(bias));
}
void RecordMaximumLOD(int level)
{
    g_QualityApplied.push_back("max lod " + std::to_string(level));
}

// Stored forms from before the level list: six named fields, platform defaults, syncToVBL.
struct OldQualityLevel
{
    core::string name;
    SInt32 pixelLightCount = 0;
    // Stored as 1 so that the 0 expected after reading version 2 or lower is visibly a conversion
    // and not the stored value.
    SInt32 shadowProjection = 1;
    bool syncToVBL = false;
    // When false, the name field is left out of the stored form altogether, which is different
    // from storing an empty name.
    bool hasName = true;
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class T>
    void Transfer(T& t)
    {
        // The level carries its own version, 1 here against 2 in the current layout, independent
        // of the version of the settings around it.
        t.SetVersion(1);
        if (hasName)
            t.Transfer(name, "name");
        t.Transfer(pixelLightCount, "pixelLightCount");
        t.Transfer(shadowProjection, "shadowProjection");
        t.Transfer(syncToVBL, "syncToVBL");
    }
};
struct OldQualitySettings
{
    // Set by the test for each pass; the layout written below stays the same, so only the version
    // number steers the reader.
    int version = 3;
    SInt32 mobile = 4;
    OldQualityLevel levels[6];
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(mobile, "m_DefaultMobileQuality");
        // These are field names, and their position gives the level index: "Fastest" becomes level
        // 0 and "Fantastic" level 5.
        const char* const kNames[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (int i = 0; i < 6; ++i)
            t.Transfer(levels[i], kNames[i]);
    }
};
} // namespace

TEST_F(QualitySettingsTest, RegistrationAndTheBuiltInLevels)
{
    EXPECT_EQ(ClassType::QualitySettings.persistentTypeID, 47);
    EXPECT_EQ(GetManagerType(11), &ClassType::QualitySettings);
    QualitySettings* settings = MakeSettings();
    ASSERT_NE(settings, nullptr);
    // Creating the object does not register it; the getter finds it only after SetGameManager.
    EXPECT_EQ(GetQualitySettingsIfExists(), nullptr);
    SetGameManager(11, settings);
    EXPECT_EQ(GetQualitySettings(), settings);
    EXPECT_EQ(GetQualitySettingsIfExists(), settings);

    const auto& levels = settings->GetLevels();
    ASSERT_EQ(levels.size(), 6u);
    // A new object starts on the last of its six levels.
    EXPECT_EQ(settings->GetCurrentIndex(), 5);
    const char* const kNames[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    const int32_t kPixelLights[] = {0, 0, 1, 2, 3, 4};
    const int32_t kBlendWeights[] = {1, 2, 2, 2, 4, 4};
    const int32_t kTextureQuality[] = {1, 0, 0, 0, 0, 0};
    const int32_t kAntiAliasing[] = {0, 0, 0, 0, 2, 2};
    const int32_t kVSync[] = {0, 0, 1, 1, 1, 1};
    const float kShadowDistance[] = {15, 20, 20, 40, 70, 150};
    const float kLodBias[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    // The budget grows fourfold per level, from 4 at level 0 to 4096 at level 5.
    const int32_t kBudget[] = {4, 16, 64, 256, 1024, 4096};
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& level = levels[static_cast<size_t>(i)];
        EXPECT_EQ(level.name, kNames[i]);
        EXPECT_EQ(level.pixelLightCount, kPixelLights[i]);
        EXPECT_EQ(level.blendWeights, kBlendWeights[i]);
        EXPECT_EQ(level.textureQuality, kTextureQuality[i]);
        EXPECT_EQ(level.antiAliasing, kAntiAliasing[i]);
        EXPECT_EQ(level.vSyncCount, kVSync[i]);
        EXPECT_EQ(level.shadowDistance, kShadowDistance[i]);
        EXPECT_EQ(level.lodBias, kLodBias[i]);
        EXPECT_EQ(level.particleRaycastBudget, kBudget[i]);
        EXPECT_EQ(level.softParticles, i >= 4);
        EXPECT_EQ(level.billboardsFaceCameraPosition, i >= 3);
        EXPECT_EQ(level.shadowProjection, 1);
        // These literals are 1/3, 1/15 and 7/15 rounded to float, the same values the stored image
        // in the round-trip test writes as divisions.
        EXPECT_EQ(level.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(level.shadowCascade4Split.x, 0.06666667f);
        EXPECT_EQ(level.shadowCascade4Split.z, 0.46666667f);
        EXPECT_EQ(level.asyncUploadTimeSlice, 2);
        EXPECT_EQ(level.asyncUploadBufferSize, 4);
        EXPECT_EQ(level.resolutionScalingFixedDPIFactor, 1.0f);
    }
}

TEST_F(QualitySettingsTest, ConsistencyClampsAndTheCurrentLevelFeedsTheBlendWeights)
{
    QualitySettings* settings = MakeSettings();
    // An empty list is not left empty: CheckConsistency puts in a single level named "High", and
    // index 4, now past the end, drops to 0.
    settings->GetLevels().clear();
    settings->SetCurrentIndex(4);
    settings->CheckConsistency();
    ASSERT_EQ(settings->GetLevels().size(), 1u);
    EXPECT_EQ(settings->GetLevels()[0].name, "High");
    EXPECT_EQ(settings->GetCurrentIndex(), 0);

    struct Case
    {
        int32_t cascades, antiAliasing, blendWeights;
        float lodBias;
        int32_t wantCascades, wantAntiAliasing, wantBlendWeights;
        float wantLodBias;
    };
    // Unsupported counts go down to the next supported one: 3 cascades become 2, 5 antialiasing
    // samples become 4 and 1 becomes 0, while 9 and 16 stop at the maxima 4 and 8. A NaN bias must
    // also end at 0.01, though a plain "less than 0.01" comparison is false for NaN.
    const Case kCases[] = {{3, 3, 3, 0.0f, 2, 2, 2, 0.01f}, {0, 5, 0, 0.005f, 1, 4, 1, 0.01f}, {9, 16, 9, 0.02f, 4, 8, 4, 0.02f},
        {2, 1, 4, NAN, 2, 0, 4, 0.01f}};
    for (const Case& c : kCases)
    {
        QualitySetting& level = settings->GetLevels()[0];
        level.shadowCascades = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.blendWeights = c.blendWeights;
        level.lodBias = c.lodBias;
        // The previous pass has already clamped these four, so they are made invalid again each
        // time: 7 and 9 lie above their ranges, -3 and -1 below.
        level.shadows = 7;
        level.textureQuality = -3;
        level.maximumLODLevel = 9;
        level.shadowDistance = -1.0f;
        settings->CheckConsistency();
        EXPECT_EQ(level.shadowCascades, c.wantCascades);
        EXPECT_EQ(level.antiAliasing, c.wantAntiAliasing);
        EXPECT_EQ(level.blendWeights, c.wantBlendWeights);
        EXPECT_EQ(level.lodBias, c.wantLodBias);
        EXPECT_EQ(level.shadows, 2);
        EXPECT_EQ(level.textureQuality, 0);
        EXPECT_EQ(level.maximumLODLevel, 7);
        EXPECT_EQ(level.shadowDistance, 0.0f);
    }

    // After load the current level (kept inside the list) is applied.
    QualitySettings* loaded = MakeSettings();
    loaded->SetCurrentIndex(9);
    SetQualitySettingsBlendWeights(4);
    // No quality preference is stored in this test, so AfterLoad keeps the object's own index and
    // only pulls 9 back to 5.
    loaded->AfterLoad(0);
    EXPECT_EQ(loaded->GetCurrentIndex(), 5);
    EXPECT_EQ(GetQualitySettingsBlendWeights(), 4);
    loaded->SetCurrentIndex(1);
    // These values differ from the built-in 2 and 4, so the checks below cannot pass on values
    // left over from the previous apply.
    loaded->GetLevels()[1].asyncUploadTimeSlice = 7;
    loaded->GetLevels()[1].asyncUploadBufferSize = 16;
    loaded->GetLevels()[1].anisotropicTextures = 2;
    loaded->GetLevels()[1].textureQuality = 1;
    loaded->ApplySettings();
    // Level 1 keeps its built-in blend weight count of 2, which replaces the 4 set earlier.
    EXPECT_EQ(GetQualitySettingsBlendWeights(), 2);
    EXPECT_EQ(GetQualitySettingsAsyncUploadTimeSlice(), 7);
    EXPECT_EQ(GetQualitySettingsAsyncUploadBufferSize(), 16);
    EXPECT_EQ(Texture::GetGlobalAnisoMode(), 2);
    EXPECT_EQ(Texture::GetGlobalTextureQuality(), 1) << "the textures skip the level's top mips";
    loaded->SetCurrentIndex(-3);
    EXPECT_EQ(loaded->GetCurrent().name, "Very Low"); // out-of-range indices read the nearest level
    // With no levels there is no nearest one to read, so GetCurrent has to answer with a "High"
    // level instead of indexing the list.
    loaded->GetLevels().clear();
    EXPECT_EQ(loaded->GetCurrent().name, "High");
}

TEST_F(QualitySettingsTest, StoredFormRoundTripsAndCutShortReadsKeepTheLevels)
{
    QualitySettings* settings = MakeSettings();
    const TypeTree tree = ObjectTree(*settings);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    const std::vector<std::string> top = {"  m_CurrentQuality int 4 v1", "  m_QualitySettings vector -1 v1",
        "  m_StrippedMaximumLODLevel int 4 v1"};
    std::vector<std::string> level1;
    for (const std::string& line : NodeList(tree))
    {
        // Node lines are indented two spaces per depth, so a space at position 0 and none at
        // position 2 selects the direct fields: "  m_CurrentQuality" passes, "    Array" does not.
        if (line.size() > 2 && line[0] == ' ' && line[2] != ' ')
            level1.push_back(line);
    }
    EXPECT_EQ(level1, top);
    EXPECT_NE(tree.Root().FindChild("m_QualitySettings.Array").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    const TypeTreeCursor level = tree.Root().FindChild("m_QualitySettings.Array.data");
    EXPECT_EQ(level.GetNode().m_Version, 2);
    const char* const kOrder[] = {"name", "pixelLightCount", "shadows", "shadowResolution", "shadowProjection", "shadowCascades",
        "shadowDistance", "shadowNearPlaneOffset", "shadowCascade2Split", "shadowCascade4Split", "shadowmaskMode", "blendWeights",
        "textureQuality", "anisotropicTextures", "antiAliasing", "softParticles", "softVegetation", "realtimeReflectionProbes",
        "billboardsFaceCameraPosition", "vSyncCount", "lodBias", "maximumLODLevel", "particleRaycastBudget", "asyncUploadTimeSlice",
        "asyncUploadBufferSize", "resolutionScalingFixedDPIFactor"};
    TypeTreeCursor field = level.Children();
    // Walking the siblings in step with the names checks order as well as presence; the null check
    // after the loop catches an extra field at the end.
    for (const char* name : kOrder)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), name);
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    EXPECT_NE(level.FindChild("softVegetation").GetNode().m_MetaFlag & kMetaInternalField, 0u);
    // The four bools fill four bytes, and the alignment after the last one keeps the ints that
    // follow on a four-byte boundary.
    EXPECT_NE(level.FindChild("billboardsFaceCameraPosition").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_NE(level.FindChild("resolutionScalingFixedDPIFactor").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);

    // A level's image: name, 5 ints, 3 floats, a vector, 5 ints, 4 bools, then the tail.
    settings->GetLevels().resize(1);
    // The list now holds only level 0, so the index must leave its initial 5; it is also the first
    // int of the image.
    settings->SetCurrentIndex(0);
    ImageWriter image;
    // The current index 0 and the level count 1 come first, then the name and the ints from
    // pixelLightCount to shadowCascades.
    image.Int(0).Int(1).String("Very Low").Int(0).Int(0).Int(0).Int(1).Int(1);
    image.Float(15).Float(3).Float(1.0f / 3.0f).Float(1.0f / 15.0f).Float(0.2f).Float(7.0f / 15.0f);
    image.Int(0).Int(1).Int(1).Int(0).Int(0).Byte(0).Byte(0).Byte(0).Byte(0);
    // The tail runs from vSyncCount to the DPI factor; the last int lies outside the level and is
    // m_StrippedMaximumLODLevel.
    image.Int(0).Float(0.3f).Int(0).Int(4).Int(2).Int(4).Float(1.0f).Int(0);
    EXPECT_EQ(WriteObject(*settings), image.bytes);
    QualitySettings* streamed = MakeSettings();
    // The returned count must equal the image size, so neither unread bytes nor a read past the
    // end go unnoticed.
    EXPECT_EQ(ReadObject(*streamed, image.bytes), image.bytes.size());
    EXPECT_EQ(streamed->GetLevels().size(), 1u);
    QualitySettings* checked = MakeSettings();
    // This read is driven by the type tree instead of the plain stream, and writing the result
    // back must give the same bytes.
    CheckedReadObject(*checked, tree, image.bytes);
    EXPECT_EQ(WriteObject(*checked), image.bytes);

    // Cuts at 0, 9, 18 and so on fall both inside and between fields. The list must then be either
    // the six built-in levels or the one stored level, never a size in between.
    for (size_t cut = 0; cut < image.bytes.size(); cut += 9)
    {
        LogCapture log;
        QualitySettings* read = MakeSettings();
        ReadObject(*read, std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(read->GetLevels().size() == 6u || read->GetLevels().size() == 1u) << cut;
    }
}

TEST_F(QualitySettingsTest, PreferencePicksTheStartLevel)
{
    const struct
    {
        const char* kind;
        int value;
        // With three levels and a starting index of 1, the outcomes are distinct: 9 is limited to
        // 2, -1 to 0, and a preference that is absent or not an int leaves 1 alone.
        int wantLevel;
    } kCases[] = {{"int", 9, 2}, {"int", -1, 0}, {"int", 1, 1}, {"string", 0, 1}, {"float", 0, 1}, {"missing", 0, 1}};
    for (const auto& c : kCases)
    {
        const std::string kind = c.kind;
        // Player preferences survive from one pass to the next, so the key is removed first; the
        // "missing" case depends on it.
        PlayerPrefs::DeleteKey(kGraphicsQualityPreferenceKey);
        if (kind == "int")
            PlayerPrefs::SetInt(kGraphicsQualityPreferenceKey, c.value);
        else if (kind == "string")
            PlayerPrefs::SetString(kGraphicsQualityPreferenceKey, "abc");
        else if (kind == "float")
            PlayerPrefs::SetFloat(kGraphicsQualityPreferenceKey, 0.5f);
        QualitySettings* settings = MakeSettings();
        settings->GetLevels().resize(3);
        settings->SetCurrentIndex(1);
        settings->AfterLoad(0);
        EXPECT_EQ(settings->GetCurrentIndex(), c.wantLevel) << kind << " " << c.value;
    }
}

TEST_F(QualitySettingsTest, ApplySettingsReachesItsTargets)
{
    // All four targets are replaced, so the calls end up in the list and not in the global texture
    // modes.
    SetQualitySettingsTargets({&RecordAnisotropic, &RecordMipLimit, &RecordLODBias, &RecordMaximumLOD});
    QualitySettings* settings = MakeSettings();
    settings->SetCurrentIndex(2);
    // The reference points into the level list and is used to the end of the test, so the list
    // must not be resized in between.
    QualitySetting& level = settings->GetLevels()[2];
    level.anisotropicTextures = 2;
    level.textureQuality = 3;
    level.lodBias = 0.5f;
    level.maximumLODLevel = 1;
    level.blendWeights = 1;
    // The stripped maximum 2 exceeds the level's own 1, so the larger value, 2, is what reaches
    // the target.
    settings->SetStrippedMaximumLODLevel(2);
    g_QualityApplied.clear();
    settings->ApplySettings();
    EXPECT_EQ(g_QualityApplied, (std::vector<std::string>{"aniso 2", "mips 3 reload", "bias 0.500000", "max lod 2"}));
    // Blend weights do not pass through the targets, so they are checked through their global
    // getter.
    EXPECT_EQ(GetQualitySettingsBlendWeights(), 1);

    // The stripped maximum only raises the level while the world plays.
    SetIsWorldPlaying(false);
    g_QualityApplied.clear();
    settings->ApplySettings();
    EXPECT_EQ(g_QualityApplied.back(), "max lod 1");
    SetIsWorldPlaying(true);
    // Now the level's own 3 is above the stripped 2 and wins, even though the world is playing.
    level.maximumLODLevel = 3;
    EXPECT_EQ(settings->GetEffectiveMaximumLODLevel(), 3);

    // Without targets only the built-in values move.
    SetQualitySettingsTargets(QualitySettingsTargets());
    g_QualityApplied.clear();
    settings->ApplySettings();
    EXPECT_TRUE(g_QualityApplied.empty());

    // The shadow distance setter keeps it at least 0.
    for (const auto& [given, stored] : {std::pair{-5.0f, 0.0f}, std::pair{NAN, 0.0f}, std::pair{12.5f, 12.5f}})
    {
        settings->SetShadowDistance(given);
        EXPECT_EQ(settings->GetShadowDistance(), stored) << given;
        // The setter writes into the current level, index 2, which is the one this reference
        // names.
        EXPECT_EQ(level.shadowDistance, stored);
    }
}

TEST_F(QualitySettingsTest, OldStoredFormsBecomeSixLevels)
{
    // Version 1 also needs its shadow projection converted, 3 is read from the named fields
    // without that step, and 4 ignores them.
    for (int version : {1, 3, 4})
    {
        OldQualitySettings old;
        old.version = version;
        for (int i = 0; i < 6; ++i)
        {
            old.levels[i].name = ("Old " + std::to_string(i)).c_str();
            // Values 10 to 15 lie outside the built-in range of 0 to 4, so a level that was not
            // read cannot pass by chance.
            old.levels[i].pixelLightCount = 10 + i;
            // Odd levels sync, which differs from the built-in vSyncCount at levels 1, 2 and 4.
            old.levels[i].syncToVBL = i % 2 == 1;
        }
        // Level 3 has no stored name, so it must keep its built-in "High".
        old.levels[3].hasName = false;
        const StoredObject stored = Store(old);
        QualitySettings* settings = MakeSettings();
        CheckedReadObject(*settings, stored.tree, stored.bytes);
        EXPECT_EQ(settings->GetCurrentIndex(), 4) << "the mobile default, version " << version;
        if (version == 4)
        {
            // The level list exists by then: the named fields are not read.
            ASSERT_EQ(settings->GetLevels().size(), 6u);
            EXPECT_EQ(settings->GetLevels()[0].pixelLightCount, 0);
            EXPECT_EQ(settings->GetLevels()[5].name, "Ultra");
            continue;
        }
        ASSERT_EQ(settings->GetLevels().size(), 6u) << version;
        for (int i = 0; i < 6; ++i)
        {
            const QualitySetting& level = settings->GetLevels()[static_cast<size_t>(i)];
            EXPECT_EQ(std::string(level.name.c_str()), i == 3 ? "High" : "Old " + std::to_string(i)) << version << " " << i;
            EXPECT_EQ(level.pixelLightCount, 10 + i);
            // The old bool becomes a count: false gives 0 and true gives 1.
            EXPECT_EQ(level.vSyncCount, i % 2);
            EXPECT_EQ(level.shadowProjection, version <= 2 ? 0 : 1);
            EXPECT_EQ(level.lodBias, QualitySettings::BuiltinLevel(i).lodBias) << "fields not stored keep the built-in level";
        }
    }
}

TEST_F(QualitySettingsTest, AHugeStoredLevelCountIsRefused)
{
    ImageWriter image;
    // The index is followed by a count of 2147483647 levels, but only two ints come after it. The
    // read must give up on the list and leave the six built-in levels in place.
    image.Int(1).Int(0x7fffffff).Int(0).Int(0);
    LogCapture log;
    QualitySettings* settings = MakeSettings();
    ReadObject(*settings, image.bytes);
    EXPECT_EQ(settings->GetLevels().size(), 6u);
}
