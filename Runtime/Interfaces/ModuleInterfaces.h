// Process-wide slots through which optional modules publish their interface objects. A slot
// holds a pointer it does not own; null means the module is absent, and every reader tests for
// it. Slots are written on the main thread by module initialisation and clean-up hooks only.
#pragma once

namespace TextRendering
{
class ITextRendering;
}
class IUISystem;
class ICullingModule;
class IPhysicsExtension;
class IPauseListener;
class IVRDevice;
class IAnimation;

TextRendering::ITextRendering* GetITextRendering();
// Replaces any earlier pointer without a check; null empties the slot.
void SetITextRendering(TextRendering::ITextRendering* textRendering);
void SetIUISystem(IUISystem* uiSystem);
// The animation module's interface; null while the module is absent.
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);

// No module of this engine fills these: they always answer null.
ICullingModule* GetCullingModuleInterface();
IPhysicsExtension* GetPhysicsExtensionInterface();
IPauseListener* GetPauseListenerInterface();
IVRDevice* GetVRDevice();
