// The sprite graphic's properties, material and texture choice, layout sizes, alpha hit test and
// atlas waiting, and its description. The meshes are in SpriteMeshBuilders.cpp.
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/OndrelException.h"
#include "Managed/OndrelEngine/CoreModule/Sprites/DataUtility.h"
#include "Managed/OndrelEngine/UI/Core/ChangeSetter.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
namespace
{
// Stands in for a missing sprite or a missing canvas; with both missing the ratio in
// get_PixelsPerUnit is 1.
constexpr float kDefaultPixelsPerUnit = 100.0f;

bool PositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// A fill fraction in [0, 1]; NaN (hand-edited data, a script's 0/0) is an empty fill.
float ClampFraction(float value)
{
    return std::isnan(value) ? 0.0f : Mathf::Clamp01(value);
}
} // namespace

void SpriteGraphic::cctor()
{
    Statics& s = StaticsStorage();
    // Stays null until get_AlphaSplitMaterial first needs it. The atlas handler is put off in the
    // same way, until WatchForAtlas is first called.
    s.alphaSplitMaterial = nullptr;
    s.sliceEdges = mr::Array<Vector2>::New(4);
    s.sliceUvs = mr::Array<Vector2>::New(4);
    s.graphicsAwaitingAtlas = mr::New<GraphicList>();
    s.atlasHandlerInstalled = false;
}

void SpriteGraphic::ctor()
{
    drawMode = SpriteDrawMode::Plain;
    keepAspect = false;
    drawCentre = true;
    fillStyle = FillStyle::FullRadial;
    fillFraction = 1.0f;
    clockwise = true;
    fillStart = 0;
    alphaHitTestMinimumThreshold = 0.0f;
    awaitingAtlas = false;
    Base::ctor();
    set_useLegacyMeshPath(false);
}

void SpriteGraphic::set_sprite(mr::Ref<Sprite> value)
{
    if (!ChangeSetter::SetReferenceIfChanged(sprite, value))
        return;
    // Everything is marked, since the sprite decides the mesh, the texture and, through its alpha
    // texture, the material. This happens even while a swap sprite hides the new one.
    MarkAllDirty();
    WatchIfTextureless();
}

void SpriteGraphic::set_swapSprite(mr::Ref<Sprite> value)
{
    // Setting null brings the ordinary sprite back, and that one may itself lack a texture, so the
    // check below is made for null as well.
    if (!ChangeSetter::SetReferenceIfChanged(swapSprite, value))
        return;
    MarkAllDirty();
    WatchIfTextureless();
}

void SpriteGraphic::set_drawMode(SpriteDrawMode value)
{
    if (ChangeSetter::SetValueIfChanged(drawMode, value))
        MarkGeometryDirty();
}

void SpriteGraphic::set_keepAspect(bool value)
{
    if (ChangeSetter::SetValueIfChanged(keepAspect, value))
        MarkGeometryDirty();
}

void SpriteGraphic::set_drawCentre(bool value)
{
    if (ChangeSetter::SetValueIfChanged(drawCentre, value))
        MarkGeometryDirty();
}

void SpriteGraphic::set_fillStyle(FillStyle value)
{
    if (!ChangeSetter::SetValueIfChanged(fillStyle, value))
        return;
    MarkGeometryDirty();
    // The allowed starts depend on the style: 0 and 1 for the linear ones, 0 to 3 for the radial
    // ones. A start of 3 must not carry over from a radial style to Horizontal. The field is
    // written directly because the geometry is already marked.
    fillStart = 0;
}

void SpriteGraphic::set_fillFraction(float value)
{
    // The value is clamped before it is compared, so setting 1.5 while 1 is stored rebuilds
    // nothing, and NaN is compared and stored as 0.
    if (ChangeSetter::SetValueIfChanged(fillFraction, ClampFraction(value)))
        MarkGeometryDirty();
}

void SpriteGraphic::set_clockwise(bool value)
{
    if (ChangeSetter::SetValueIfChanged(clockwise, value))
        MarkGeometryDirty();
}

void SpriteGraphic::set_fillStart(int32_t value)
{
    if (ChangeSetter::SetValueIfChanged(fillStart, value))
        MarkGeometryDirty();
}

