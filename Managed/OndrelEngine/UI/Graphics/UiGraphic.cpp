// The graphic base: dirty marking, the render rebuild, the base fill, pixel snapping, hit testing
// and fading, and its description.
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Graphics/GraphicCanvasTable.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
namespace
{
// Geometry and material changes raise a dirty flag and queue the graphic; the flags are spent
// later, when the queue calls RunRebuildPhase. Geometry then runs from rect and colour through the
// vertex builder and the mesh modifiers into a work mesh, while the material passes through the
// material modifiers on its way to the renderer. Builder and work mesh are static and shared
// between graphics, so a build must overwrite what the previous one left. The cached canvas
// decides where the graphic is registered, so a canvas change has to unregister from the old
// canvas and register with the new one.
constexpr const char* kWorkMeshName = "Shared UI Mesh";
constexpr int32_t kWorkMeshHideFlags = 61;

// The callback fields stay null while nothing is subscribed, so the marking methods raise them
// through this test instead of each checking for itself.
void InvokeIfSet(mr::Ref<UiGraphic::DirtyCallback> callback)
{
    if (callback.ObjectStart() != nullptr)
        callback->Invoke();
}
} // namespace

void UiGraphic::cctor()
{
    Statics& s = StaticsStorage();
    s.defaultGraphicMaterial = nullptr;
    s.whiteTexture = nullptr;
    // The builder is made once here and used without a null test by the mesh methods, while the
    // material and the texture above start null and are fetched on first need.
    s.sharedMeshBuilder = mr::New<VertexHelper>();
}

void UiGraphic::ctor()
{
    // Field defaults are set ahead of the base constructor, the order in which C# runs field
    // initialisers.
    color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    receivesRaycasts = true;
    Base::ctor();
    if (!colorTweenRunner.ObjectStart())
        colorTweenRunner = mr::New<TweenRunner<ColorTween>>();
    colorTweenRunner->AttachTo(mr::Ref<MonoBehaviour>(this));
    // A new graphic takes the GenerateLegacyMesh branch of ApplyGeometry until
    // set_useLegacyMeshPath(false) is called.
    useLegacyMeshPath = true;
}

void UiGraphic::set_color(Color value)
{
    // The colour is baked into the vertices by OnPopulateMesh, so a change needs new geometry but
    // no new material, and an equal value queues nothing. The renderer tint that FadeColor moves
    // is a separate value.
    if (ChangeSetter::SetColorIfChanged(color, value))
        MarkGeometryDirty();
}

mr::Ref<RectTransform> UiGraphic::get_rectTransform()
{
    // A plain reference test: a cached transform is never fetched again.
    if (!cachedRectTransform.ObjectStart())
        cachedRectTransform = GetComponent<RectTransform>();
    return cachedRectTransform;
}

mr::Ref<CanvasRenderer> UiGraphic::get_canvasRenderer()
{
    // A failed lookup leaves the cache null, so the next call searches again and the result can
    // still be null.
    if (!cachedCanvasRenderer.ObjectStart())
        cachedCanvasRenderer = GetComponent<CanvasRenderer>();
    return cachedCanvasRenderer;
}

mr::Ref<Canvas> UiGraphic::get_canvas()
{
    // While no canvas is found the cache stays null, so a graphic outside any canvas repeats the
    // parent search on each call and gets null back.
    if (IsNull(cachedCanvas))
        FindCanvas();
    return cachedCanvas;
}

mr::Ref<Material> UiGraphic::get_defaultGraphicMaterial()
{
    Statics& s = S();
    if (IsNull(s.defaultGraphicMaterial))
        s.defaultGraphicMaterial = Canvas::GetDefaultCanvasMaterial();
    return s.defaultGraphicMaterial;
}

mr::Ref<Mesh> UiGraphic::get_workMesh()
{
    Statics& s = S();
    // Both mesh paths refill this one object, so its content belongs to whichever graphic was
    // rebuilt last. Do not keep it as the mesh of a particular graphic.
    if (IsNull(s.workMesh))
    {
        s.workMesh = mr::New<Mesh>();
        s.workMesh->set_name(mr::String::FromUtf8(kWorkMeshName));
        s.workMesh->set_hideFlags(static_cast<HideFlags>(kWorkMeshHideFlags));
    }
    return s.workMesh;
}

mr::Ref<Material> UiGraphic::get_material()
{
    // The fallback goes through the virtual get_defaultMaterial, so a derived graphic can supply
    // its own default without touching the override.
    return !IsNull(materialOverride) ? materialOverride : get_defaultMaterial();
}

