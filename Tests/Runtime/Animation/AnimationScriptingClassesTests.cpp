// The animation module's class table against the module's assembly with a test assembly's classes beside it (12 of its 18 classes):
// present entries, logged and silent misses, one build per get, rebuilds after a release and
// through the bridge's class-cache callbacks.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

TEST(AnimationScriptingClasses, PresentAndMissingEntries)
{
    ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "OndrelEngine.AnimationModule.dll"});
    // A table an earlier user left is rebuilt by the world's class-cache refill: start without one.
    AnimationScriptingClasses::Release();
    LogEntryCapture log;
    AnimationScriptingClasses& table = AnimationScriptingClasses::Get();
    EXPECT_NE(table.animationEvent, nullptr);
    EXPECT_NE(table.animationClipPlayable, nullptr);
    EXPECT_NE(table.animationMixerPlayable, nullptr);
    EXPECT_NE(table.animationLayerMixerPlayable, nullptr);
    EXPECT_NE(table.animatorControllerPlayable, nullptr);
    EXPECT_NE(table.animator, nullptr);
    EXPECT_NE(table.stateMachineBehaviour, nullptr);
    EXPECT_EQ(table.animatorClipInfo, nullptr);
    EXPECT_EQ(table.humanBone, nullptr);

    // Six logged entries are missing; the silent misses log nothing.
    EXPECT_EQ(log.Count("Unable to find type [OndrelEngine.AnimationModule.dll]"), 6u);
    EXPECT_EQ(log.Count("AnimationLayerMixerPlayable"), 0u);
    EXPECT_EQ(log.Count("Unable to find type [OndrelEngine.AnimationModule.dll]OndrelEngine.SkeletonBone"), 1u);
    for (const char* silent : {"AnimatorClipInfo", "AnimationState", "AnimatorControllerParameter"})
        EXPECT_EQ(log.Count(silent), 0u) << silent;

    // A second get is the same table without new look-ups.
    EXPECT_EQ(&AnimationScriptingClasses::Get(), &table);
    EXPECT_EQ(log.Count("AnimationModule.dll"), 6u);

    // Released, the next get builds it again and logs the misses again.
    AnimationScriptingClasses::Release();
    EXPECT_FALSE(AnimationScriptingClasses::Exists());
    EXPECT_NE(AnimationScriptingClasses::Get().animator, nullptr);
    EXPECT_EQ(log.Count("AnimationModule.dll"), 12u);

    // The bridge's class-cache callbacks release and rebuild it.
    Scripting::RunClassCacheReleasers();
    EXPECT_FALSE(AnimationScriptingClasses::Exists());
    Scripting::RunClassCacheInitializers();
    EXPECT_TRUE(AnimationScriptingClasses::Exists());
    EXPECT_EQ(log.Count("AnimationModule.dll"), 18u);
    AnimationScriptingClasses::Release();
}
