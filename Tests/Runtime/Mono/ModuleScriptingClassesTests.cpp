// The module class caches against test assemblies that hold some of their entries: present and
// missing entries, which misses are logged, one record per fill, refill after release, and the
// call helpers' arguments in order and kind.
#include "Runtime/Mono/ModuleScriptingClasses.h"

#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Tests/Support/Managed/ModuleCachesFixture/ModuleCachesFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace ModuleScriptingClassesTestsDetail
{
using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

void ReleaseAllModuleCaches()
{
    ReleaseTextRenderingScriptingClasses();
    ReleaseUIScriptingClasses();
    ReleaseIMGUIScriptingClasses();
    ReleaseConnectScriptingClasses();
    ReleaseAudioScriptingClasses();
}

std::vector<std::string> Lines(LogEntryCapture& log)
{
    std::vector<std::string> lines;
    for (const LogEntryCapture::Entry& entry : log.Entries())
        lines.push_back(entry.message);
    return lines;
}

TEST(ModuleScriptingClasses, WithoutTheModulesEveryEntryIsNullAndOnlyMarkedMissesLog)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ScriptingWorld world;
    ReleaseAllModuleCaches();
    LogEntryCapture log;

    AudioScriptingClasses* audio = GetAudioScriptingClasses();
    ASSERT_NE(audio, nullptr);
    const void* const* entries = reinterpret_cast<const void* const*>(audio);
    for (size_t i = 0; i < sizeof(AudioScriptingClasses) / sizeof(void*); ++i)
        EXPECT_EQ(entries[i], nullptr) << i;
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "Unable to find type [OndrelEngine.AudioModule.dll]OndrelEngine.Audio.AudioClipPlayable",
                              "Unable to find type [OndrelEngine.AudioModule.dll]OndrelEngine.Audio.AudioMixerPlayable",
                              "Unable to find type [OndrelEngine.AudioModule.dll]OndrelEngine.Audio.AudioPlayableOutput",
                              "Unable to find method InvokePCMReaderCallback_Internal in [OndrelEngine.AudioModule.dll]OndrelEngine.AudioClip",
                              "Unable to find method InvokePCMSetPositionCallback_Internal in [OndrelEngine.AudioModule.dll]OndrelEngine.AudioClip",
                              "Unable to find method InvokeOnAudioConfigurationChanged in [OndrelEngine.AudioModule.dll]OndrelEngine.AudioSettings",
                              "Unable to find method InvokeOnAudioManagerUpdate in [OndrelEngine.AudioModule.dll]OndrelEngine.AudioSettings",
                              "Unable to find method InvokeOnAudioSourcePlay in [OndrelEngine.AudioModule.dll]OndrelEngine.AudioSettings",
                          }));

    // A second call answers the same record without looking anything up again.
    EXPECT_EQ(GetAudioScriptingClasses(), audio);
    EXPECT_EQ(log.Count("AudioModule.dll"), 8u);

    // The silent classes of text rendering log nothing; its one method and the canvas's do.
    log.Clear();
    EXPECT_EQ(GetTextRenderingScriptingClasses()->textGenerator, nullptr);
    EXPECT_EQ(GetUIScriptingClasses()->sendWillRenderCanvases, nullptr);
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "Unable to find method InvokeTextureRebuilt_Internal in [OndrelEngine.TextRenderingModule.dll]OndrelEngine.Font",
                              "Unable to find method SendWillRenderCanvases in [OndrelEngine.UIModule.dll]OndrelEngine.Canvas",
                          }));

    // The class-cache pass refills each registered record once (the pair was registered once);
    // after the release pass the next call fills a new record.
    log.Clear();
    Scripting::RunClassCacheInitializers();
    EXPECT_EQ(log.Count("AudioModule.dll"), 8u);
    Scripting::RunClassCacheReleasers();
    log.Clear();
    EXPECT_NE(GetAudioScriptingClasses(), nullptr);
    EXPECT_EQ(log.Count("AudioModule.dll"), 8u);
    ReleaseAllModuleCaches();
}