void UiGraphic::set_material(mr::Ref<Material> value)
{
    // The comparison is with the override, not with the material in effect. With no override set,
    // assigning the default material explicitly still counts as a change, while assigning null
    // does nothing. Null after an override brings the default back.
    if (SameObject(materialOverride, value))
        return;
    materialOverride = value;
    MarkMaterialDirty();
}

void UiGraphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkGeometryDirty();
    MarkMaterialDirty();
}

void UiGraphic::MarkLayoutDirty()
{
    // An inactive graphic queues nothing. Changes made meanwhile are picked up by OnEnable, which
    // ends by marking everything dirty.
    if (!IsActive())
        return;
    // Layout keeps no flag of its own: the request goes straight to the layout rebuild, whereas
    // geometry and material hold a flag until RunRebuildPhase has served it.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    InvokeIfSet(layoutDirtyCallback);
}

void UiGraphic::MarkGeometryDirty()
{
    if (!IsActive())
        return;
    // The flag is set before the callback runs, so a subscriber already sees the graphic as dirty.
    geometryDirty = true;
    CanvasRebuildQueue::RegisterForGraphicRebuild(SelfAsElement());
    InvokeIfSet(geometryDirtyCallback);
}

void UiGraphic::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    materialDirty = true;
    CanvasRebuildQueue::RegisterForGraphicRebuild(SelfAsElement());
    InvokeIfSet(materialDirtyCallback);
}

void UiGraphic::FindCanvas()
{
    // The list is borrowed from the pool and has to go back, which is why the loop below leaves
    // with break and not with return: Release is then still reached.
    mr::Ref<System::Collections::Generic::List<mr::Ref<Canvas>>> canvases = ListPool<mr::Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    if (canvases->get_Count() == 0)
    {
        cachedCanvas = nullptr;
    }
    else
    {
        // When none is active and enabled the previous canvas stays.
        for (int32_t i = 0; i < canvases->get_Count(); ++i)
        {
            // The first usable canvas wins. With a disabled canvas at index 0 and enabled ones at
            // 1 and 2, index 1 is cached and index 2 is not looked at.
            mr::Ref<Canvas> canvas = canvases->get_Item(i);
            if (canvas->get_isActiveAndEnabled())
            {
                cachedCanvas = canvas;
                break;
            }
        }
    }
    ListPool<mr::Ref<Canvas>>::Release(canvases);
}

void UiGraphic::OnEnable()
{
    Base::OnEnable();
    // The search comes before the registration, because a canvas cached before the graphic was
    // disabled may no longer be the one to register under.
    FindCanvas();
    GraphicCanvasTable::RegisterGraphic(get_canvas(), mr::Ref<UiGraphic>(this));
    Statics& s = S();
    // get_mainTexture returns this texture, so it has to be in place before the rebuild queued
    // below asks for it.
    if (IsNull(s.whiteTexture))
        s.whiteTexture = Texture2D::get_whiteTexture();
    MarkAllDirty();
}

void UiGraphic::OnDisable()
{
    GraphicCanvasTable::UnregisterGraphic(get_canvas(), mr::Ref<UiGraphic>(this));
    CanvasRebuildQueue::Unregister(SelfAsElement());
    // Once out of the queue the graphic gets no further rebuild, so what an earlier one handed to
    // the renderer has to be taken away here.
    if (!IsNull(get_canvasRenderer()))
        get_canvasRenderer()->Clear();
    // Asks for the layout directly: MarkLayoutDirty would do nothing if IsActive is already false,
    // yet the layout must still react to this element dropping out.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    Base::OnDisable();
}

void UiGraphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // A size change that arrives during the layout rebuild must not request another layout, or the
    // rebuild would keep feeding itself. The mesh depends on the size either way.
    if (CanvasRebuildQueue::IsRebuildingLayout())
    {
        MarkGeometryDirty();
        return;
    }
    MarkGeometryDirty();
    MarkLayoutDirty();
}