mr::Ref<Sprite> SpriteGraphic::get_ShownSprite()
{
    // The swap sprite wins while it is set. Texture, material, sizes and the hit test ask here and
    // not the sprite field, so they all switch together.
    return !IsNull(swapSprite) ? swapSprite : sprite;
}

bool SpriteGraphic::get_HasBorder()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown))
        return false;
    const Vector4 b = shown->get_border();
    // Squares keep a negative side from cancelling a positive one: one side other than zero is
    // enough for a border.
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// The sprite's pixels per unit over the canvas's reference value. A sprite at 200 on a canvas at
// 100 gives 2, so 64 sprite pixels take up 32 units of the rect.
float SpriteGraphic::get_PixelsPerUnit()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    const float spritePixels = IsNull(shown) ? kDefaultPixelsPerUnit : shown->get_pixelsPerUnit();
    mr::Ref<Canvas> canvas = get_canvas();
    const float referencePixels = IsNull(canvas) ? kDefaultPixelsPerUnit : canvas->get_referencePixelsPerUnit();
    const float result = spritePixels / referencePixels;
    // Sizes divide by this value: a zero, negative or NaN one would spread infinities through
    // the mesh, so 1 stands in for it.
    if (PositiveFinite(referencePixels) && PositiveFinite(result))
        return result;
    // Reported once per graphic, because layout, sizing and hit tests ask for this value
    // repeatedly.
    if (!badPixelsPerUnitLogged)
    {
        badPixelsPerUnitLogged = true;
        Debug::LogError(mr::String::Format(mr::String::FromUtf8(SpriteGraphicText::kBadPixelsPerUnit), get_gameObject()->get_name()),
            mr::Ref<Object>(this));
    }
    return 1.0f;
}

mr::Ref<Material> SpriteGraphic::get_AlphaSplitMaterial()
{
    Statics& s = S();
    // The material is shared by all sprite graphics and fetched on first use; it is fetched again
    // if the stored one tests as null.
    if (IsNull(s.alphaSplitMaterial))
        s.alphaSplitMaterial = Canvas::GetETC1SupportedCanvasMaterial();
    return s.alphaSplitMaterial;
}

mr::Ref<Material> SpriteGraphic::get_material()
{
    // An explicit override comes first, even for a sprite with a separate alpha texture. Without
    // one, such a sprite needs the material that reads the second texture; the rest take the
    // default.
    if (!IsNull(materialOverride))
        return materialOverride;
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (!IsNull(shown) && !IsNull(shown->get_associatedAlphaSplitTexture()))
        return get_AlphaSplitMaterial();
    return get_defaultMaterial();
}

mr::Ref<Texture> SpriteGraphic::get_mainTexture()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    // A shown sprite decides alone, even when its texture is null: a sprite still waiting for its
    // atlas yields null here and does not fall back to the material's texture.
    if (!IsNull(shown))
        return shown->get_texture();
    mr::Ref<Material> material = get_material();
    if (!IsNull(material) && !IsNull(material->get_mainTexture()))
        return material->get_mainTexture();
    return UiGraphic::get_mainTexture();
}

void SpriteGraphic::ApplyMaterial()
{
    Base::ApplyMaterial();
    mr::Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (IsNull(renderer))
        return;
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown))
    {
        // Without a sprite, an alpha texture set for an earlier one would stay on the renderer, so
        // it is removed.
        renderer->SetAlphaTexture(nullptr);
        return;
    }
    mr::Ref<Texture2D> alpha = shown->get_associatedAlphaSplitTexture();
    if (!IsNull(alpha))
        renderer->SetAlphaTexture(alpha);
}

void SpriteGraphic::SizeToContent()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown))
        return;
    const Rect r = shown->get_rect();
    const float ppu = get_PixelsPerUnit();
    mr::Ref<RectTransform> rect = get_rectTransform();
    // With equal anchors sizeDelta is the size itself, whatever the parent measures. A 200 x 100
    // pixel sprite at a ratio of 2 becomes 100 x 50; the result is not rounded.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(r.m_Width / ppu, r.m_Height / ppu));
    MarkAllDirty();
}

