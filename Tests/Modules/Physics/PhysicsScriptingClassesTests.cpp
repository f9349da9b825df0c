// The physics module's class table against the module's assembly: every entry present without a
// log line, rebuild after release.
#include <gtest/gtest.h>

#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

TEST(PhysicsScriptingClasses, EntriesAreFoundAndRebuiltAfterRelease)
{
    ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "OndrelEngine.PhysicsModule.dll"});
    // Any table left from earlier is dropped first, so the Get below has to look the classes up in
    // this world.
    PhysicsScriptingClasses::Release();
    // Capturing starts before Get, because Get builds the table and a failed lookup would be
    // logged there.
    LogEntryCapture log;
    PhysicsScriptingClasses& table = PhysicsScriptingClasses::Get();
    EXPECT_NE(table.collider, nullptr);
    EXPECT_NE(table.boxCollider, nullptr);
    EXPECT_NE(table.raycast, nullptr);
    EXPECT_NE(table.raycastAll, nullptr);
    EXPECT_NE(table.raycastHit, nullptr);
    EXPECT_NE(table.collision, nullptr);
    EXPECT_NE(table.contactPoint, nullptr);
    EXPECT_EQ(log.Count("PhysicsModule.dll"), 0u);

    // A second Get hands back the same table and does not build another.
    EXPECT_EQ(&PhysicsScriptingClasses::Get(), &table);
    PhysicsScriptingClasses::Release();
    EXPECT_FALSE(PhysicsScriptingClasses::Exists());
    // This Get has to build anew, and the same capture covers that second build too.
    EXPECT_NE(PhysicsScriptingClasses::Get().collider, nullptr);
    EXPECT_EQ(log.Count("PhysicsModule.dll"), 0u);
    PhysicsScriptingClasses::Release();
}