void UiGraphic::OnBeforeTransformParentChanged()
{
    // At this point cachedCanvas still belongs to the old parent, so the graphic leaves the right
    // table entry. OnTransformParentChanged then registers it under the new canvas.
    GraphicCanvasTable::UnregisterGraphic(get_canvas(), mr::Ref<UiGraphic>(this));
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void UiGraphic::OnTransformParentChanged()
{
    // Cleared even for an inactive graphic, so the next get_canvas searches from the new parent.
    // Since FindCanvas may leave the cache untouched, skipping this could keep the old canvas.
    cachedCanvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    GraphicCanvasTable::RegisterGraphic(get_canvas(), mr::Ref<UiGraphic>(this));
    MarkAllDirty();
}

void UiGraphic::OnCanvasHierarchyChanged()
{
    // Kept because the search below replaces the cache, and the old registration can be removed
    // only with the old canvas.
    mr::Ref<Canvas> previous = cachedCanvas;
    cachedCanvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    // With the same canvas found again the existing registration still holds, so the table is left
    // alone.
    if (SameObject(previous, cachedCanvas))
        return;
    GraphicCanvasTable::UnregisterGraphic(previous, mr::Ref<UiGraphic>(this));
    if (IsActive())
        GraphicCanvasTable::RegisterGraphic(get_canvas(), mr::Ref<UiGraphic>(this));
}

void UiGraphic::OnCullStateChanged()
{
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // RunRebuildPhase turns back on a culled renderer and leaves the flags set. When culling ends
    // the graphic must queue itself again, or the pending change would wait for the next marking.
    if (!IsNull(renderer) && !renderer->get_cull() && (geometryDirty || materialDirty))
        CanvasRebuildQueue::RegisterForGraphicRebuild(SelfAsElement());
}

void UiGraphic::RunRebuildPhase(CanvasRebuildPhase phase)
{
    // Without a renderer there is nothing to hand the mesh to; the flags stay set.
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (IsNull(renderer) || renderer->get_cull() || phase != CanvasRebuildPhase::BeforeRender)
        return;
    // The two flags are served separately: a colour change rebuilds the mesh alone, a material
    // change sets the material alone. Each flag drops only after its step has returned.
    if (geometryDirty)
    {
        try
        {
            ApplyGeometry();
        }
        catch (const mr::MirrakExceptionWrapper&)
        {
            // The material still follows its own change; the queue logs the geometry failure,
            // and geometryDirty stays set for the next attempt.
            if (materialDirty)
            {
                ApplyMaterial();
                materialDirty = false;
            }
            throw;
        }
        geometryDirty = false;
    }
    if (materialDirty)
    {
        ApplyMaterial();
        materialDirty = false;
    }
}

void UiGraphic::ApplyMaterial()
{
    if (!IsActive())
        return;
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    renderer->set_materialCount(1);
    // Uses the modified material, not get_material, so that the MaterialModifier components take
    // part.
    renderer->SetMaterial(get_renderMaterial(), 0);
    renderer->SetTexture(get_mainTexture());
}

mr::Ref<Material> UiGraphic::get_renderMaterial()
{
    BorrowedComponentList modifiers;
    CollectImplementing<MaterialModifier>(get_gameObject(), modifiers);
    // The modifiers form a chain in list order, each receiving the previous result: with A before
    // B the outcome is B(A(material)). Without modifiers the material is returned as it is.
    mr::Ref<Material> material = get_material();
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
        material = mr::Ref<MaterialModifier>::FromObject(modifiers->get_Item(i).ObjectStart())->ModifyMaterial(material);
    return material;
}

void UiGraphic::ApplyGeometry()
{
    if (useLegacyMeshPath)
        GenerateLegacyMesh();
    else
        GenerateMesh();
}

namespace
{
// A rect whose width and height are not below 0; NaN sizes count as negative.
bool UiGraphicHasDrawableRect(mr::Ref<RectTransform> rect)
{
    if (IsNull(rect))
        return false;
    const Rect r = rect->get_rect();
    // Zero passes: a rect of 0 by 20 is still populated, one of -1 by 20 is not.
    return r.m_Width >= 0.0f && r.m_Height >= 0.0f;
}
} // namespace

void UiGraphic::GenerateMesh()
{
    mr::Ref<VertexHelper> builder = S().sharedMeshBuilder;
    // The shared builder still holds the previous graphic's vertices, so a rect that cannot be
    // drawn must empty it explicitly. The modifiers run in both cases and have to cope with an
    // empty builder.
    if (UiGraphicHasDrawableRect(get_rectTransform()))
        OnPopulateMesh(builder);
    else
        builder->Clear();
    BorrowedComponentList modifiers;
    CollectImplementing<IMeshModifier>(get_gameObject(), modifiers);
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
        mr::Ref<IMeshModifier>::FromObject(modifiers->get_Item(i).ObjectStart())->ModifyMesh(builder);
    mr::Ref<Mesh> mesh = get_workMesh();
    builder->WriteToMesh(mesh);
    get_canvasRenderer()->SetMesh(mesh);
}

// Differs from GenerateMesh in when the mesh is written: here it is filled first and the modifiers
// rework the finished mesh, while there they rework the builder and the mesh is written once
// afterwards.
void UiGraphic::GenerateLegacyMesh()
{
    mr::Ref<Mesh> mesh = get_workMesh();
    if (UiGraphicHasDrawableRect(get_rectTransform()))
        PopulateLegacyMesh(mesh);
    else
        mesh->Clear();
    BorrowedComponentList modifiers;
    CollectImplementing<IMeshModifier>(get_gameObject(), modifiers);
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
        mr::Ref<IMeshModifier>::FromObject(modifiers->get_Item(i).ObjectStart())->ModifyLegacyMesh(mesh);
    get_canvasRenderer()->SetMesh(mesh);
}

void UiGraphic::PopulateLegacyMesh(mr::Ref<Mesh> mesh)
{
    mr::Ref<VertexHelper> builder = S().sharedMeshBuilder;
    // Both mesh paths end up in OnPopulateMesh, so overriding that one method changes the shape
    // for either setting of useLegacyMeshPath.
    OnPopulateMesh(builder);
    builder->WriteToMesh(mesh);
}

void UiGraphic::OnPopulateMesh(mr::Ref<VertexHelper> builder)
{
    // A rect at (-50, -10) sized 100 by 20 gives xMax 50 and yMax 10, so the corners run (-50,
    // -10), (-50, 10), (50, 10), (50, -10).
    const Rect r = PixelSnappedRect();
    const float xMin = r.m_XMin, yMin = r.m_YMin, xMax = r.m_XMin + r.m_Width, yMax = r.m_YMin + r.m_Height;
    const Color32 c = Color32::FromColor(get_color());
    // Besides dropping another graphic's data, this makes the first vertex number 0, which the
    // fixed triangle indices below rely on.
    builder->Clear();
    builder->AddVertex(Vector3(xMin, yMin, 0.0f), c, Vector2(0.0f, 0.0f));
    builder->AddVertex(Vector3(xMin, yMax, 0.0f), c, Vector2(0.0f, 1.0f));
    builder->AddVertex(Vector3(xMax, yMax, 0.0f), c, Vector2(1.0f, 1.0f));
    builder->AddVertex(Vector3(xMax, yMin, 0.0f), c, Vector2(1.0f, 0.0f));
    builder->AddTriangle(0, 1, 2);
    builder->AddTriangle(2, 3, 0);
}

// Snapping applies on a pixel-perfect canvas that is not in world space and has a scale.
bool UiGraphic::UsesPlainRect()
{
    // The pixel-perfect flag first: most canvases leave it off, and then the other two reads
    // cannot change the answer.
    mr::Ref<Canvas> canvas = get_canvas();
    // The null test has to stay first, as the other tests read from the canvas.
    return IsNull(canvas) || !canvas->get_pixelPerfect() || canvas->get_renderMode() == RenderMode::WorldSpace ||
           canvas->get_scaleFactor() == 0.0f;
}

Rect UiGraphic::PixelSnappedRect()
{
    if (UsesPlainRect())
        return get_rectTransform()->get_rect();
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), get_canvas());
}