void SpriteGraphic::OnAfterDeserialize()
{
    // Loaded data has not passed through the setters, so their limits are applied here. A start
    // out of range becomes 0, not the nearest allowed value: a stored 2 stays with QuarterRadial
    // but turns into 0 with Horizontal. The fields are written directly and nothing is marked.
    const bool linear = fillStyle == FillStyle::Horizontal || fillStyle == FillStyle::Vertical;
    if (fillStart < 0 || (linear && fillStart > 1) || fillStart > 3)
        fillStart = 0;
    fillFraction = ClampFraction(fillFraction);
}

float SpriteGraphic::PreferredWidth()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown))
        return 0.0f;
    // Nine-slice and repeat can fill a larger rect from their middle part, so they ask only for
    // the sprite's minimum size. The other modes ask for its full rect. Both are in sprite pixels
    // until divided by the ratio.
    if (drawMode == SpriteDrawMode::NineSlice || drawMode == SpriteDrawMode::Repeat)
        return Sprites::DataUtility::GetMinSize(shown).x / get_PixelsPerUnit();
    return shown->get_rect().m_Width / get_PixelsPerUnit();
}

float SpriteGraphic::PreferredHeight()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown))
        return 0.0f;
    // The same choice as for the width; a change to one method has to be made in the other, or the
    // two axes would follow different rules.
    if (drawMode == SpriteDrawMode::NineSlice || drawMode == SpriteDrawMode::Repeat)
        return Sprites::DataUtility::GetMinSize(shown).y / get_PixelsPerUnit();
    return shown->get_rect().m_Height / get_PixelsPerUnit();
}

// Fits border widths, already in units of the rect, to the rectangle that is really drawn. x and z
// are the two ends of the horizontal axis, y and w those of the vertical one, hence the index
// steps of 2. The border is a by-value copy, changed in place and returned.
Vector4 SpriteGraphic::FitBordersToRect(Vector4 border, Rect drawn)
{
    const Rect r = get_rectTransform()->get_rect();
    float* b[4] = {&border.x, &border.y, &border.z, &border.w};
    const float rectSize[2] = {r.m_Width, r.m_Height};
    const float drawnSize[2] = {drawn.m_Width, drawn.m_Height};
    for (int axis = 0; axis < 2; ++axis)
    {
        float& lo = *b[axis];
        float& hi = *b[axis + 2];
        // The drawn rectangle can differ from the layout rect, for instance after pixel snapping,
        // and the borders follow it: a border of 10 on a rect 100 wide drawn at 99 becomes 9.9. A
        // size of zero is skipped, as it would be a divisor.
        if (rectSize[axis] != 0.0f)
        {
            const float scale = drawnSize[axis] / rectSize[axis];
            lo *= scale;
            hi *= scale;
        }
        const float sum = lo + hi;
        // Borders that do not fit are shrunk in proportion until they just meet: 30 and 50 on a
        // drawn width of 40 are halved to 15 and 25. The sum is tested because it is the divisor.
        if (sum != 0.0f && drawnSize[axis] < sum)
        {
            const float shrink = drawnSize[axis] / sum;
            lo *= shrink;
            hi *= shrink;
        }
    }
    return border;
}

