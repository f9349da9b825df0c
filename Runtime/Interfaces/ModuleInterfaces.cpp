#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
// Zero-initialised static storage: every slot reads null before its module starts.
TextRendering::ITextRendering* g_TextRendering;
IUISystem* g_UISystem;
IAnimation* g_Animation;
} // namespace

TextRendering::ITextRendering* GetITextRendering()
{
    return g_TextRendering;
}

void SetITextRendering(TextRendering::ITextRendering* textRendering)
{
    g_TextRendering = textRendering;
}

void SetIUISystem(IUISystem* uiSystem)
{
    g_UISystem = uiSystem;
}

IAnimation* GetIAnimation()
{
    return g_Animation;
}

void SetIAnimation(IAnimation* animation)
{
    g_Animation = animation;
}

ICullingModule* GetCullingModuleInterface()
{
    return nullptr;
}

IPhysicsExtension* GetPhysicsExtensionInterface()
{
    return nullptr;
}

IPauseListener* GetPauseListenerInterface()
{
    return nullptr;
}

IVRDevice* GetVRDevice()
{
    return nullptr;
}
