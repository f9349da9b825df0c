/*
 * Checks how PlayerSettings is reset, stored, read back, repaired and applied after loading.
 * DefaultImage builds the expected bytes by hand and the layout test lists the expected fields, so
 * both describe the same stored order and have to change together. Tests pass such bytes, or those
 * of an OlderSettings object, through the streamed or the checked reader, then compare the members
 * or the image written again. The fixture keeps the class registered and isolates the stack-trace
 * levels and the cursor record, which live outside the settings object.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/Cursor.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
class PlayerSettingsTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the class is initialised before a test asks for an
        // object. Releasing the cursor record here means that a non-null record seen later was
        // made by the test itself.
        SettingsTest::SetUp();
        PlayerSettings::InitializeClass();
        Cursor::ReleaseCursorRecord();
        for (int i = 0; i < 6; ++i)
            m_SavedLevels[i] = GetStackTraceLogType(static_cast<LogType>(i));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: levels, cursor record, class, then the base fixture.
        // AfterLoad overwrites all six levels, so without this loop the values of one test would
        // carry over into later ones.
        for (int i = 0; i < 6; ++i)
            SetStackTraceLogType(static_cast<LogType>(i), m_SavedLevels[i]);
        Cursor::ReleaseCursorRecord();
        PlayerSettings::CleanupClass();
        SettingsTest::TearDown();
    }
    PlayerSettings* MakeSettings() { return Make<PlayerSettings>(ClassType::PlayerSettings); }

    // Levels found on entry, indexed by the LogType value 0 to 5.
    int m_SavedLevels[6] = {};
};

// The stored image of a default object, written out field by field from the layout.
std::vector<uint8_t> DefaultImage()
{
    // Every value is appended in stored order, and Align pads to the next multiple of four. A
    // field added, moved or resized in the transfer shifts all bytes behind it, which also moves
    // the fixed offset 220 used by the companion-byte test.
    ImageWriter w;
    w.Int(0).Int(0).Int(0).Int(0);                       // productGUID
    w.Byte(0).Byte(0).Align();                           // AndroidProfiler, AndroidFilterTouchesWhenObscured
    w.Int(4).Int(2).Byte(0).Align().Int(60);             // orientation, targetDevice, on-demand, accelerometer
    w.String("").String("").PPtr(0, 0).Float(0).Float(0); // names, cursor, hotspot
    w.Float(35 / 255.0f).Float(31 / 255.0f).Float(32 / 255.0f).Float(1.0f).Float(1.0f);
    w.Int(1).Int(1).Int(0).Float(1).Float(1).Float(1).Float(1);
    w.Float(0).Float(0).Float(1).Float(1).Float(0).Float(0).Float(1).Float(1);
    w.Int(0).PPtr(0, 0).PPtr(0, 0).PPtr(0, 0);            // logos, backgrounds, VR splash
    w.PPtr(0, 0).Int(1024).Int(768).Int(960).Int(600).Int(0).Int(0);
    w.Byte(1).Align();                                    // m_MTRendering (the companion byte is padding)
    // An array is stored as its element count followed by the elements, so the leading 6 is the
    // length and the six 1s are the levels.
    w.Int(6).Int(1).Int(1).Int(1).Int(1).Int(1).Int(1);  // stack-trace levels
    w.Int(-1).Int(-1).Int(-1).Int(0).Int(1);
    // Nine flags from iosAllowHTTPDownload to disableDepthAndStencilBuffers. They are packed one
    // byte each, and the Align after the loop adds three bytes to reach 12 before androidBlitType.
    for (int b : {1, 1, 1, 1, 1, 1, 1, 0, 0})
        w.Byte(static_cast<uint8_t>(b));
    w.Align().Int(0);
    // Eight flags, defaultIsFullScreen to the forced-speaker one. The last carries the align flag
    // in the layout, but eight bytes already end on a boundary, so no padding follows and no Align
    // is written here.
    for (int b : {1, 1, 1, 0, 0, 0, 0, 0})
        w.Byte(static_cast<uint8_t>(b));
    w.Int(0);
    // Seven flags, hideHomeButton to useMacAppStoreValidation, followed by one byte of padding
    // ahead of the category string.
    for (int b : {0, 1, 1, 0, 0, 0, 0})
        w.Byte(static_cast<uint8_t>(b));
    w.Align().String("public.app-category.games");
    // Nine flags, gpuSkinning to allowFullscreenSwitch; only the last two, visibleInBackground and
    // allowFullscreenSwitch, default to true.
    for (int b : {0, 0, 0, 0, 0, 0, 0, 1, 1})
        w.Byte(static_cast<uint8_t>(b));
    w.Align().Int(0).Int(2).Int(1);                        // graphicsJobMode, macFullscreenMode, d3d11
    // These three flags are aligned one by one, so each takes four bytes: with the integer in
    // front the line writes 16 bytes, where a packed run would need only 8.
    w.Int(0).Byte(0).Align().Byte(0).Align().Byte(0).Align();
    // Four flags fill one word exactly, so the integers of the next line start aligned without a
    // call to Align.
    w.Byte(0).Byte(0).Byte(1).Byte(0);                    // metal, n3ds
    w.Int(0).Int(0).Int(3).Int(0).Int(1).Byte(0).Align();  // xbox one
    w.Int(0).Int(0).Int(0).Byte(1).Align();                // threshold, vertex memory, psp2
    w.Int(0).Int(1);
    // Six flags for the Wii U and two bytes of padding; the integer after them is
    // wiiUControllerCount.
    for (int b : {0, 0, 0, 0, 0, 1})
        w.Byte(static_cast<uint8_t>(b));
    w.Align().Int(0);
    w.Byte(1).Byte(1).Byte(1).Byte(1).Byte(1).Align();     // aspect ratios
    w.String("1.0").Int(0).Int(0).Byte(0).Align();         // bundleVersion, preloadedAssets, metro, wsa
    w.Byte(1).Byte(0).Byte(0).Align();
    w.Int(0).Byte(0).Align();                              // VR: cardboard
    // The daydream record takes 16 bytes here: 4 for the depth format, 3 flags, 1 of padding, then
    // two integers of 4. The type tree gives its size as 15 because padding isn't counted there.
    w.Int(0).Byte(0).Byte(0).Byte(0).Align().Int(0).Int(1); // daydream
    w.Int(1).Byte(0).Align();                              // hololens
    w.Byte(0).Byte(0).Align();                             // oculus
    w.Byte(0).Align().Byte(0).Align();                     // protectGraphicsMemory, useHDRDisplay
    // The first two integers are the gamut array, one element of value 0. The pixel density that
    // follows is 0, below the 30 that CheckConsistency enforces, so the round trip also depends on
    // these reads leaving the value unrepaired.
    w.Int(1).Int(0).Int(0).Int(0).Int(1).Float(2.1f);      // colour gamuts, density, scaling, android
    // The image ends straight after the last three flags, with no padding, because the final field
    // has no align flag.
    w.String("").String("").String("").Byte(0).Byte(0).Byte(0);
    return w.bytes;
}

// One expected field directly below the root. The align member tells whether the field's own node
// carries kMetaAlignAfter; for arrays that flag sits on the inner "Array" node instead, so their
// entry here is false.
struct TopField
{
    const char* name;
    const char* type;
    bool align;
};
} // namespace

TEST_F(PlayerSettingsTest, RegistrationAndResetDefaults)
{
    EXPECT_EQ(ClassType::PlayerSettings.persistentTypeID, 129);
    EXPECT_STREQ(ClassType::PlayerSettings.module, "Core");
    // The class is the manager type of slot 0, the same slot through which the accessor test later
    // publishes its settings object.
    EXPECT_EQ(GetManagerType(0), &ClassType::PlayerSettings);
    const ClassImplementation implementation = GetClassImplementation(ClassType::PlayerSettings);
    EXPECT_TRUE(implementation.initialize && implementation.postInitialize && implementation.cleanup);

    PlayerSettings* settings = MakeSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(settings) % 16, 0u);
    // Members are moved away from their defaults first, so the checks after Reset show assignments
    // made by Reset and not values left over from construction.
    settings->m_DefaultScreenWidth = 5;
    settings->m_ColorGamuts = {3, 4};
    settings->m_StackTraceTypes = {2, 2};
    settings->m_SplashScreen.m_Logos.resize(2);
    settings->m_CompanyName = "Kept";
    settings->Reset();
    EXPECT_EQ(settings->m_DefaultScreenOrientation, 4);
    EXPECT_EQ(settings->m_AccelerometerFrequency, 60);
    EXPECT_EQ(settings->m_DefaultScreenWidth, 1024);
    // Reset brings the list to six entries but doesn't overwrite the ones present: {2, 2} becomes
    // {2, 2, 1, 1, 1, 1}. The colour gamuts behave differently, and {3, 4} is replaced by {0}.
    EXPECT_EQ(settings->m_StackTraceTypes, (std::vector<int32_t>{2, 2, 1, 1, 1, 1}));
    EXPECT_EQ(settings->m_ColorGamuts, (std::vector<int32_t>{0}));
    EXPECT_EQ(settings->m_BundleVersion, "1.0");
    EXPECT_EQ(settings->m_MacAppStoreCategory, "public.app-category.games");
    EXPECT_EQ(settings->m_CompanyName, "Kept"); // not among the fields Reset assigns
    EXPECT_TRUE(settings->m_SplashScreen.m_Logos.empty());
    const ColorRGBAf color = settings->m_SplashScreen.m_BackgroundColor;
    // The test repeats the same float division, so an exact comparison holds and no tolerance is
    // needed.
    EXPECT_EQ(color.r, 35 / 255.0f);
    EXPECT_EQ(color.g, 31 / 255.0f);
    EXPECT_EQ(color.b, 32 / 255.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_EQ(settings->m_AndroidMaxAspectRatio, 2.1f);
    EXPECT_EQ(settings->m_VRSettings.daydream.maximumSupportedHeadTracking, 1);
    EXPECT_EQ(settings->m_VRSettings.hololens.depthFormat, 1);
    EXPECT_EQ(settings->m_MacFullscreenMode, 2);
    EXPECT_EQ(settings->m_XboxOneXResolution, 3);
    EXPECT_TRUE(settings->m_N3dsEnableSharedListOpt && settings->m_Psp2AcquireBGM && settings->m_WiiUAllowScreenCapture);
    // The splash-screen part points back at the settings object that holds it, and Reset must
    // leave that link in place.
    EXPECT_EQ(settings->GetSplashScreen().m_Owner, settings);

    // A fresh object already holds six 1s.
    EXPECT_EQ(MakeSettings()->m_StackTraceTypes, (std::vector<int32_t>(6, 1)));
}

TEST_F(PlayerSettingsTest, StoredLayoutFieldByField)
{
    PlayerSettings* settings = MakeSettings();
    // The tree is produced from the object's own transfer, so it shows names, types, order and
    // flags as they are really stored. A change to the layout shows up here even where the default
    // bytes stay equal, for example when a field is renamed.
    const TypeTree tree = ObjectTree(*settings);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "PlayerSettings");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 14);

    // The order of the entries is the stored order. The names are the stored ones and differ from
    // the members in places, such as "Prepare IOS For Recording" with its spaces; the checked
    // reader looks data up by these names, so changing one cuts the field off from existing data
    // unless the old name is handled too.
    static const TopField kFields[] = {{"productGUID", "GUID", false}, {"AndroidProfiler", "bool", false},
        {"AndroidFilterTouchesWhenObscured", "bool", true}, {"defaultScreenOrientation", "int", false}, {"targetDevice", "int", false},
        {"useOnDemandResources", "bool", true}, {"accelerometerFrequency", "int", true}, {"companyName", "string", false},
        {"productName", "string", false}, {"defaultCursor", "PPtr<Texture2D>", false}, {"cursorHotspot", "Vector2f", false},
        {"m_SplashScreenBackgroundColor", "ColorRGBA", false}, {"m_SplashScreenOverlayOpacity", "float", false},
        {"m_SplashScreenAnimation", "int", false}, {"m_SplashScreenLogoStyle", "int", false}, {"m_SplashScreenDrawMode", "int", true},
        {"m_SplashScreenBackgroundAnimationZoom", "float", false}, {"m_SplashScreenLogoAnimationZoom", "float", false},
        {"m_SplashScreenBackgroundLandscapeAspect", "float", false}, {"m_SplashScreenBackgroundPortraitAspect", "float", false},
        {"m_SplashScreenBackgroundLandscapeUvs", "Rectf", false}, {"m_SplashScreenBackgroundPortraitUvs", "Rectf", false},
        {"m_SplashScreenLogos", "vector", false}, {"m_SplashScreenBackgroundLandscape", "PPtr<Texture2D>", false},
        {"m_SplashScreenBackgroundPortrait", "PPtr<Texture2D>", false}, {"m_VirtualRealitySplashScreen", "PPtr<Texture2D>", false},
        {"m_HolographicTrackingLossScreen", "PPtr<Texture2D>", false}, {"defaultScreenWidth", "int", false},
        {"defaultScreenHeight", "int", false}, {"defaultScreenWidthWeb", "int", false}, {"defaultScreenHeightWeb", "int", false},
        {"m_StereoRenderingPath", "int", false}, {"m_ActiveColorSpace", "int", false}, {"m_MTRendering", "bool", true},
        {"m_StackTraceTypes", "vector", false}, {"iosShowActivityIndicatorOnLoading", "int", false},
        {"androidShowActivityIndicatorOnLoading", "int", false}, {"tizenShowActivityIndicatorOnLoading", "int", false},
        {"iosAppInBackgroundBehavior", "int", false}, {"displayResolutionDialog", "int", false}, {"iosAllowHTTPDownload", "bool", false},
        {"allowedAutorotateToPortrait", "bool", false}, {"allowedAutorotateToPortraitUpsideDown", "bool", false},
        {"allowedAutorotateToLandscapeRight", "bool", false}, {"allowedAutorotateToLandscapeLeft", "bool", false},
        {"useOSAutorotation", "bool", false}, {"use32BitDisplayBuffer", "bool", false}, {"preserveFramebufferAlpha", "bool", false},
        {"disableDepthAndStencilBuffers", "bool", true}, {"androidBlitType", "int", true}, {"defaultIsFullScreen", "bool", false},
        {"defaultIsNativeResolution", "bool", false}, {"macRetinaSupport", "bool", false}, {"runInBackground", "bool", false},
        {"captureSingleScreen", "bool", false}, {"muteOtherAudioSources", "bool", false}, {"Prepare IOS For Recording", "bool", false},
        {"Force IOS Speakers When Recording", "bool", true}, {"deferSystemGesturesMode", "int", false}, {"hideHomeButton", "bool", false},
        {"submitAnalytics", "bool", false}, {"usePlayerLog", "bool", false}, {"bakeCollisionMeshes", "bool", false},
        {"forceSingleInstance", "bool", false}, {"resizableWindow", "bool", false}, {"useMacAppStoreValidation", "bool", true},
        {"macAppStoreCategory", "string", false}, {"gpuSkinning", "bool", false}, {"graphicsJobs", "bool", false},
        {"xboxPIXTextureCapture", "bool", false}, {"xboxEnableAvatar", "bool", false}, {"xboxEnableKinect", "bool", false},
        {"xboxEnableKinectAutoTracking", "bool", false}, {"xboxEnableFitness", "bool", false}, {"visibleInBackground", "bool", false},
        {"allowFullscreenSwitch", "bool", true}, {"graphicsJobMode", "int", false}, {"macFullscreenMode", "int", false},
        {"d3d11FullscreenMode", "int", true}, {"xboxSpeechDB", "unsigned int", false}, {"xboxEnableHeadOrientation", "bool", true},
        {"xboxEnableGuest", "bool", true}, {"xboxEnablePIXSampling", "bool", true}, {"metalFramebufferOnly", "bool", false},
        {"n3dsDisableStereoscopicView", "bool", false}, {"n3dsEnableSharedListOpt", "bool", false}, {"n3dsEnableVSync", "bool", false},
        {"xboxOneResolution", "int", false}, {"xboxOneSResolution", "int", false}, {"xboxOneXResolution", "int", false},
        {"xboxOneMonoLoggingLevel", "int", false}, {"xboxOneLoggingLevel", "int", false}, {"xboxOneDisableEsram", "bool", true},
        {"xboxOnePresentImmediateThreshold", "unsigned int", false}, {"videoMemoryForVertexBuffers", "int", false},
        {"psp2PowerMode", "int", false}, {"psp2AcquireBGM", "bool", true}, {"wiiUTVResolution", "int", false},
        {"wiiUGamePadMSAA", "int", false}, {"wiiUSupportsNunchuk", "bool", false}, {"wiiUSupportsClassicController", "bool", false},
        {"wiiUSupportsBalanceBoard", "bool", false}, {"wiiUSupportsMotionPlus", "bool", false}, {"wiiUSupportsProController", "bool", false},
        {"wiiUAllowScreenCapture", "bool", true}, {"wiiUControllerCount", "int", false}, {"m_SupportedAspectRatios", "AspectRatios", false},
        {"bundleVersion", "string", false}, {"preloadedAssets", "vector", false}, {"metroInputSource", "int", false},
        {"wsaTransparentSwapchain", "bool", true}, {"m_HolographicPauseOnTrackingLoss", "bool", false},
        {"xboxOneDisableKinectGpuReservation", "bool", false}, {"xboxOneEnable7thCore", "bool", true}, {"vrSettings", "VRSettings", true},
        {"protectGraphicsMemory", "bool", true}, {"useHDRDisplay", "bool", true}, {"m_ColorGamuts", "vector", false},
        {"targetPixelDensity", "int", false}, {"resolutionScalingMode", "int", false}, {"androidSupportedAspectRatio", "int", false},
        {"androidMaxAspectRatio", "float", true}, {"cloudProjectId", "string", false}, {"projectName", "string", false},
        {"organizationId", "string", false}, {"cloudEnabled", "bool", false}, {"enableNativePlatformBackendsForNewInputSystem", "bool", false},
        {"disableOldInputManagerSupport", "bool", false}};
    // A new field needs a new entry and a new count here, the same count in the two checks below,
    // and its bytes in DefaultImage.
    static_assert(sizeof(kFields) / sizeof(kFields[0]) == 128);
    size_t index = 0;
    for (TypeTreeCursor field = tree.Root().Children(); !field.IsNull(); field = field.Next(), ++index)
    {
        // Stops before kFields is read past its end when the tree has more fields than the table.
        // The opposite case, a tree with too few, ends the loop early and is caught by the check
        // on index after it.
        ASSERT_LT(index, 128u);
        EXPECT_STREQ(field.Name(), kFields[index].name) << index;
        EXPECT_STREQ(field.Type(), kFields[index].type) << index;
        EXPECT_EQ((field.GetNode().m_MetaFlag & kMetaAlignAfter) != 0, kFields[index].align) << kFields[index].name;
    }
    EXPECT_EQ(index, 128u);

    // Flow-style colour and hotspot; arrays aligned after their "Array"; the nested records.
    EXPECT_NE(tree.Root().FindChild("cursorHotspot").GetNode().m_MetaFlag & kMetaVectorValue, 0u);
    EXPECT_NE(tree.Root().FindChild("m_SplashScreenBackgroundColor").GetNode().m_MetaFlag & kMetaVectorValue, 0u);
    for (const char* array : {"m_SplashScreenLogos.Array", "m_StackTraceTypes.Array", "preloadedAssets.Array", "m_ColorGamuts.Array"})
        EXPECT_NE(tree.Root().FindChild(array).GetNode().m_MetaFlag & kMetaAlignAfter, 0u) << array;
    // Six spaces put the element at depth three: vector, Array, data. Its 16 bytes are a 12-byte
    // reference and a 4-byte duration.
    EXPECT_EQ(NodesContaining(tree, "data SplashScreenLogo"), (std::vector<std::string>{"      data SplashScreenLogo 16 v1"}));
    EXPECT_STREQ(tree.Root().FindChild("m_SplashScreenLogos.Array.data.logo").Type(), "PPtr<Sprite>");
    EXPECT_NE(tree.Root().FindChild("m_SplashScreenLogos.Array.data.duration").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(tree.Root().FindChild("m_SplashScreenBackgroundLandscapeUvs").GetNode().m_Version, 2);

    // The stored names of the ratio flags, in stored order. "Others" comes last although its index
    // in m_Ratios is 0.
    const char* const kRatios[] = {"4:3", "5:4", "16:10", "16:9", "Others"};
    TypeTreeCursor ratio = tree.Root().FindChild("m_SupportedAspectRatios").Children();
    for (const char* name : kRatios)
    {
        EXPECT_STREQ(ratio.Name(), name);
        ratio = ratio.Next();
    }
    EXPECT_TRUE(ratio.IsNull());

    const TypeTreeCursor vr = tree.Root().FindChild("vrSettings");
    // Each line gives indentation by depth, name, type, byte size, version and the align flag. A
    // record's size is the sum of its members without padding: 0 + 5 + 15 + 5 + 2 = 27 for
    // vrSettings, while the same records fill 36 bytes in the default image.
    const std::vector<std::string> expectedVR = {
        "  vrSettings VRSettings 27 v1 align",
        "    none DeviceNone 0 v1 align",
        "    cardboard Google 5 v1 align",
        "      depthFormat int 4 v1 align",
        "      enableTransitionView bool 1 v1",
        "    daydream Google 15 v1 align",
        "      depthFormat int 4 v1",
        "      useSustainedPerformanceMode bool 1 v1",
        "      enableVideoLayer bool 1 v1",
        "      useProtectedVideoMemory bool 1 v1 align",
        "      minimumSupportedHeadTracking int 4 v1",
        "      maximumSupportedHeadTracking int 4 v1",
        "    hololens HoloLens 5 v1 align",
        "      depthFormat int 4 v1",
        "      depthBufferSharingEnabled bool 1 v1",
        "    oculus Oculus 2 v1 align",
        "      sharedDepthBuffer bool 1 v1",
        "      dashSupport bool 1 v1 align",
    };
    const std::vector<std::string> all = NodeList(tree);
    // NodeList is flat with parents ahead of their children, so the position of vrSettings is also
    // its index in the list, and the 18 entries from there on are that node and everything below
    // it.
    const std::vector<std::string> vrNodes(all.begin() + static_cast<long>(vr.GetPosition()),
        all.begin() + static_cast<long>(vr.GetPosition() + expectedVR.size()));
    EXPECT_EQ(vrNodes, expectedVR);
}

TEST_F(PlayerSettingsTest, GoldenImageOfADefaultObjectRoundTrips)
{
    PlayerSettings* settings = MakeSettings();
    const std::vector<uint8_t> golden = DefaultImage();
    EXPECT_EQ(WriteObject(*settings), golden);

    // The aspect ratios are written kinds 1 to 4 first, "Others" (kind 0) last.
    settings->m_SupportedAspectRatios.m_Ratios[0] = false;
    // Index 2 is "5:4". Kinds 1, 2, 3, 4, 0 are stored at places 0 to 4, so clearing kinds 2 and 0
    // changes places 1 and 4, which are 3 bytes apart. Flags written in index order would give a
    // distance of 2.
    settings->m_SupportedAspectRatios.m_Ratios[2] = false;
    const std::vector<uint8_t> ratios = WriteObject(*settings);
    ASSERT_EQ(ratios.size(), golden.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < golden.size(); ++i)
    {
        if (ratios[i] != golden[i])
            changed.push_back(i);
    }
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1] - changed[0], 3u); // "5:4" is the second stored flag, "Others" the fifth
    settings->m_SupportedAspectRatios = AspectRatios();

    // Streamed and checked reads of the image give an object that writes the same bytes.
    PlayerSettings* streamed = MakeSettings();
    // The image holds 1024 for this field. Without the odd value put in first, a reader that did
    // nothing would leave a default object, and that object would write the golden bytes as well.
    streamed->m_DefaultScreenWidth = 1;
    EXPECT_EQ(ReadObject(*streamed, golden), golden.size());
    EXPECT_EQ(WriteObject(*streamed), golden);
    PlayerSettings* checked = MakeSettings();
    checked->m_DefaultScreenWidth = 1;
    // The returned count equals the image size, so the checked reader also consumes the data to
    // the last byte, including the three flags at the unpadded end.
    EXPECT_EQ(CheckedReadObject(*checked, ObjectTree(*checked), golden), golden.size());
    EXPECT_EQ(WriteObject(*checked), golden);
}

TEST_F(PlayerSettingsTest, StreamedReadTakesTheCompanionByteAndFullscreenModeZeroBecomesOne)
{
    PlayerSettings* settings = MakeSettings();
    std::vector<uint8_t> image = DefaultImage();
    EXPECT_FALSE(settings->GetMobileMTRenderingBaked());
    // "m_MTRendering" is the byte at 220 of the default image; the companion byte follows it
    // inside the padding.
    const size_t mtOffset = 220;
    // Both asserts guard the offset: if the layout moves, the test stops here and doesn't patch
    // some unrelated byte.
    ASSERT_EQ(image[mtOffset], 1);
    ASSERT_EQ(image[mtOffset + 1], 0);
    image[mtOffset + 1] = 1;
    ReadObject(*settings, image);
    EXPECT_TRUE(settings->GetMobileMTRenderingBaked());
    EXPECT_TRUE(settings->m_MTRendering);

    settings->m_MacFullscreenMode = 0;
    // Writing changes the object as well: the 0 goes into the image, and the member becomes 1
    // during the same transfer. That is why the second write below, from the same object, yields a
    // different image.
    const std::vector<uint8_t> written = WriteObject(*settings);
    EXPECT_EQ(settings->m_MacFullscreenMode, 1);
    PlayerSettings* reread = MakeSettings();
    ReadObject(*reread, written);
    // The image still carries a 0, so the 1 seen here was put in place while reading.
    EXPECT_EQ(reread->m_MacFullscreenMode, 1);
    // The written image carries the 0 (found by comparing with one written with 1).
    const std::vector<uint8_t> one = WriteObject(*settings);
    ASSERT_EQ(one.size(), written.size());
    // A 32-bit 0 and 1 differ in a single byte, so exactly one difference means that the
    // fullscreen mode is all that changed between the two writes.
    size_t differing = 0;
    for (size_t i = 0; i < one.size(); ++i)
    {
        if (one[i] != written[i])
        {
            ++differing;
            EXPECT_EQ(written[i], 0);
            EXPECT_EQ(one[i], 1);
        }
    }
    EXPECT_EQ(differing, 1u);
}

namespace
{
// An older layout: renamed fields, a retyped one, a missing block, the splash colour and the
// companion flag by name.
struct OlderSettings
{
    // The stored version selects the colour upgrade: it applies at 12 and no longer at 13. The
    // values below differ from the current defaults, so each one found after the read must have
    // come from the data or from a conversion.
    int version = 12;
    ColorRGBAf color{34 / 255.0f, 44 / 255.0f, 54 / 255.0f, 1.0f};
    core::string bundle = "2.5";
    bool analytics = false;
    bool mute = true;
    SInt32 webWidth = 800;
    SInt32 webHeight = 450;
    SInt32 stereo = 1;
    SInt16 orientation = 3;
    SInt32 fullscreen = 0;
    bool mtRendering = false;
    bool baked = true;
    // Takes the companion flag out of the layout altogether, which is not the same as storing it
    // as false.
    bool withBaked = true;

    // The old layout goes by the name of the current class, so its data is presented to the reader
    // as PlayerSettings data.
    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(orientation, "defaultScreenOrientation");
        t.Transfer(color, "m_SplashScreenBackgroundColor");
        // The web sizes, the stereo path, the muting flag, the analytics flag and the bundle
        // version use names that the current layout no longer writes. The reader has to try these
        // old names when the current one isn't in the stored tree.
        t.Transfer(webWidth, "defaultWebScreenWidth");
        t.Transfer(webHeight, "defaultWebScreenHeight");
        t.Transfer(stereo, "singlePassStereoRendering");
        t.Transfer(mtRendering, "m_MTRendering");
        if (withBaked)
            t.Transfer(baked, "mobileMTRenderingBaked");
        t.Align();
        t.Transfer(mute, "Override IPod Music");
        t.Transfer(analytics, "enableHWStatistics");
        t.Align();
        t.Transfer(fullscreen, "macFullscreenMode");
        t.Transfer(bundle, "iPhoneBundleVersion");
        // No current field has this name, so it stands for stored data that the reader has to pass
        // over.
        t.Transfer(fullscreen, "preloadShaders");
    }
};
} // namespace

TEST_F(PlayerSettingsTest, ConvertingReadsRenamesRetypedMissingAndTheOldSplashColour)
{
    OlderSettings older;
    // Store delivers the tree together with the bytes. The checked reader needs both, since the
    // bytes only make sense under the layout that wrote them.
    StoredObject stored = Store(older);
    PlayerSettings* settings = MakeSettings();
    settings->m_CompanyName = "Studio";
    CheckedReadObject(*settings, stored.tree, stored.bytes);
    EXPECT_EQ(settings->m_BundleVersion, "2.5");
    EXPECT_FALSE(settings->m_SubmitAnalytics);
    EXPECT_TRUE(settings->m_MuteOtherAudioSources);
    EXPECT_EQ(settings->m_DefaultScreenWidthWeb, 800);
    EXPECT_EQ(settings->m_DefaultScreenHeightWeb, 450);
    EXPECT_EQ(settings->m_StereoRenderingPath, 1);
    EXPECT_EQ(settings->m_DefaultScreenOrientation, 3); // stored as a 16-bit value
    EXPECT_EQ(settings->m_MacFullscreenMode, 1);
    EXPECT_FALSE(settings->m_MTRendering);
    EXPECT_TRUE(settings->GetMobileMTRenderingBaked());
    // Version 12 together with exactly 34, 44, 54 is taken as the old default colour and replaced
    // by the current 35, 31, 32.
    EXPECT_EQ(settings->m_SplashScreen.m_BackgroundColor.r, 35 / 255.0f); // upgraded
    EXPECT_EQ(settings->m_SplashScreen.m_BackgroundColor.g, 31 / 255.0f);
    // Fields the stored data lacks keep the values Reset gave them.
    EXPECT_EQ(settings->m_DefaultScreenWidth, 1024);
    EXPECT_EQ(settings->m_MacAppStoreCategory, "public.app-category.games");
    EXPECT_EQ(settings->m_CompanyName, "Studio");

    // The same colour under version 13, or another colour under 12, reads unchanged; without the
    // companion flag it stays false.
    const std::pair<int, ColorRGBAf> kColours[] = {{13, ColorRGBAf(34 / 255.0f, 44 / 255.0f, 54 / 255.0f, 1.0f)},
        {12, ColorRGBAf(34 / 255.0f, 44 / 255.0f, 55 / 255.0f, 1.0f)}};
    for (const auto& [version, colour] : kColours)
    {
        older.version = version;
        older.color = colour;
        older.withBaked = false;
        stored = Store(older);
        // A new object for each round, since the companion flag read as true earlier would
        // otherwise hide that this data doesn't contain it.
        PlayerSettings* other = MakeSettings();
        CheckedReadObject(*other, stored.tree, stored.bytes);
        EXPECT_EQ(other->m_SplashScreen.m_BackgroundColor.b, colour.b) << version;
        EXPECT_FALSE(other->GetMobileMTRenderingBaked());
    }
}

TEST_F(PlayerSettingsTest, ConsistencyRepairsAreSilent)
{
    // The first four members are put into the object, and the want members are what
    // CheckConsistency has to leave there.
    struct Case
    {
        int32_t colorSpace, density;
        std::vector<int32_t> traces;
        uint32_t threshold;
        int32_t wantColorSpace, wantDensity;
        std::vector<int32_t> wantTraces;
        uint32_t wantThreshold;
    };
    // Colour space is held to 0 to 1, density to 30 to 1000, and the threshold to at most 100.
    // Trace levels are cut or filled with 1 to six entries and held to 0 to 2, so {-4, 9, 1, 1, 1,
    // 1} becomes {0, 2, 1, 1, 1, 1}. Values on a limit, such as 30, 100 and 1000, stay as they
    // are.
    const Case kCases[] = {
        {-1, 0, {0, 2, 0, 2}, 250, 0, 30, {0, 2, 0, 2, 1, 1}, 100},
        {7, 5000, {2, 2, 2, 2, 2, 2, 0, 0}, 100, 1, 1000, {2, 2, 2, 2, 2, 2}, 100},
        {1, 30, {}, 99, 1, 30, {1, 1, 1, 1, 1, 1}, 99},
        {0, 1000, {-4, 9, 1, 1, 1, 1}, 0xFFFFFFFFu, 0, 1000, {0, 2, 1, 1, 1, 1}, 100},
    };
    LogCapture log;
    for (const Case& c : kCases)
    {
        PlayerSettings* settings = MakeSettings();
        settings->m_ActiveColorSpace = c.colorSpace;
        settings->m_TargetPixelDensity = c.density;
        settings->m_StackTraceTypes = c.traces;
        settings->m_XboxOnePresentImmediateThreshold = c.threshold;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_ActiveColorSpace, c.wantColorSpace);
        EXPECT_EQ(settings->m_TargetPixelDensity, c.wantDensity);
        EXPECT_EQ(settings->m_StackTraceTypes, c.wantTraces);
        EXPECT_EQ(settings->m_XboxOnePresentImmediateThreshold, c.wantThreshold);
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PlayerSettingsTest, AccessorsAfterLoadAndTheColourSpaceQuery)
{
    PlayerSettings* settings = MakeSettings();
    settings->m_AllowedAutorotateToLandscapeRight = false;
    {
        LogCapture log;
        // Orientation 2 is the landscape-right flag cleared above. Values outside 0 to 3 answer
        // false and log an error each, which gives the count of two.
        const bool kExpected[] = {true, true, false, true};
        for (int orientation = 0; orientation < 4; ++orientation)
            EXPECT_EQ(settings->GetAutoRotationAllowed(orientation), kExpected[orientation]);
        EXPECT_FALSE(settings->GetAutoRotationAllowed(4));
        EXPECT_FALSE(settings->GetAutoRotationAllowed(-1));
        EXPECT_EQ(log.Count("orientation out of range"), 2u);
    }
    // Only the lower end is limited: -0.5 and NaN read as 0, while 3.0 passes unchanged. The limit
    // belongs to the getter, as the test writes the member directly.
    const std::pair<float, float> kOpacities[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}, {3.0f, 3.0f}};
    for (const auto& [stored, read] : kOpacities)
    {
        settings->m_SplashScreen.m_OverlayOpacity = stored;
        EXPECT_EQ(settings->GetSplashScreen().GetOverlayOpacity(), read);
    }

    // The colour-space query: -1 without the manager, its value with it.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    settings->m_ActiveColorSpace = 1;
    // The global query finds its settings through slot 0 of the manager table. Until this call the
    // object exists but isn't found, hence the -1 above.
    SetGameManager(0, settings);
    EXPECT_EQ(GetPlayerSettings(), settings);
    EXPECT_EQ(GetPlayerSettingsIfExists(), settings);
    EXPECT_EQ(GetActiveColorSpace(), 1);

    // After load: the six levels always, the cursor only in modes 1 and 2 with a device.
    Object* cursor = MakeSettings(); // any object stands for the texture
    settings->m_DefaultCursor.instanceID = cursor->GetInstanceID();
    settings->m_CursorHotspot = {3.0f, 4.0f};
    // Entry i holds i % 3, which is what the loop below compares with.
    settings->m_StackTraceTypes = {0, 1, 2, 0, 1, 2};
    RecordingGfxDevice device;
    for (int mode : {0, 1, 2, 3})
    {
        for (bool withDevice : {false, true})
        {
            // Record and levels are put back before each round, so what is seen afterwards comes
            // from this AfterLoad call. With all levels at 1, the entries 0 and 2 must really have
            // been written.
            Cursor::ReleaseCursorRecord();
            GfxDevice* previous = SetGfxDevice(withDevice ? &device : nullptr);
            SetStackTraceLogTypeForAll(1);
            settings->AfterLoad(mode);
            // The earlier device is restored before the checks, so the local recording device
            // isn't left installed when it goes out of scope.
            SetGfxDevice(previous);
            EXPECT_EQ(Cursor::GetCursorRecord() != nullptr, withDevice && (mode == 1 || mode == 2)) << mode;
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), i % 3);
        }
    }
    Cursor::ReleaseCursorRecord();
    GfxDevice* previous = SetGfxDevice(&device);
    settings->AfterLoad(2);
    SetGfxDevice(previous);
    const CursorRecord* record = Cursor::GetCursorRecord();
    ASSERT_NE(record, nullptr);
    // The one configured cursor fills both the default and the current entry of the record; the
    // hotspot is read from one of each.
    EXPECT_EQ(record->defaultCursor.textureInstanceID, cursor->GetInstanceID());
    EXPECT_EQ(record->defaultCursor.hotspotX, 3.0f);
    EXPECT_EQ(record->currentCursor.hotspotY, 4.0f);

    // The class's post-initialisation sets the cursor when the manager exists.
    Cursor::ReleaseCursorRecord();
    // Takes no object and finds the settings through the manager table. Once ClearGameManagerTable
    // has emptied it, the same call returns without making a cursor record.
    PlayerSettings::PostInitializeClass();
    EXPECT_NE(Cursor::GetCursorRecord(), nullptr);
    Cursor::ReleaseCursorRecord();
    ClearGameManagerTable();
    PlayerSettings::PostInitializeClass();
    EXPECT_EQ(Cursor::GetCursorRecord(), nullptr);
}

TEST_F(PlayerSettingsTest, CutShortImagesKeepTheirDefaults)
{
    PlayerSettings* source = MakeSettings();
    // The lists get lengths that differ from the defaults, 3 gamuts against 1 and 3 logos against
    // 0, so a half-read list can be told from both the default and the complete one.
    source->m_CompanyName = "Company";
    source->m_StackTraceTypes = {2, 2, 2, 2, 2, 2};
    source->m_ColorGamuts = {1, 2, 3};
    source->m_SplashScreen.m_Logos.resize(3);
    const std::vector<uint8_t> image = WriteObject(*source);
    const TypeTree tree = ObjectTree(*source);
    // Steps of 37 begin with an empty image and shift by one byte within a word each time (0, 37,
    // 74, 111), so the data ends inside fields as well as between them.
    for (size_t cut = 0; cut < image.size(); cut += 37)
    {
        const std::vector<uint8_t> bytes(image.begin(), image.begin() + static_cast<long>(cut));
        LogCapture log;
        for (int checked = 0; checked < 2; ++checked)
        {
            PlayerSettings* settings = MakeSettings();
            if (checked)
                CheckedReadObject(*settings, tree, bytes);
            else
                ReadObject(*settings, bytes);
            // A list is either untouched or complete: a count that promises more elements than the
            // data holds must not leave a partly filled list. The trace levels number six in both
            // cases.
            EXPECT_TRUE(settings->m_ColorGamuts == std::vector<int32_t>{0} || settings->m_ColorGamuts.size() == 3) << cut;
            EXPECT_TRUE(settings->m_SplashScreen.m_Logos.empty() || settings->m_SplashScreen.m_Logos.size() == 3) << cut;
            EXPECT_EQ(settings->m_StackTraceTypes.size(), 6u) << cut;
            EXPECT_EQ(settings->m_BundleVersion, "1.0") << cut; // read whole or not at all
        }
        // The capture spans the streamed and the checked read of this cut, so the count covers the
        // messages of both.
        EXPECT_GE(log.CountContaining("corrupted"), 1u) << cut;
    }
}

TEST_F(PlayerSettingsTest, RemappingVisitsTheReferencesInOrder)
{
    PlayerSettings* settings = MakeSettings();
    // The ids are at least 2 apart, so adding 1 to an id never produces one that is still to be
    // visited.
    settings->m_DefaultCursor.instanceID = 10;
    settings->m_SplashScreen.m_Logos.resize(2);
    settings->m_SplashScreen.m_Logos[0].logo.instanceID = 20;
    settings->m_SplashScreen.m_Logos[1].logo.instanceID = 22;
    settings->m_SplashScreen.m_BackgroundLandscape.instanceID = 30;
    settings->m_SplashScreen.m_BackgroundPortrait.instanceID = 32;
    settings->m_VirtualRealitySplashScreen.instanceID = 40;
    settings->m_HolographicTrackingLossScreen.instanceID = 42;
    settings->m_PreloadedAssets = {PPtr<Object>(50), PPtr<Object>(52)};
    settings->m_MacFullscreenMode = 0;
    // The returned list holds the ids as they were found, in stored order, with array elements in
    // sequence. With true, each reference is replaced by its id plus 1, so 10 becomes 11 and 52
    // becomes 53.
    EXPECT_EQ(VisitReferences(*settings, true, 1), (std::vector<int32_t>{10, 20, 22, 30, 32, 40, 42, 50, 52}));
    EXPECT_EQ(settings->m_DefaultCursor.instanceID, 11);
    EXPECT_EQ(settings->m_PreloadedAssets[1].GetInstanceID(), 53);
    EXPECT_EQ(settings->m_MacFullscreenMode, 1); // the rule holds for remapping too
    VisitReferences(*settings, false, 100);
    // With false the offset of 100 isn't applied: the logo keeps the 21 from the first pass.
    EXPECT_EQ(settings->m_SplashScreen.m_Logos[0].logo.instanceID, 21);
}
