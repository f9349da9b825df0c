/*
 * Works out how the masks above a graphic affect its drawing, along two separate paths. For
 * stencil masks, a change sets stencilDirty and marks the material dirty; the next
 * ModifyMaterial() recounts the depth and returns a shared copy from StencilMaterialCache, which
 * the graphic holds until it is replaced or the graphic is disabled. For rect masks,
 * UpdateClipParent() joins the target set of one RectClipMask, which then drives ApplyClipRect()
 * and ApplyCulling(). Enabling, disabling, reparenting and canvas changes feed both paths.
 */
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"

#include <algorithm>
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Masking/MaskUtilities.h"
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
namespace
{
using namespace StencilCodes;
constexpr const char* kCullMarker = "Culling changed";
} // namespace

// Edges that only touch do not count: x ranges 0 to 10 and 10 to 20 fail bxMin < axMax. A
// zero-width range strictly inside another still does, since 5 to 5 against 0 to 10 passes both
// tests on that axis.
bool RectsOverlap(Rect a, Rect b)
{
    // Normalised first: sizes may be negative.
    const float axMin = std::min(a.get_xMin(), a.get_xMax()), axMax = std::max(a.get_xMin(), a.get_xMax());
    const float ayMin = std::min(a.get_yMin(), a.get_yMax()), ayMax = std::max(a.get_yMin(), a.get_yMax());
    const float bxMin = std::min(b.get_xMin(), b.get_xMax()), bxMax = std::max(b.get_xMin(), b.get_xMax());
    const float byMin = std::min(b.get_yMin(), b.get_yMax()), byMax = std::max(b.get_yMin(), b.get_yMax());
    return bxMax > axMin && bxMin < axMax && byMax > ayMin && byMin < ayMax;
}

void MaskableUiGraphic::ctor()
{
    // Starts dirty so that the first ModifyMaterial() counts the depth.
    stencilDirty = true;
    maskable = true;
    cullStateChanged = mr::New<CullStateEvent>();
    // Scratch space that get_RootCanvasRect() overwrites on each call.
    corners = mr::Array<Vector3>::New(4);
    Base::ctor();
}

void MaskableUiGraphic::set_maskable(bool value)
{
    if (value == maskable)
        return;
    maskable = value;
    stencilDirty = true;
    MarkMaterialDirty();
}

mr::Ref<Material> MaskableUiGraphic::ModifyMaterial(mr::Ref<Material> baseMaterial)
{
    if (stencilDirty)
    {
        mr::Ref<Transform> sortRoot = MaskUtilities::FindSortRoot(get_transform());
        // A graphic that is not maskable counts as depth 0 and so gets the base material back.
        stencilDepth = maskable ? MaskUtilities::GetStencilDepth(get_transform(), sortRoot) : 0;
        stencilDirty = false;
    }
    if (stencilDepth <= 0)
        return baseMaterial;
    // An active mask on the same object sets up the stencil state for this graphic in its own
    // ModifyMaterial(), so the base passes through unchanged here.
    mr::Ref<StencilMask> ownMask = GetComponent<StencilMask>();
    if (!IsNull(ownMask) && ownMask->IsActive())
        return baseMaterial;
    // Deeper than the stencil's bits, the extra masks write nothing, so the same bits are tested.
    const int32_t bits = std::min(stencilDepth, kStencilBits);
    // One bit per mask above: depth 3 gives (1 << 3) - 1 = 7, and depth 10 is limited to 8 bits
    // and gives 255. The value serves as both reference and read mask, while write mask 0 leaves
    // the stencil untouched.
    const int32_t below = int32_t((1u << bits) - 1u);
    mr::Ref<Material> copy = StencilMaterialCache::Acquire(baseMaterial, below, kKeep, kEqual, kAllColorChannels, below, 0);
    // The new copy is acquired before the old one is released. If both are the same shared copy,
    // its count goes from 1 to 2 and back, instead of reaching 0 and destroying the material.
    StencilMaterialCache::Release(maskMaterial);
    maskMaterial = copy;
    return maskMaterial;
}

void MaskableUiGraphic::ApplyCulling(Rect clipRect, bool valid)
{
    // An invalid clip rectangle culls the graphic wherever it lies; RectClipMask passes one when
    // the mask itself is out of view.
    UpdateCull(!valid || !RectsOverlap(clipRect, get_RootCanvasRect()));
}

void MaskableUiGraphic::ApplyClipRect(Rect clipRect, bool valid)
{
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (IsNull(renderer))
        return;
    if (valid)
        renderer->EnableRectClipping(clipRect);
    else
        renderer->DisableRectClipping();
}

void MaskableUiGraphic::RefreshMasking()
{
    stencilDirty = true;
    MarkMaterialDirty();
}

void MaskableUiGraphic::UpdateCull(bool cull)
{
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // Repeated calls with the same state stop here, so the marker, the event and the hook follow
    // only real changes.
    if (IsNull(renderer) || renderer->get_cull() == cull)
        return;
    renderer->set_cull(cull);
    UISystemProfilerApi::AddMarker(mr::String::FromUtf8(kCullMarker), mr::Ref<mr::Object>(static_cast<UiComponent*>(this)));
    cullStateChanged->Invoke(cull);
    OnCullStateChanged();
}

