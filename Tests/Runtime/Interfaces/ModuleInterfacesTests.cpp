/*
 * Checks the global slots through which modules offer their interfaces: a setter stores a bare
 * pointer, and the matching getter returns it until the next set. One loop runs the same checks on
 * each settable slot through type-erased functions. The slots that have only a getter here are
 * checked separately and give null.
 */
#include "Runtime/Interfaces/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ICameraImageFilters.h"
#include "Runtime/Interfaces/IGlobalIllumination.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/IVRDevice.h"

namespace
{
// Stands in for any module object: counts its destructions, so a slot that freed it would show.
struct ModuleObject
{
    // The counter belongs to the test and must outlive the object, whose destructor still writes
    // to it.
    explicit ModuleObject(int* destroyed) : destroyed(destroyed) {}
    ~ModuleObject() { ++*destroyed; }
    int* destroyed;
};

// One slot seen through type-erased getter and setter, so one loop covers every slot.
struct SlotCase
{
    const char* name;
    void* (*get)();
    void (*set)(void*);
};

// Getter and Setter are template arguments, so the lambdas capture nothing and convert to the
// plain function pointers in SlotCase. The casts through void* let one table hold slots of
// different interface types.
template <class T, T* (*Getter)(), void (*Setter)(T*)>
SlotCase MakeSlot(const char* name)
{
    return {name, [] { return static_cast<void*>(Getter()); }, [](void* p) { Setter(static_cast<T*>(p)); }};
}
} // namespace

TEST(ModuleInterfaces, EverySlotStartsNullKeepsTheLastPointerAndFreesNothing)
{
    // A new slot needs one more line here; the name only labels failures.
    const SlotCase slots[] = {
        MakeSlot<TextRendering::ITextRendering, &GetITextRendering, &SetITextRendering>("text rendering"),
        MakeSlot<IUISystem, &GetIUISystem, &SetIUISystem>("ui system"),
        MakeSlot<IAnimation, &GetIAnimation, &SetIAnimation>("animation"),
        MakeSlot<IAnimationStateNetworkProvider, &GetIAnimationStateNetworkProvider, &SetIAnimationStateNetworkProvider>(
            "animation-state network provider"),
        MakeSlot<IAudio, &GetIAudio, &SetIAudio>("audio"),
        MakeSlot<ICameraImageFilters, &GetICameraImageFilters, &SetICameraImageFilters>("camera image filters"),
        MakeSlot<IGlobalIllumination, &GetIGlobalIllumination, &SetIGlobalIllumination>("global illumination"),
        MakeSlot<IIMGUI, &GetIIMGUI, &SetIIMGUI>("immediate-mode GUI"),
        MakeSlot<IParticleSystem, &GetIParticleSystem, &SetIParticleSystem>("particles"),
        MakeSlot<IPhysics, &GetIPhysics, &SetIPhysics>("3D physics"),
        MakeSlot<IPhysics2D, &GetIPhysics2D, &SetIPhysics2D>("2D physics"),
        MakeSlot<IRaycast, &GetIRaycast, &SetRaycastInterface>("raycast"),
        MakeSlot<IVRDevice, &GetVRDevice, &SetVRDevice>("stereo device"),
    };
    for (const SlotCase& slot : slots)
    {
        SCOPED_TRACE(slot.name);
        // Holds only if nothing run earlier in the same program left a module in the slot.
        EXPECT_EQ(slot.get(), nullptr);
        int destroyed = 0;
        // These are not real modules. They can stand in for one because the pointers are only
        // stored and compared, never used to call anything.
        ModuleObject first(&destroyed), second(&destroyed);
        slot.set(&first);
        EXPECT_EQ(slot.get(), &first);
        // Replaces a pointer that is still set, which is where a slot that owned its object would
        // destroy the first one.
        slot.set(&second);
        EXPECT_EQ(slot.get(), &second);
        // Leaves the slot empty again, so no pointer to these locals remains after the loop body.
        slot.set(nullptr);
        EXPECT_EQ(slot.get(), nullptr);
        // Checked while both objects are still alive; their own destructors raise the count at the
        // end of the body.
        EXPECT_EQ(destroyed, 0);
    }
}

TEST(ModuleInterfaces, SlotsNoModuleFillsAlwaysAnswerNull)
{
    EXPECT_EQ(GetCullingModuleInterface(), nullptr);
    EXPECT_EQ(GetPhysicsExtensionInterface(), nullptr);
    EXPECT_EQ(GetPauseListenerInterface(), nullptr);
    EXPECT_EQ(GetPauseOverrideInterface(), nullptr);
    EXPECT_EQ(GetScreenCaptureInterface(), nullptr);
    EXPECT_EQ(GetSkinningPhysicsInterface(), nullptr);
    EXPECT_EQ(GetTimeUpdateGateInterface(), nullptr);
    EXPECT_EQ(GetLightingSceneInterface(), nullptr);
}
