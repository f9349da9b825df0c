/*
 * Gives derived effects their device check, their materials and one common way to switch off.
 * CheckDeviceSupport begins by setting effectSupported to true, and DisableUnsupported clears it
 * on a failure, so the device check has to run before the materials are made or it would wipe out
 * a shader's failure. EnsureMaterial and MakeMaterial take the caller's present material and hand
 * back the one to keep, which lets an effect call them every frame without building anew. Both
 * share IsMissing and NewMaterial and differ in what a bad shader does to the component.
 */
#include "Game/Effects/ImageEffectBase.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/SystemInfo.h"

namespace Brelloq
{
namespace
{
// The text "null" stands in for an empty reference, so a log line can be built without calling
// ToString on nothing.
mr::String TextForm(mr::Ref<OndrelEngine::Object> object)
{
    return object ? object->ToString() : u"null"_ms;
}
} // namespace

// Start calls this through the virtual table, so an effect with its own version never reaches the
// warning. The result is the flag as it stands; no device check is made here.
bool ImageEffectBase::PrepareResources()
{
    OndrelEngine::Debug::LogWarning(mr::String::Concat(u"ImageEffectBase: "_ms, TextForm(mr::Ref<OndrelEngine::Object>(this)),
                                        u" should prepare its own resources; the base has nothing to prepare"_ms),
        OndrelEngine::LogContextRef(this));
    return effectSupported;
}

// Logs at each call that finds the shader gone, with no once-only flag.
bool ImageEffectBase::IsMissing(mr::Ref<OndrelEngine::Shader> shader)
{
    if (IsLive(shader))
        return false;
    OndrelEngine::Debug::Log(mr::String::Concat(u"ImageEffectBase: a shader is missing on "_ms, TextForm(mr::Ref<OndrelEngine::Object>(this))),
        OndrelEngine::LogContextRef(this));
    return true;
}

mr::Ref<OndrelEngine::Material> ImageEffectBase::NewMaterial(mr::Ref<OndrelEngine::Shader> shader)
{
    mr::Ref<OndrelEngine::Material> made = mr::New<OndrelEngine::Material>(shader);
    made->set_hideFlags(static_cast<OndrelEngine::HideFlags>(kMaterialHideFlags));
    // A material that is not alive after construction is turned into a plain null, so callers have
    // one failure value to test.
    return IsLive(made) ? made : nullptr;
}

mr::Ref<OndrelEngine::Material> ImageEffectBase::EnsureMaterial(mr::Ref<OndrelEngine::Shader> shader, mr::Ref<OndrelEngine::Material> material)
{
    // This test must stay ahead of get_isSupported, which is called on the shader itself.
    if (IsMissing(shader))
    {
        set_enabled(false);
        return nullptr;
    }
    const bool supported = shader->get_isSupported();
    // Shaders are compared by object identity, so assigning another shader to the effect leads to
    // a new material at the next call.
    if (supported && IsLive(material) && material->get_shader().ObjectStart() == shader.ObjectStart())
        return material;
    if (!supported)
    {
        // Clears effectSupported as well as the enabled state, so an effect that returns the flag
        // from PrepareResources reports the failure.
        DisableUnsupported();
        mr::Array<mr::String> pieces = mr::Array<mr::String>::New(5);
        pieces[0] = u"ImageEffectBase: the shader "_ms;
        pieces[1] = TextForm(mr::Ref<OndrelEngine::Object>(shader));
        pieces[2] = u" of "_ms;
        pieces[3] = TextForm(mr::Ref<OndrelEngine::Object>(this));
        pieces[4] = u" is not supported on this device; the effect is off"_ms;
        OndrelEngine::Debug::Log(mr::String::Concat(pieces), OndrelEngine::LogContextRef(this));
        return nullptr;
    }
    return NewMaterial(shader);
}

mr::Ref<OndrelEngine::Material> ImageEffectBase::MakeMaterial(mr::Ref<OndrelEngine::Shader> shader, mr::Ref<OndrelEngine::Material> material)
{
    if (IsMissing(shader))
        return nullptr;
    const bool supported = shader->get_isSupported();
    if (supported && IsLive(material) && material->get_shader().ObjectStart() == shader.ObjectStart())
        return material;
    if (!supported)
        return nullptr;
    return NewMaterial(shader);
}

// The half-float and compute results are only recorded here; neither makes this form fail.
bool ImageEffectBase::CheckDeviceSupport(bool needDepth)
{
    using OndrelEngine::RenderTextureFormat;
    using OndrelEngine::SystemInfo;
    effectSupported = true;
    halfFloatTargetsSupported = SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf);
    computeSupported = SystemInfo::get_graphicsShaderLevel() >= 50 && SystemInfo::get_supportsComputeShaders();
    if (!SystemInfo::get_supportsImageEffects() || !SystemInfo::get_supportsRenderTextures())
    {
        DisableUnsupported();
        return false;
    }
    if (needDepth)
    {
        // Tested before the camera is touched, so a device without the depth format leaves the
        // camera's mode as it was. A component with no camera beside it still passes.
        if (!SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::Depth))
        {
            DisableUnsupported();
            return false;
        }
        // The other flags stay; the depth flag, once added, is never taken away again.
        mr::Ref<OndrelEngine::Camera> camera = GetComponent<OndrelEngine::Camera>();
        if (IsLive(camera))
            camera->set_depthTextureMode(static_cast<OndrelEngine::DepthTextureMode>(
                static_cast<int32_t>(camera->get_depthTextureMode()) | static_cast<int32_t>(OndrelEngine::DepthTextureMode::Depth)));
    }
    return true;
}