// Maps a point, measured from the drawn rectangle's lower left corner, to a position in the
// sprite. A sprite must be shown; IsLocationValid checks that before it calls. Plain and Fill
// scale the whole sprite: x 100 on a drawn width of 200 is 25 in a sprite 50 wide.
Vector2 SpriteGraphic::MapToSpriteLocal(Vector2 local, Rect drawn)
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    const Rect sr = shown->get_rect();
    if (drawMode == SpriteDrawMode::Plain || drawMode == SpriteDrawMode::Fill)
        return Vector2(local.x * sr.m_Width / drawn.m_Width, local.y * sr.m_Height / drawn.m_Height);
    const Vector4 border = shown->get_border();
    const float ppu = get_PixelsPerUnit();
    // From here on b holds the borders in sprite pixels and f the same borders as fitted to the
    // drawn rectangle. The loop compares the point with f and picks the place in the sprite with
    // b.
    const Vector4 fitted = FitBordersToRect(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), drawn);
    const float b[4] = {border.x, border.y, border.z, border.w};
    const float f[4] = {fitted.x, fitted.y, fitted.z, fitted.w};
    const float drawnSize[2] = {drawn.m_Width, drawn.m_Height};
    const float spriteSize[2] = {sr.m_Width, sr.m_Height};
    float p[2] = {local.x, local.y};
    for (int i = 0; i < 2; ++i)
    {
        if (p[i] <= f[i])
            continue;
        if (drawnSize[i] - p[i] <= f[i + 2])
        {
            // In the far border the distance to the far edge is kept: with 200 drawn and a sprite
            // of 50, 195 becomes 45, still 5 from the end.
            p[i] -= drawnSize[i] - spriteSize[i];
            continue;
        }
        if (drawMode == SpriteDrawMode::NineSlice)
        {
            // The stretched middle maps linearly. With 200 drawn, a sprite of 50 and borders of 10
            // at a ratio of 1, the span 10 to 190 maps to 10 to 40, so 100 becomes 25.
            const float t = Mathf::InverseLerp(f[i], drawnSize[i] - f[i + 2], p[i]);
            p[i] = Mathf::Lerp(b[i], spriteSize[i] - b[i + 2], t);
        }
        else
        {
            // The middle repeats every n pixels, so whole tiles are taken off. For a sprite of 50
            // with borders of 10, n is 30: point 75 lies 65 past the border, two tiles leave 5,
            // and the result is 15.
            const float n = spriteSize[i] - b[i] - b[i + 2];
            const float t = p[i] - f[i];
            p[i] = Mathf::Clamp(t - std::floor(t / n) * n, 0.0f, n) + b[i];
        }
    }
    return Vector2(p[0], p[1]);
}

bool SpriteGraphic::IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera)
{
    // At 0 or below the whole rect accepts the point and no pixel is read. Above 1 no alpha can
    // reach the threshold, so each point is refused; exactly 1 still goes to the pixel test.
    if (alphaHitTestMinimumThreshold <= 0.0f)
        return true;
    if (alphaHitTestMinimumThreshold > 1.0f)
        return false;
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown))
        return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect drawn = PixelSnappedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // The local point is relative to the pivot; this moves the origin to the lower left corner.
    // With a pivot of 0.5 and a width of 200, x 0 becomes 100.
    local.x += pivot.x * drawn.m_Width;
    local.y += pivot.y * drawn.m_Height;
    const Vector2 p = MapToSpriteLocal(local, drawn);
    try
    {
        const Rect t = shown->get_textureRect();
        mr::Ref<Texture2D> texture = shown->get_texture();
        // The sprite position becomes a fraction of the sprite's area in the texture, then a
        // coordinate of the whole texture. For an area starting at 100 and 50 wide in a texture of
        // 500, position 25 gives 125 / 500 = 0.25.
        const float u = Mathf::Lerp(t.m_XMin, t.m_XMin + t.m_Width, p.x / t.m_Width) / float(texture->get_width());
        const float v = Mathf::Lerp(t.m_YMin, t.m_YMin + t.m_Height, p.y / t.m_Height) / float(texture->get_height());
        // A degenerate rect or border maps to NaN or infinity: no pixel there, so no hit.
        if (!std::isfinite(u) || !std::isfinite(v))
            return false;
        return texture->GetPixelBilinear(u, v).a >= alphaHitTestMinimumThreshold;
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Only the engine's own exception is handled: it is logged with its message and the point
        // counts as a hit, so the graphic still takes input. Other exceptions go on to the caller.
        if (!e.Is<OndrelException>())
            throw;
        Debug::LogError(mr::String::Format(mr::String::FromUtf8(SpriteGraphicText::kUnreadableTexture), get_gameObject()->get_name(),
                            e.Get()->get_Message()),
            mr::Ref<Object>(this));
        return true;
    }
}

