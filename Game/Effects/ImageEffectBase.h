// ImageEffectBase: the base of the game's full-screen image effects on a camera (the engine hands
// an effect's render-image message the camera's picture and a destination). It decides whether an
// effect can run on the device, makes the effect's materials from its shaders (never saved with
// the scene) and switches off an effect that cannot run. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class ImageEffectBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ImageEffectBase, OndrelEngine::MonoBehaviour)
public:
    // The device can render into half-float colour targets (set by CheckDeviceSupport).
    bool halfFloatTargetsSupported;
    // Shader level 50 or above and compute shaders available (set by CheckDeviceSupport).
    bool computeSupported;
    // False once the effect has been switched off as unsupported.
    bool effectSupported;

    // The hide flags of the materials the base makes: never part of saved scene data.
    static constexpr int32_t kMaterialHideFlags = 52;

    void ctor()
    {
        halfFloatTargetsSupported = true;
        effectSupported = true;
        Base::ctor();
    }

    // The effect's own preparation; this base form only warns that an effect should have one.
    virtual bool PrepareResources();
    bool HasComputeSupport() { return computeSupported; }

    // The given material when it is alive, made from shader and the shader is supported; else a new
    // one from a supported shader. A missing shader disables the component (with an information
    // line) and an unsupported one switches the effect off; both give null.
    mr::Ref<OndrelEngine::Material> EnsureMaterial(mr::Ref<OndrelEngine::Shader> shader, mr::Ref<OndrelEngine::Material> material);
    // As EnsureMaterial, but the component stays enabled, and an unsupported shader gives null quietly.
    mr::Ref<OndrelEngine::Material> MakeMaterial(mr::Ref<OndrelEngine::Shader> shader, mr::Ref<OndrelEngine::Material> material);
    bool CheckDeviceSupport() { return CheckDeviceSupport(false); }
    // Image effects and render textures, and with needDepth the depth format (whose flag is then
    // added to the camera's depth-texture mode).
    bool CheckDeviceSupport(bool needDepth);
    // As above, and with needHdr half-float targets too.
    bool CheckDeviceSupport(bool needDepth, bool needHdr);
    void DisableUnsupported();
    void WarnDisabled();

    void OnEnable() { effectSupported = true; }
    void Start() { PrepareResources(); }

private:
    bool IsMissing(mr::Ref<OndrelEngine::Shader> shader);
    mr::Ref<OndrelEngine::Material> NewMaterial(mr::Ref<OndrelEngine::Shader> shader);
};
} // namespace Brelloq
