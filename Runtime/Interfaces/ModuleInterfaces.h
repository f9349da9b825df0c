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
class ICustomCullModule;
class IPhysicsExtension;
class IPauseListener;
class IVRDevice;
class IAnimation;
class IAnimationStateNetworkProvider;
class IAudio;
class ICameraImageFilters;
class IGlobalIllumination;
class IIMGUI;
class IParticleSystem;
class IPhysics;
class IPhysics2D;
class IRaycast;
class IPauseOverride;
class IScreenCapture;
class ISkinningPhysics;
class ITimeUpdateGate;
class ILightingScene;

// Every setter replaces the earlier pointer without freeing it; null empties the slot.
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* textRendering);
IUISystem* GetIUISystem();
void SetIUISystem(IUISystem* uiSystem);

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);
IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
// The cameras' image filters; null until the camera code publishes them.
ICameraImageFilters* GetICameraImageFilters();
void SetICameraImageFilters(ICameraImageFilters* filters);
IGlobalIllumination* GetIGlobalIllumination();
void SetIGlobalIllumination(IGlobalIllumination* globalIllumination);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* particleSystem);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* physics);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* physics2D);
IRaycast* GetIRaycast();
void SetRaycastInterface(IRaycast* raycast);
// The stereo display device; null in ordinary runs.
IVRDevice* GetVRDevice();
void SetVRDevice(IVRDevice* device);

// The occlusion module: no module of this engine fills it; tests install a stand-in.
ICullingModule* GetCullingModuleInterface();
void SetCullingModuleInterface(ICullingModule* cullingModule);
// The custom-cull module: no module of this engine fills it; tests install a stand-in.
ICustomCullModule* GetModuleInterface65();
void SetModuleInterface65(ICustomCullModule* customCull);

// No module of this engine fills these: they always answer null.
IPhysicsExtension* GetPhysicsExtensionInterface();
IPauseListener* GetPauseListenerInterface();
IPauseOverride* GetPauseOverrideInterface();
IScreenCapture* GetScreenCaptureInterface();
ISkinningPhysics* GetSkinningPhysicsInterface();
ITimeUpdateGate* GetTimeUpdateGateInterface();
ILightingScene* GetLightingSceneInterface();
