/*
 * Gives the graphic on the same object a material that marks its shape in the stencil buffer, and
 * its renderer a second material that removes the mark. ModifyMaterial() builds both from the
 * nesting depth and holds them as counted copies from StencilMaterialCache. OnEnable() and
 * OnDisable() switch the pop instruction, have the material rebuilt and announce the change, and
 * OnDisable() also gives the copies back.
 */
#include "Managed/OndrelEngine/UI/Masking/StencilMask.h"

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Masking/MaskUtilities.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace OndrelEngine::UI
{
namespace
{
using namespace StencilCodes;

// The caller's Acquire() runs before this body, so next already has its own reference. If it is
// the same shared copy as held, the release only undoes the extra count and the material survives.
// A null next simply gives up what was held.
void ReplaceHeld(mr::Ref<Material>& held, mr::Ref<Material> next)
{
    StencilMaterialCache::Release(held);
    held = next;
}
} // namespace

void StencilMask::ctor()
{
    showMaskGraphic = true;
    Base::ctor();
}

mr::Ref<RectTransform> StencilMask::get_rectTransform()
{
    if (IsNull(cachedRect))
        cachedRect = GetComponent<RectTransform>();
    return cachedRect;
}

mr::Ref<UiGraphic> StencilMask::get_graphic()
{
    if (IsNull(cachedGraphic))
        cachedGraphic = GetComponent<UiGraphic>();
    return cachedGraphic;
}

void StencilMask::set_showMaskGraphic(bool value)
{
    if (showMaskGraphic == value)
        return;
    showMaskGraphic = value;
    // The flag takes effect through the color mask of the material copy, so the material has to be
    // built again.
    if (!IsNull(get_graphic()))
        get_graphic()->MarkMaterialDirty();
}

bool StencilMask::MaskEnabled()
{
    return IsActive() && !IsNull(get_graphic());
}

bool StencilMask::IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera)
{
    // A disabled mask must not block hits on its children, so any point passes.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

mr::Ref<Material> StencilMask::ModifyMaterial(mr::Ref<Material> baseMaterial)
{
    if (!MaskEnabled())
        return baseMaterial;
    mr::Ref<Transform> own = get_transform();
    const int32_t depth = MaskUtilities::GetStencilDepth(own, MaskUtilities::FindSortRoot(own));
    // Depths 0 to 7 use the bits 1 to 128; depth 8 would need 256, which does not fit into 8 bits.
    if (depth >= kMaxDepth)
    {
        Debug::LogError(mr::String::FromUtf8(StencilMaskText::kTooDeep), mr::Ref<OndrelEngine::Object>(get_gameObject()));
        return baseMaterial;
    }
    // Color mask 0 keeps the graphic invisible while it still writes its shape into the stencil.
    const int32_t colorMask = showMaskGraphic ? kAllColorChannels : 0;
    mr::Ref<CanvasRenderer> renderer = get_graphic()->get_canvasRenderer();
    if (depth == 0)
    {
        // The outermost mask has no bits below it to test, so it writes 1 wherever the graphic is
        // drawn. The un-mask copy sets the stencil back to zero over the same shape and draws no
        // color.
        ReplaceHeld(maskMaterial, StencilMaterialCache::Acquire(baseMaterial, 1, kReplace, kAlways, colorMask));
        ReplaceHeld(unmaskMaterial, StencilMaterialCache::Acquire(baseMaterial, 1, kZero, kAlways, 0));
    }
    else
    {
        // At depth 2, bit is 4 and below is 3. The mask copy has reference 7 and read mask 3, so
        // it passes only where both outer masks have set their bits, and it writes 7. The un-mask
        // copy passes in the same places and writes 3 through write mask 7, which clears bit 4 and
        // keeps the outer two.
        const int32_t bit = 1 << depth;
        const int32_t below = bit - 1;
        ReplaceHeld(maskMaterial, StencilMaterialCache::Acquire(baseMaterial, bit | below, kReplace, kEqual, colorMask, below, bit | below));
        renderer->set_hasPopInstruction(true);
        ReplaceHeld(unmaskMaterial, StencilMaterialCache::Acquire(baseMaterial, below, kReplace, kEqual, 0, below, bit | below));
    }
    // The count makes room for one pop material before slot 0 is filled.
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(unmaskMaterial, 0);
    return maskMaterial;
}

void StencilMask::OnEnable()
{
    Base::OnEnable();
    if (!IsNull(get_graphic()))
    {
        get_graphic()->get_canvasRenderer()->set_hasPopInstruction(true);
        get_graphic()->MarkMaterialDirty();
    }
    MaskUtilities::NotifyStencilStateChanged(mr::Ref<Component>(this));
}

void StencilMask::OnDisable()
{
    Base::OnDisable();
    if (!IsNull(get_graphic()))
    {
        // The rebuild calls ModifyMaterial() again, which returns the base material once the mask
        // is no longer enabled.
        get_graphic()->MarkMaterialDirty();
        mr::Ref<CanvasRenderer> renderer = get_graphic()->get_canvasRenderer();
        renderer->set_hasPopInstruction(false);
        // The renderer stops using the un-mask copy before it is released below, as that release
        // may destroy it.
        renderer->set_popMaterialCount(0);
    }
    ReplaceHeld(maskMaterial, nullptr);
    ReplaceHeld(unmaskMaterial, nullptr);
    MaskUtilities::NotifyStencilStateChanged(mr::Ref<Component>(this));
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::StencilMask, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "StencilMask");
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    c.Implements<OndrelEngine::RaycastLocationFilter>();
    MR_CTOR(c, ctor);
    MR_FIELD(c, cachedRect, mr::Private);
    // The only serialized field; the cached components and both materials are found or acquired
    // again at run time.
    MR_FIELD(c, showMaskGraphic, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, cachedGraphic, mr::Private);
    MR_FIELD(c, maskMaterial, mr::Private);
    MR_FIELD(c, unmaskMaterial, mr::Private);
    MR_METHOD(c, MaskEnabled, mr::Public).Virtual();
    MR_PROPERTY_GET(c, rectTransform);
    MR_PROPERTY_GET(c, graphic);
    MR_PROPERTY(c, showMaskGraphic);
    MR_METHOD(c, ModifyMaterial, mr::Public).Virtual();
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}
