// The particle system's script calls as scripts reach them: a destroyed system raises the
// null-reference exception from Play and Simulate and nothing else happens.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/ParticleSystemModule/ParticleSystem.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace ParticleSystemScriptTestsDetail
{
namespace OE = OndrelEngine;
using ObjectModelTestSupport::ThrownMessage;
using ObjectModelTestSupport::Wrap;

TEST(ParticleSystemScripts, ADestroyedSystemRaisesTheNullReferenceException)
{
    // The engine's module rows stamp each class with its module, so that the system's wrapper is
    // made of the module assembly's particle system class.
    ScriptHarness::Harness harness{{OE::kParticleSystemModuleAssembly}, [](TypeManager&) {
                                       CoreCallbackLists lists;
                                       RegisterStaticallyLinkedModules(lists);
                                   }};
    ParticleSystem* system = static_cast<ParticleSystem*>(
        Object::Produce(&ClassType::ParticleSystem, &ClassType::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(system, nullptr);
    mr::Ref<OE::ParticleSystem> ref = Wrap<OE::ParticleSystem>(*system);
    DestroyObjectHighLevel(system);
    EXPECT_EQ(ThrownMessage([&] { ref->Play(true); }).substr(0, 22), "NullReferenceException");
    EXPECT_EQ(ThrownMessage([&] { ref->Simulate(1.0f, true, true, true); }).substr(0, 22), "NullReferenceException");
}
} // namespace ParticleSystemScriptTestsDetail