Vector2 UiGraphic::SnapPointToPixel(Vector2 point)
{
    // The same test as in PixelSnappedRect, so points and rects of one graphic are either both
    // snapped or both left alone.
    if (UsesPlainRect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), get_canvas());
}

// Climbs from this graphic through its parents and asks each location filter on the way, apart
// from the canvas groups that are skipped. One refusal settles the answer and ends both loops.
bool UiGraphic::HitTest(Vector2 screenPoint, mr::Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    mr::Ref<Transform> t = get_transform();
    BorrowedComponentList components;
    bool ignoreParents = false;
    bool continueWalk = true;
    bool accepted = true;
    while (accepted && !IsNull(t))
    {
        t->get_gameObject()->GetComponents<Component>(components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            mr::Ref<mr::Object> component = mr::Ref<mr::Object>::FromObject(components->get_Item(i).ObjectStart());
            // A canvas with its own sorting ends the climb at its object: the remaining components
            // here are still asked, the parents are not.
            if (mr::Ref<Canvas> canvas = mr::As<Canvas>(component); canvas.ObjectStart() != nullptr && canvas->get_overrideSorting())
                continueWalk = false;
            if (!mr::Is<RaycastLocationFilter>(component))
                continue;
            // ignoreParents survives from one level to the next. If a group on the graphic ignores
            // parent groups, that group is still asked itself, a group on the parent is skipped,
            // and a filter on the parent that is no group is asked as usual.
            if (mr::Ref<CanvasGroup> group = mr::As<CanvasGroup>(component); group.ObjectStart() != nullptr)
            {
                if (ignoreParents)
                    continue;
                ignoreParents = group->get_ignoreParentGroups();
            }
            if (!mr::Ref<RaycastLocationFilter>::FromObject(component.ObjectStart())->IsLocationValid(screenPoint, eventCamera))
            {
                accepted = false;
                break;
            }
        }
        // A null transform stops the loop, whether the root has been passed or a canvas ended the
        // climb.
        t = continueWalk ? t->get_parent() : mr::Ref<Transform>();
    }
    return accepted;
}