void SpriteGraphic::WatchIfTextureless()
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    if (IsNull(shown) || !IsNull(shown->get_texture()))
        return;
    WatchForAtlas(mr::Ref<SpriteGraphic>(this));
    // Tells OnDisable that this graphic was put on the waiting list and has to be taken off.
    awaitingAtlas = true;
}

void SpriteGraphic::WatchForAtlas(mr::Ref<SpriteGraphic> graphic)
{
    Statics& s = S();
    // One handler serves all waiting graphics. It is added with the first of them, and the flag
    // keeps later calls from adding it again.
    if (!s.atlasHandlerInstalled)
    {
        s.atlasHandler = mr::New<AtlasHandler>(mr::Bind<&SpriteGraphic::OnAtlasRegistered>());
        U2D::SpriteAtlasManager::onAtlasRegistered().Add(s.atlasHandler);
        s.atlasHandlerInstalled = true;
    }
    s.graphicsAwaitingAtlas->Add(graphic);
}

void SpriteGraphic::StopWatching(mr::Ref<SpriteGraphic> graphic)
{
    S().graphicsAwaitingAtlas->Remove(graphic);
}

void SpriteGraphic::OnAtlasRegistered(mr::Ref<U2D::SpriteAtlas> atlas)
{
    mr::Ref<GraphicList> list = S().graphicsAwaitingAtlas;
    // Walks backwards because entries are removed on the way: a removal can only move entries that
    // were already visited.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        mr::Ref<SpriteGraphic> graphic = list->get_Item(i);
        // Graphics whose sprite does not belong to this atlas stay on the list for a later one.
        if (atlas->CanBindTo(graphic->get_ShownSprite()))
        {
            graphic->MarkAllDirty();
            list->RemoveAt(i);
        }
    }
}

void SpriteGraphic::OnEnable()
{
    Base::OnEnable();
    // OnDisable takes a waiting graphic off the list, so it has to join again here if its sprite
    // still has no texture. A sprite that came from stored data, not through set_sprite, is also
    // first checked here.
    WatchIfTextureless();
}

void SpriteGraphic::OnDisable()
{
    Base::OnDisable();
    // The list is static and holds references: left on it, a disabled graphic would be kept
    // reachable and marked when its atlas arrives.
    if (awaitingAtlas)
        StopWatching(mr::Ref<SpriteGraphic>(this));
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_ENUM(OndrelEngine::UI::SpriteDrawMode, c)
{
    using M = OndrelEngine::UI::SpriteDrawMode;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "SpriteDrawMode");
    // The names are text, separate from the enumerators, so a new or renamed value has to be
    // entered here too.
    c.Value("Plain", M::Plain).Value("NineSlice", M::NineSlice).Value("Repeat", M::Repeat).Value("Fill", M::Fill);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::FillStyle, c)
{
    using F = OndrelEngine::UI::FillStyle;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "FillStyle");
    c.Value("Horizontal", F::Horizontal).Value("Vertical", F::Vertical).Value("QuarterRadial", F::QuarterRadial);
    c.Value("HalfRadial", F::HalfRadial).Value("FullRadial", F::FullRadial);
}

