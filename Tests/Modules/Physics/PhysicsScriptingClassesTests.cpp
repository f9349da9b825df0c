// The physics module's class table against a test assembly with two of its classes and one of
// its two ray-cast methods: present entries, logged and silent misses, rebuild after release.
#include <gtest/gtest.h>

#include "Modules/Physics/PhysicsScriptingClasses.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

TEST(PhysicsScriptingClasses, PresentAndMissingEntries)
{
    ScriptingWorld world({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "OndrelEngine.PhysicsModule.dll"});
    LogEntryCapture log;
    PhysicsScriptingClasses& table = PhysicsScriptingClasses::Get();
    EXPECT_NE(table.collider, nullptr);
    EXPECT_NE(table.raycast, nullptr);
    EXPECT_EQ(table.raycastAll, nullptr);
    EXPECT_EQ(table.contactPoint, nullptr);
    EXPECT_EQ(table.raycastHit, nullptr);

    // Seven logged entries are missing (six classes and a method); the two silent ones log nothing.
    EXPECT_EQ(log.Count("Unable to find type [OndrelEngine.PhysicsModule.dll]"), 6u);
    EXPECT_EQ(log.Count("Unable to find method RaycastAll in [OndrelEngine.PhysicsModule.dll]OndrelEngine.Physics"), 1u);
    EXPECT_EQ(log.Count("ContactPoint"), 0u);
    EXPECT_EQ(log.Count("RaycastHit"), 0u);

    EXPECT_EQ(&PhysicsScriptingClasses::Get(), &table);
    EXPECT_EQ(log.Count("PhysicsModule.dll"), 7u);
    PhysicsScriptingClasses::Release();
    EXPECT_FALSE(PhysicsScriptingClasses::Exists());
    EXPECT_NE(PhysicsScriptingClasses::Get().collider, nullptr);
    EXPECT_EQ(log.Count("PhysicsModule.dll"), 14u);
    PhysicsScriptingClasses::Release();
}