bool ImageEffectBase::CheckDeviceSupport(bool needDepth, bool needHdr)
{
    if (!CheckDeviceSupport(needDepth))
        return false;
    // Relies on the call above having just refreshed halfFloatTargetsSupported. Without half-float
    // targets, needHdr true switches the effect off, while needHdr false still succeeds.
    if (needHdr && !halfFloatTargetsSupported)
    {
        DisableUnsupported();
        return false;
    }
    return true;
}

// The switch-off is not final: OnEnable and the next CheckDeviceSupport both set effectSupported
// back to true.
void ImageEffectBase::DisableUnsupported()
{
    set_enabled(false);
    effectSupported = false;
}

void ImageEffectBase::WarnDisabled()
{
    OndrelEngine::Debug::LogWarning(mr::String::Concat(u"ImageEffectBase: the image effect "_ms, TextForm(mr::Ref<OndrelEngine::Object>(this)),
                                        u" is off: this device cannot run it"_ms),
        OndrelEngine::LogContextRef(this));
}
} // namespace Brelloq

// The CheckDeviceSupport overloads share one name, so each is registered with its signature. The
// access given here is separate from the C++ one: the protected entries are public in the class.
MR_DESCRIBE(Brelloq::ImageEffectBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ImageEffectBase");
    MR_FIELD(c, halfFloatTargetsSupported, mr::Public);
    MR_FIELD(c, computeSupported, mr::Public);
    MR_FIELD(c, effectSupported, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, PrepareResources, mr::Public).Virtual();
    MR_METHOD(c, HasComputeSupport, mr::Public);
    MR_METHOD(c, EnsureMaterial, mr::Protected);
    MR_METHOD(c, MakeMaterial, mr::Protected);
    MR_METHOD_SIG(c, CheckDeviceSupport, mr::Protected, bool());
    MR_METHOD_SIG(c, CheckDeviceSupport, mr::Protected, bool(bool));
    MR_METHOD_SIG(c, CheckDeviceSupport, mr::Protected, bool(bool, bool));
    MR_METHOD(c, DisableUnsupported, mr::Protected);
    MR_METHOD(c, WarnDisabled, mr::Protected);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, Start, mr::Private);
}