TEST(ModuleScriptingClasses, PresentEntriesResolveAndHelpersPassTheirArgumentsInOrder)
{
    namespace fixture = ModuleCachesFixture;
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "OndrelEngine.IMGUIModule.dll", "OndrelEngine.OndrelConnectModule.dll",
        fixture::kIMGUIRecorderAssembly, fixture::kConnectRecorderAssembly, fixture::kAudioAssembly});
    ReleaseAllModuleCaches();
    LogEntryCapture log;

    // The engine's own GUI and online services modules fill their records; only the silent
    // style painter is missing.
    const IMGUIScriptingClasses& imgui = *GetIMGUIScriptingClasses();
    const void* const* guiEntries = reinterpret_cast<const void* const*>(&imgui);
    for (size_t i = 0; i < sizeof(IMGUIScriptingClasses) / sizeof(void*); ++i)
        EXPECT_EQ(guiEntries[i] == nullptr, &guiEntries[i] == reinterpret_cast<const void* const*>(&imgui.stylePainter)) << i;
    const ConnectScriptingClasses& connect = *GetConnectScriptingClasses();
    EXPECT_NE(connect.analyticsSessionInfo, nullptr);
    EXPECT_NE(connect.analyticsSessionState, nullptr);
    EXPECT_NE(connect.callSessionStateChanged, nullptr);
    EXPECT_NE(connect.remoteSettingsCallOnUpdate, nullptr);
    EXPECT_TRUE(Lines(log).empty());

    // Pointed at the recorders, the helpers hand on their arguments in order and kind.
    fixture::RedirectModuleCachesToRecorders();
    fixture::Calls().clear();
    fixture::Objects().clear();
    ScriptingObjectPtr first = Scripting::NewString("first");
    ScriptingObjectPtr second = Scripting::NewString("second");
    ScriptingExceptionPtr exception = nullptr;
    ModuleScripting::MakeMasterEventCurrent(3, &exception);
    ModuleScripting::CallWindowDelegate(first, 4, -5, nullptr, 1, 2.5f, -0.75f, second);
    EXPECT_TRUE(ModuleScripting::EndGUIFromException(first));
    EXPECT_FALSE(ModuleScripting::EndGUIFromException(nullptr));
    ModuleScripting::BeginGUI(0, 77, 1);
    ModuleScripting::EndGUI(2);
    ModuleScripting::RemoveCapture();
    ModuleScripting::TakeCapture();
    ModuleScripting::CallSessionStateChanged(2, 0x123456789ll, -7, true);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(fixture::Calls(), (std::vector<std::string>{
                                    "MakeMasterEventCurrent(3)",
                                    "CallWindowDelegate(o0,4,-5,null,1,2.5,-0.75,o1)",
                                    "EndGUIFromException(o2)",
                                    "EndGUIFromException(null)",
                                    "BeginGUI(0,77,1)",
                                    "EndGUI(2)",
                                    "RemoveCapture()",
                                    "TakeCapture()",
                                    "CallSessionStateChanged(2,4886718345,-7,true)",
                                }));
    EXPECT_EQ(fixture::Objects(), (std::vector<void*>{first, second, first}));

    // The audio module's own assembly fills the whole audio record; its update hook, with no
    // audio manager and no add-ons, finds nothing to do.
    log.Clear();
    AudioScriptingClasses* audio = GetAudioScriptingClasses();
    const void* const* entries = reinterpret_cast<const void* const*>(audio);
    for (size_t i = 0; i + 1 < sizeof(AudioScriptingClasses) / sizeof(void*); ++i)
        EXPECT_NE(entries[i], nullptr) << i;
    EXPECT_EQ(log.Count("AudioModule.dll"), 0u);
    ModuleScripting::InvokeOnAudioManagerUpdate(&exception);
    EXPECT_EQ(exception, nullptr);
    ReleaseAllModuleCaches();
}
} // namespace ModuleScriptingClassesTestsDetail