void MaskableUiGraphic::UpdateClipParent()
{
    // When the graphic is inactive or not maskable, next is null and the block below leaves the
    // old mask.
    mr::Ref<RectClipMask> next = maskable && IsActive() ? MaskUtilities::GetClipMaskFor(mr::Ref<ClipTarget>(this)) : nullptr;
    if (!IsNull(parentClipMask) && (!SameObject(parentClipMask, next) || !next->IsActive()))
    {
        parentClipMask->RemoveTarget(mr::Ref<ClipTarget>(this));
        // RemoveTarget() switches off the clip rectangle but not the culling. Without this reset,
        // a graphic culled by the old mask would stay hidden with no mask left to show it again.
        UpdateCull(false);
    }
    if (!IsNull(next) && next->IsActive())
        next->AddTarget(mr::Ref<ClipTarget>(this));
    parentClipMask = next;
}

Rect MaskableUiGraphic::get_RootCanvasRect()
{
    get_rectTransform()->GetWorldCorners(corners);
    Vector3* c = corners.Data();
    mr::Ref<Canvas> canvas = get_canvas();
    if (!IsNull(canvas))
    {
        // Brings the corners into the root canvas's local space, the space of the clip rectangle
        // they are compared with. Without a canvas they stay in world space.
        const Matrix4x4 toRoot = canvas->get_rootCanvas()->get_transform()->get_worldToLocalMatrix();
        for (int32_t i = 0; i < 4; ++i)
            c[i] = toRoot.MultiplyPoint(c[i]);
    }
    // Corners 0 and 2 are diagonally opposite: (200, 100) and (350, 160) give x 200, y 100, width
    // 150 and height 60. A mirrored graphic gives a negative size, which RectsOverlap() allows
    // for.
    return Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}

void MaskableUiGraphic::OnEnable()
{
    Base::OnEnable();
    stencilDirty = true;
    UpdateClipParent();
    MarkMaterialDirty();
    // A StencilMask on this object masks with this graphic, so the change is announced for the
    // masking below as well.
    if (!IsNull(GetComponent<StencilMask>()))
        MaskUtilities::NotifyStencilStateChanged(mr::Ref<Component>(this));
}

void MaskableUiGraphic::OnDisable()
{
    Base::OnDisable();
    stencilDirty = true;
    MarkMaterialDirty();
    UpdateClipParent();
    StencilMaterialCache::Release(maskMaterial);
    // Cleared so that a later ModifyMaterial() does not release the same reference a second time.
    maskMaterial = nullptr;
    if (!IsNull(GetComponent<StencilMask>()))
        MaskUtilities::NotifyStencilStateChanged(mr::Ref<Component>(this));
}

void MaskableUiGraphic::OnTransformParentChanged()
{
    Base::OnTransformParentChanged();
    // An inactive graphic can skip the work because OnEnable() performs the same three steps.
    if (!get_isActiveAndEnabled())
        return;
    stencilDirty = true;
    UpdateClipParent();
    MarkMaterialDirty();
}

void MaskableUiGraphic::OnCanvasHierarchyChanged()
{
    Base::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    // The depth is counted up to a sort root and the clip mask is looked up among the parents, so
    // both may differ under the changed canvases.
    stencilDirty = true;
    UpdateClipParent();
    MarkMaterialDirty();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::CullStateEvent, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "CullStateEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::MaskableUiGraphic, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "MaskableUiGraphic").Nested<OndrelEngine::UI::CullStateEvent>();
    c.Implements<OndrelEngine::UI::ClipTarget>();
    c.Implements<OndrelEngine::UI::MaskTarget>();
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    MR_CTOR(c, ctor);
    MR_FIELD(c, stencilDirty, mr::Private);
    MR_FIELD(c, maskMaterial, mr::Private);
    MR_FIELD(c, parentClipMask, mr::Private);
    // Only maskable and cullStateChanged are marked for serialization; the other fields are
    // runtime state set up by the constructor or worked out again from the hierarchy.
    MR_FIELD(c, maskable, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, cullStateChanged, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, stencilDepth, mr::Private);
    MR_FIELD(c, corners, mr::Private);
    MR_METHOD(c, ModifyMaterial, mr::Public).Virtual();
    MR_METHOD(c, ApplyCulling, mr::Public).Virtual();
    MR_METHOD(c, ApplyClipRect, mr::Public).Virtual();
    MR_METHOD(c, RefreshClipParent, mr::Public).Virtual();
    MR_METHOD(c, RefreshMasking, mr::Public).Virtual();
    MR_METHOD(c, GetTargetObject, mr::Public).Virtual();
    MR_METHOD(c, GetTargetRect, mr::Public).Virtual();
    MR_PROPERTY(c, maskable);
    MR_PROPERTY(c, onCullStateChanged);
    MR_METHOD(c, UpdateCull, mr::Private);
    MR_METHOD(c, UpdateClipParent, mr::Private);
    MR_PROPERTY_GET(c, RootCanvasRect);
}