MR_DESCRIBE(OndrelEngine::UI::SpriteGraphic, c)
{
    using OndrelEngine::SerializeField;
    using OndrelEngine::UI::SpriteGraphic;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "SpriteGraphic");
    c.Implements<OndrelEngine::UI::ClipTarget>();
    c.Implements<OndrelEngine::UI::MaskTarget>();
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    c.Implements<OndrelEngine::ISerializationCallbackReceiver>();
    c.Implements<OndrelEngine::UI::LayoutElementSource>();
    c.Implements<OndrelEngine::RaycastLocationFilter>();
    MR_FIELD(c, sprite, mr::Public).Attr<SerializeField>();
    // Not marked for serialization, unlike the sprite above: a swap belongs to the running object,
    // and after loading the stored sprite shows again. The alpha threshold and the flags below are
    // left out in the same way.
    MR_FIELD(c, swapSprite, mr::Private);
    MR_FIELD(c, drawMode, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, keepAspect, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, drawCentre, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, fillStyle, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, fillFraction, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, clockwise, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, fillStart, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, alphaHitTestMinimumThreshold, mr::Private);
    MR_FIELD(c, awaitingAtlas, mr::Private);
    MR_FIELD(c, badPixelsPerUnitLogged, mr::Private);
    MR_STATIC_FIELD(c, alphaSplitMaterial, mr::Private);
    MR_STATIC_FIELD(c, sliceEdges, mr::Private);
    MR_STATIC_FIELD(c, sliceUvs, mr::Private);
    MR_STATIC_FIELD(c, graphicsAwaitingAtlas, mr::Private);
    MR_STATIC_FIELD(c, atlasHandlerInstalled, mr::Private);
    MR_STATIC_FIELD(c, atlasHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, sprite);
    MR_PROPERTY(c, swapSprite);
    MR_PROPERTY(c, drawMode);
    MR_PROPERTY(c, keepAspect);
    MR_PROPERTY(c, drawCentre);
    MR_PROPERTY(c, fillStyle);
    MR_PROPERTY(c, fillFraction);
    MR_PROPERTY(c, clockwise);
    MR_PROPERTY(c, fillStart);
    MR_PROPERTY(c, alphaHitTestMinimumThreshold);
    MR_PROPERTY(c, eventAlphaThreshold);
    MR_PROPERTY_GET(c, ShownSprite);
    MR_PROPERTY_GET(c, HasBorder);
    MR_PROPERTY_GET(c, PixelsPerUnit);
    MR_PROPERTY_GET(c, AlphaSplitMaterial);
    MR_METHOD(c, get_material, mr::Public).Virtual();
    MR_METHOD(c, set_material, mr::Public).Virtual();
    MR_METHOD(c, get_mainTexture, mr::Public).Virtual();
    MR_METHOD(c, ApplyMaterial, mr::Protected).Virtual();
    MR_METHOD(c, OnPopulateMesh, mr::Protected).Virtual();
    MR_METHOD(c, SizeToContent, mr::Public).Virtual();
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();
    MR_METHOD(c, MinimumWidth, mr::Public).Virtual();
    MR_METHOD(c, PreferredWidth, mr::Public).Virtual();
    MR_METHOD(c, StretchWidth, mr::Public).Virtual();
    MR_METHOD(c, MinimumHeight, mr::Public).Virtual();
    MR_METHOD(c, PreferredHeight, mr::Public).Virtual();
    MR_METHOD(c, StretchHeight, mr::Public).Virtual();
    MR_METHOD(c, SourcePriority, mr::Public).Virtual();
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
    MR_METHOD(c, FitBordersToRect, mr::Private);
    MR_METHOD(c, MapToSpriteLocal, mr::Private);
    MR_METHOD(c, WatchIfTextureless, mr::Private);
    MR_STATIC_METHOD(c, WatchForAtlas, mr::Private);
    MR_STATIC_METHOD(c, StopWatching, mr::Private);
    MR_STATIC_METHOD(c, OnAtlasRegistered, mr::Private);
    MR_METHOD(c, ComputeDrawRect, mr::Private);
    MR_METHOD(c, BuildPlainMesh, mr::Private);
    MR_METHOD(c, BuildNineSliceMesh, mr::Private);
    MR_METHOD(c, BuildRepeatMesh, mr::Private);
    MR_METHOD(c, BuildFillMesh, mr::Private);
    // AppendQuad has two overloads, so each registration spells out its signature to pick one; a
    // changed parameter list must be changed here as well.
    MR_STATIC_METHOD_SIG(c, AppendQuad, mr::Private,
        void(mr::Ref<OndrelEngine::UI::VertexHelper>, OndrelEngine::Vector2, OndrelEngine::Vector2, OndrelEngine::Color32, OndrelEngine::Vector2,
            OndrelEngine::Vector2));
    MR_STATIC_METHOD_SIG(c, AppendQuad, mr::Private,
        void(mr::Ref<OndrelEngine::UI::VertexHelper>, mr::Array<OndrelEngine::Vector3>, OndrelEngine::Color32, mr::Array<OndrelEngine::Vector3>));
    MR_STATIC_METHOD(c, CutQuadRadially, mr::Private);
    MR_STATIC_METHOD(c, CutCorner, mr::Private);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
}
