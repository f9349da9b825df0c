/*
 * Backs each module slot with one plain global pointer that its getter reads and its setter
 * overwrites. Two macros generate the functions: one makes storage with a getter and a setter, the
 * other only a getter that answers null, so such a slot cannot be filled at run time. The pointers
 * are neither atomic nor locked, and nothing here deletes an object, so a publisher must empty its
 * slot before its object dies. Zero initialisation precedes dynamic initialisers, so a getter
 * called during static construction reads null until a setter has run.
 */
#include "Runtime/Interfaces/ModuleInterfaces.h"

// One zero-initialised global per slot (null before its module starts), its getter and setter.
#define ONDREL_MODULE_SLOT(Type, Getter, Setter) \
    namespace ModuleInterfacesSlots              \
    {                                            \
    Type* g_##Getter;                            \
    }                                            \
    Type* Getter()                               \
    {                                            \
        return ModuleInterfacesSlots::g_##Getter; \
    }                                            \
    void Setter(Type* pointer)                   \
    {                                            \
        ModuleInterfacesSlots::g_##Getter = pointer; \
    }

// A slot no module of this engine fills.
#define ONDREL_UNFILLED_SLOT(Type, Getter) \
    Type* Getter()                         \
    {                                      \
        return nullptr;                    \
    }

// The global's name is pasted from the getter, because a qualified type such as this one contains
// :: and cannot form part of an identifier. Getter names must therefore differ from slot to slot.
ONDREL_MODULE_SLOT(TextRendering::ITextRendering, GetITextRendering, SetITextRendering)
ONDREL_MODULE_SLOT(IUISystem, GetIUISystem, SetIUISystem)
ONDREL_MODULE_SLOT(IAnimation, GetIAnimation, SetIAnimation)
ONDREL_MODULE_SLOT(IAnimationStateNetworkProvider, GetIAnimationStateNetworkProvider, SetIAnimationStateNetworkProvider)
ONDREL_MODULE_SLOT(IAudio, GetIAudio, SetIAudio)
ONDREL_MODULE_SLOT(ICameraImageFilters, GetICameraImageFilters, SetICameraImageFilters)
ONDREL_MODULE_SLOT(IGlobalIllumination, GetIGlobalIllumination, SetIGlobalIllumination)
ONDREL_MODULE_SLOT(IIMGUI, GetIIMGUI, SetIIMGUI)
ONDREL_MODULE_SLOT(IParticleSystem, GetIParticleSystem, SetIParticleSystem)
ONDREL_MODULE_SLOT(IPhysics, GetIPhysics, SetIPhysics)
ONDREL_MODULE_SLOT(IPhysics2D, GetIPhysics2D, SetIPhysics2D)
ONDREL_MODULE_SLOT(IRaycast, GetIRaycast, SetRaycastInterface)
ONDREL_MODULE_SLOT(IVRDevice, GetVRDevice, SetVRDevice)
ONDREL_MODULE_SLOT(ICullingModule, GetCullingModuleInterface, SetCullingModuleInterface)
ONDREL_MODULE_SLOT(ICustomCullModule, GetModuleInterface65, SetModuleInterface65)

ONDREL_UNFILLED_SLOT(IPhysicsExtension, GetPhysicsExtensionInterface)
ONDREL_UNFILLED_SLOT(IPauseListener, GetPauseListenerInterface)
ONDREL_UNFILLED_SLOT(IPauseOverride, GetPauseOverrideInterface)
ONDREL_UNFILLED_SLOT(IScreenCapture, GetScreenCaptureInterface)
ONDREL_UNFILLED_SLOT(ISkinningPhysics, GetSkinningPhysicsInterface)
ONDREL_UNFILLED_SLOT(ITimeUpdateGate, GetTimeUpdateGateInterface)
ONDREL_UNFILLED_SLOT(ILightingScene, GetLightingSceneInterface)