void UiGraphic::SetRendererColor(Color value)
{
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (!IsNull(renderer))
        renderer->SetColor(value);
}

void UiGraphic::FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    // This form fades the colour channels in every case; useAlpha only decides whether alpha joins
    // them.
    FadeColor(target, duration, ignoreTimeScale, useAlpha, true);
}

void UiGraphic::FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useColor)
{
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (IsNull(renderer) || (!useColor && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    // At the target already, a tween still running would go on changing the tint, so it is
    // stopped. All four channels are compared even for a partial fade: FadeAlpha(0.5) on a tint of
    // (1, 1, 1, 0.5) compares with (0, 0, 0, 0.5) and still starts a tween.
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        colorTweenRunner->StopTween();
        return;
    }
    ColorTween tween{};
    // The last case needs no test of its own: both switches off has already returned above, so
    // alpha alone is what remains.
    tween.channels = useColor && useAlpha ? ColorTweenChannels::AllChannels
                     : useColor           ? ColorTweenChannels::ColourOnly
                                          : ColorTweenChannels::AlphaOnly;
    tween.startColor = renderer->GetColor();
    tween.targetColor = target;
    tween.duration = duration;
    tween.ignoreTimeScale = ignoreTimeScale;
    // The tween writes through SetRendererColor to the renderer's tint. The color field stays as
    // it was and no geometry rebuild is needed per step.
    tween.AddChangeListener(mr::New<System::Action<Color>>(mr::Bind<&UiGraphic::SetRendererColor>(this)));
    colorTweenRunner->StartTween(tween);
}

void UiGraphic::FadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // The zero colour channels from ColorFromAlpha are mere filler, as useColor is false and the
    // tween is set to alpha only.
    FadeColor(ColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::MaterialModifier, c)
{
    c.Name(kUIAssembly, kUINamespace, "MaterialModifier");
    MR_METHOD(c, ModifyMaterial, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(OndrelEngine::UI::IMeshModifier, c)
{
    c.Name(kUIAssembly, kUINamespace, "IMeshModifier");
    // Which of the two methods is called depends on the graphic's useLegacyMeshPath, so a mesh
    // effect has to implement both to work on either path.
    MR_METHOD(c, ModifyLegacyMesh, mr::Public).Virtual();
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::UiGraphic, c)
{
    using OndrelEngine::UI::UiGraphic;
    using namespace OndrelEngine;
    c.Name(kUIAssembly, kUINamespace, "UiGraphic");
    // The abstract flag is set by hand, since the C++ class declares no pure virtual of its own
    // that would express it.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<OndrelEngine::UI::CanvasRebuildElement>();
    // Only the fields marked SerializeField are meant to be stored with the object; caches, dirty
    // flags and callbacks are run-time state that is built up again.
    MR_FIELD(c, materialOverride, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, color, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, receivesRaycasts, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, cachedRectTransform, mr::Private);
    MR_FIELD(c, cachedCanvasRenderer, mr::Private);
    MR_FIELD(c, cachedCanvas, mr::Private);
    MR_FIELD(c, geometryDirty, mr::Private);
    MR_FIELD(c, materialDirty, mr::Private);
    MR_FIELD(c, layoutDirtyCallback, mr::Protected);
    MR_FIELD(c, geometryDirtyCallback, mr::Protected);
    MR_FIELD(c, materialDirtyCallback, mr::Protected);
    MR_FIELD(c, colorTweenRunner, mr::Private);
    MR_FIELD(c, useLegacyMeshPath, mr::Private);
    MR_STATIC_FIELD(c, defaultGraphicMaterial, mr::Protected);
    MR_STATIC_FIELD(c, whiteTexture, mr::Protected);
    MR_STATIC_FIELD(c, workMesh, mr::Protected);
    MR_STATIC_FIELD(c, sharedMeshBuilder, mr::Protected);
    MR_CTOR(c, ctor);
    // The added virtual operations, in slot order.
    c.Property("color", MR_METHOD(c, get_color, mr::Public).Virtual().Info(), MR_METHOD(c, set_color, mr::Public).Virtual().Info());
    c.Property("receivesRaycasts", MR_METHOD(c, get_receivesRaycasts, mr::Public).Virtual().Info(),
        MR_METHOD(c, set_receivesRaycasts, mr::Public).Virtual().Info());
    MR_METHOD(c, MarkAllDirty, mr::Public).Virtual();
    MR_METHOD(c, MarkLayoutDirty, mr::Public).Virtual();
    MR_METHOD(c, MarkGeometryDirty, mr::Public).Virtual();
    MR_METHOD(c, MarkMaterialDirty, mr::Public).Virtual();
    c.Property("defaultMaterial", MR_METHOD(c, get_defaultMaterial, mr::Public).Virtual().Info(), nullptr);
    c.Property("material", MR_METHOD(c, get_material, mr::Public).Virtual().Info(), MR_METHOD(c, set_material, mr::Public).Virtual().Info());
    c.Property("renderMaterial", MR_METHOD(c, get_renderMaterial, mr::Public).Virtual().Info(), nullptr);
    c.Property("mainTexture", MR_METHOD(c, get_mainTexture, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, OnCullStateChanged, mr::Public).Virtual();
    MR_METHOD(c, RunRebuildPhase, mr::Public).Virtual();
    MR_METHOD(c, OnLayoutRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, OnGraphicRebuildDone, mr::Public).Virtual();
    MR_METHOD(c, ApplyMaterial, mr::Protected).Virtual();
    MR_METHOD(c, ApplyGeometry, mr::Protected).Virtual();
    MR_METHOD(c, PopulateLegacyMesh, mr::Protected).Virtual();
    MR_METHOD(c, OnPopulateMesh, mr::Protected).Virtual();
    MR_METHOD(c, SizeToContent, mr::Public).Virtual();
    MR_METHOD(c, HitTest, mr::Public).Virtual();
    // The casts pick the overload: both methods share the name FadeColor, so the plain member
    // address would be ambiguous.
    c.Method<static_cast<void (UiGraphic::*)(Color, float, bool, bool)>(&UiGraphic::FadeColor)>("FadeColor", mr::Public).Virtual();
    c.Method<static_cast<void (UiGraphic::*)(Color, float, bool, bool, bool)>(&UiGraphic::FadeColor)>("FadeColor", mr::Public).Virtual();
    MR_METHOD(c, FadeAlpha, mr::Public).Virtual();
    MR_METHOD(c, GetTransform, mr::Public).Virtual();
    MR_METHOD(c, IsDestroyed, mr::Public).Virtual();
    MR_PROPERTY(c, useLegacyMeshPath);
    MR_PROPERTY_GET(c, depth);
    MR_PROPERTY_GET(c, rectTransform);
    MR_PROPERTY_GET(c, canvasRenderer);
    MR_PROPERTY_GET(c, canvas);
    MR_PROPERTY_GET(c, defaultGraphicMaterial);
    MR_PROPERTY_GET(c, workMesh);
    MR_METHOD(c, AddLayoutDirtyCallback, mr::Public);
    MR_METHOD(c, RemoveLayoutDirtyCallback, mr::Public);
    MR_METHOD(c, AddGeometryDirtyCallback, mr::Public);
    MR_METHOD(c, RemoveGeometryDirtyCallback, mr::Public);
    MR_METHOD(c, AddMaterialDirtyCallback, mr::Public);
    MR_METHOD(c, RemoveMaterialDirtyCallback, mr::Public);
    MR_METHOD(c, PixelSnappedRect, mr::Public);
    MR_METHOD(c, SnapPointToPixel, mr::Public);
    MR_STATIC_METHOD(c, ColorFromAlpha, mr::Private);
    // In the class these are overrides of inherited messages, so they add no slots and stand apart
    // from the ordered run above.
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, OnBeforeTransformParentChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnTransformParentChanged, mr::Protected).Virtual();
    MR_METHOD(c, OnDidApplyAnimationProperties, mr::Protected).Virtual();
    MR_METHOD(c, OnCanvasHierarchyChanged, mr::Protected).Virtual();
}
