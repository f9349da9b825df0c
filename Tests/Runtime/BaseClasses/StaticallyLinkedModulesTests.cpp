/*
 * Registers the engine classes, runs the static module registration on top, and checks the module
 * names it stamps and the hooks it adds to three callback lists. Class registration has to come
 * first, because it resets the module names. The hooks are then invoked list by list, and their
 * effect is read from the process-wide player-loop slots and script-cache callbacks.
 */
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModuleRegistration.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

TEST(StaticallyLinkedModules, StampsModuleNamesAndHooksThreeListsInOrder)
{
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    auto lists = std::make_unique<CoreCallbackLists>();
    RegisterStaticallyLinkedModules(*lists);

    // The "Core" entries cover classes that no module claims, so a stamp reaching too far is
    // noticed as well.
    const std::map<std::string, std::string> expected = {
        {"Animator", "Animation"}, {"Motion", "Animation"}, {"AnimatorController", "Animation"},
        {"AudioSource", "Audio"}, {"SampleClip", "Audio"}, {"CloudWebServicesManager", "CloudWebServices"},
        {"ParticleSystemRenderer", "ParticleSystem"}, {"CapsuleCollider", "Physics"}, {"PhysicsManager", "Physics"},
        {"Collider2D", "Physics2D"}, {"Physics2DSettings", "Physics2D"}, {"TextMesh", "TextRendering"}, {"Font", "TextRendering"},
        {"Canvas", "UI"}, {"CanvasRenderer", "UI"}, {"OndrelConnectSettings", "OndrelConnect"},
        {"Transform", "Core"}, {"GameObject", "Core"}, {"Camera", "Core"}, {"MonoBehaviour", "Core"}, {"Mesh", "Core"},
    };
    for (const auto& [className, module] : expected)
    {
        const TypeRecord* type = GetTypeManager()->FindTypeByName(className.c_str());
        ASSERT_NE(type, nullptr) << className;
        EXPECT_STREQ(type->module, module.c_str()) << className;
    }
    // Null marks an index without a module name. Both sides are mapped to "(core)" below, so a
    // null has to meet a null at the same index.
    const char* const kNames[] = {"Animation", "Audio", "CloudWebServices", "ParticleSystem", "Physics", "Physics2D",
        "TextRendering", "UI", "OndrelConnect", nullptr, nullptr, nullptr, nullptr, nullptr, "Wind", nullptr};
    for (size_t i = 0; i < kStaticallyLinkedModuleCount; ++i)
        EXPECT_STREQ(GetStaticallyLinkedModuleName(i) ? GetStaticallyLinkedModuleName(i) : "(core)", kNames[i] ? kNames[i] : "(core)");

    // Unnamed modules count too: each list must hold one hook per module index.
    for (int list = 0; list < CoreCallbackLists::kModuleListCount; ++list)
        EXPECT_EQ(lists->moduleLists[list].GetNumRegistered(), kStaticallyLinkedModuleCount);

    // The initialisation hooks fill the Game Center module's player-loop slot, the audio
    // module's three, the web-request manager's and the immediate-mode GUI's, nothing else; the clean-up hooks empty them
    // all again.
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The slots are shared by the whole process. They are copied, then emptied, so that whatever
    // is filled afterwards comes from the hooks.
    const PlayerLoopCallbacks saved = loop;
    loop = PlayerLoopCallbacks();
    const std::set<int> filled = {kPlayerLoopGameCenterSlot, kPlayerLoopAudioFixedUpdateSlot, kPlayerLoopAudioUpdateSlot,
        kPlayerLoopAudioEndOfFrameSlot, kPlayerLoopWebRequestSlot, kPlayerLoopIMGUIUpdateSlot};
    lists->moduleLists[0].Invoke();
    for (int slot = 0; slot < kPlayerLoopPhaseSlotCount; ++slot)
        EXPECT_EQ(loop.phases[slot] != nullptr, filled.count(slot) == 1) << slot;
    // Calls the hook through its slot; there is no result to check, it just has to return.
    loop.phases[kPlayerLoopGameCenterSlot]();
    // The animation module's start-up joins the script caches' creation callbacks; its clean-up leaves.
    EXPECT_TRUE(EngineCallbackLists::Get().scriptCacheCreated.IsRegistered(&OnScriptClassInfo));
    // Both remaining lists run before the slots and the callback are expected to be gone.
    lists->moduleLists[1].Invoke();
    lists->moduleLists[2].Invoke();
    EXPECT_FALSE(EngineCallbackLists::Get().scriptCacheCreated.IsRegistered(&OnScriptClassInfo));
    for (int slot = 0; slot < kPlayerLoopPhaseSlotCount; ++slot)
        EXPECT_EQ(loop.phases[slot], nullptr) << slot;
    loop = saved;

    // Re-registering the classes gives back the "Core" name the class list starts with.
    RegisterAllClasses(*GetTypeManager());
    // Animator was stamped "Animation" above, so modules have to be registered again whenever the
    // classes are.
    EXPECT_STREQ(ClassType::Animator.module, "Core");
    CleanupObjectClass();
}
