// The text graphic, its font settings record and the font rebuild tracker, and their
// descriptions.
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

#include <algorithm>
#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
namespace
{
// Turns a string and its font settings into a glyph mesh, measures it for layout, and redraws it
// when a font's atlas is rebuilt. Setters write into the shared settings record and mark geometry,
// layout or both; a later populate packs the settings for the draw generator and copies its
// vertices into the mesh builder. Layout queries take the same settings through a second
// generator. The tracker files each graphic under the font its settings hold, so a graphic has to
// be removed before that font changes and added again afterwards.
constexpr int32_t kMaxFontSize = 300;
} // namespace

// The constructor run by mr::New assigns none of the settings, so each one gets its value here,
// and a new field needs a line here too. The sizes 10, 14 and 40 already satisfy the order that
// loading enforces, minSize <= fontSize <= maxSize.
mr::Ref<TextFontSettings> TextFontSettings::CreateDefault()
{
    mr::Ref<TextFontSettings> s = mr::New<TextFontSettings>();
    s->font = nullptr;
    s->fontSize = 14;
    s->fontStyle = FontStyle::Normal;
    s->bestFit = false;
    s->minSize = 10;
    s->maxSize = 40;
    s->alignment = TextAnchor::UpperLeft;
    s->alignToGlyphBounds = false;
    s->richText = true;
    s->horizontalOverflow = 0;
    s->verticalOverflow = 0;
    s->lineSpacing = 1.0f;
    return s;
}

void TextFontSettings::OnAfterDeserialize()
{
    // fontSize goes first because it is a bound of the next two clamps. Once it lies in 0 to 300,
    // neither range can be inverted, which std::clamp does not allow. Loaded sizes of 400 with a
    // minimum of 500 and a maximum of 40 become 300, 300 and 300.
    fontSize = std::clamp(fontSize, 0, kMaxFontSize);
    minSize = std::clamp(minSize, 0, fontSize);
    maxSize = std::clamp(maxSize, fontSize, kMaxFontSize);
}

// The settings record and the text are in place before the base constructor runs, so code reached
// from there can already read them.
void TextGraphic::ctor()
{
    fontSettings = TextFontSettings::CreateDefault();
    text = mr::String::Empty();
    suppressAtlasCallback = false;
    quadScratch = mr::Array<UIVertex>::New(4);
    Base::ctor();
    // Comes after Base::ctor so that the value chosen here is the one that stands.
    set_useLegacyMeshPath(false);
}

// Created on first use and then kept, so the text length handed over is that of the text at this
// first call; later texts of other lengths reuse the same generator.
mr::Ref<TextGenerator> TextGraphic::get_DrawGenerator()
{
    if (drawGenerator.ObjectStart() == nullptr)
    {
        const int32_t length = text.ObjectStart() != nullptr ? text.get_Length() : 0;
        drawGenerator = length != 0 ? mr::New<TextGenerator>(length) : mr::New<TextGenerator>();
    }
    return drawGenerator;
}

mr::Ref<TextGenerator> TextGraphic::get_LayoutGenerator()
{
    if (layoutGenerator.ObjectStart() == nullptr)
        layoutGenerator = mr::New<TextGenerator>();
    return layoutGenerator;
}

// The texture of the font's own material wins, because the glyph coordinates in the mesh refer to
// it. The override material is asked only when the font, its material or that material's texture
// is missing, and the base class only when there is no override either.
mr::Ref<Texture> TextGraphic::get_mainTexture()
{
    mr::Ref<Font> font = fontSettings->font;
    if (!IsNull(font))
    {
        mr::Ref<Material> material = font->get_material();
        if (!IsNull(material) && !IsNull(material->get_mainTexture()))
            return material->get_mainTexture();
    }
    if (!IsNull(materialOverride))
        return materialOverride->get_mainTexture();
    return UiGraphic::get_mainTexture();
}

void TextGraphic::set_Font(mr::Ref<Font> value)
{
    if (SameObject(fontSettings->font, value))
        return;
    // RemoveGraphic finds the entry through the font still stored in the settings, so it has to
    // run before the assignment. In the reverse order the graphic would stay listed under the old
    // font. A null font on either side is fine, as both tracker calls then return early.
    FontRebuildTracker::RemoveGraphic(mr::Ref<TextGraphic>(this));
    fontSettings->font = value;
    FontRebuildTracker::AddGraphic(mr::Ref<TextGraphic>(this));
    MarkAllDirty();
}

void TextGraphic::set_Text(mr::String value)
{
    if (mr::String::IsNullOrEmpty(value))
    {
        if (mr::String::IsNullOrEmpty(text))
            return;
        // Stores the empty string even if null was passed, so this setter never leaves the field
        // null. Going from "abc" to null marks the geometry once, and a following "" returns at
        // the test above.
        text = mr::String::Empty();
        MarkGeometryDirty();
        return;
    }
    if (value == text)
        return;
    text = value;
    MarkGeometryDirty();
    MarkLayoutDirty();
}

// The field is a reference into the settings record, so the store takes effect there directly, and
// a repeated equal value costs no rebuild. NaN is never equal to itself, so setting a NaN line
// spacing marks the graphic dirty on each call.
template <class T>
void TextGraphic::SetSetting(T& field, T value, bool layoutToo)
{
    // Exact comparison, also for the line spacing.
    if (field == value)
        return;
    field = value;
    MarkGeometryDirty();
    if (layoutToo)
        MarkLayoutDirty();
}

void TextGraphic::set_RichText(bool value)
{
    SetSetting(fontSettings->richText, value, true);
}
void TextGraphic::set_BestFit(bool value)
{
    SetSetting(fontSettings->bestFit, value, true);
}
void TextGraphic::set_MinFontSize(int32_t value)
{
    SetSetting(fontSettings->minSize, value, true);
}
void TextGraphic::set_MaxFontSize(int32_t value)
{
    SetSetting(fontSettings->maxSize, value, true);
}
void TextGraphic::set_Alignment(TextAnchor value)
{
    SetSetting(fontSettings->alignment, value, true);
}
void TextGraphic::set_AlignToGlyphBounds(bool value)
{
    SetSetting(fontSettings->alignToGlyphBounds, value, false);
}
// For a font that is not dynamic this size is not passed to the generator; it changes the result
// of get_PixelsPerUnit instead, which scales the finished quads.
void TextGraphic::set_FontSize(int32_t value)
{
    SetSetting(fontSettings->fontSize, value, true);
}
void TextGraphic::set_HorizontalOverflow(int32_t value)
{
    SetSetting(fontSettings->horizontalOverflow, value, true);
}
void TextGraphic::set_VerticalOverflow(int32_t value)
{
    SetSetting(fontSettings->verticalOverflow, value, true);
}
void TextGraphic::set_LineSpacing(float value)
{
    SetSetting(fontSettings->lineSpacing, value, true);
}
void TextGraphic::set_FontStyle(FontStyle value)
{
    SetSetting(fontSettings->fontStyle, value, true);
}

// Both the mesh and the preferred sizes are divided by this value, so drawing and measuring have
// to use the same one. A graphic without a canvas gets 1.
float TextGraphic::get_PixelsPerUnit()
{
    mr::Ref<Canvas> canvas = get_canvas();
    if (IsNull(canvas))
        return 1.0f;
    mr::Ref<Font> font = fontSettings->font;
    float result;
    // A missing font is handled like a dynamic one, so the canvas scale still applies.
    if (IsNull(font) || font->get_dynamic())
    {
        result = canvas->get_scaleFactor();
    }
    else
    {
        const int32_t own = font->get_fontSize();
        // A font with a fixed size is scaled to the requested one: a font of size 32 shown at 16
        // gives 2, and dividing by 2 halves its quads. A size below 1 on either side gives 1
        // without a log entry, which also keeps the division away from zero.
        result = fontSettings->fontSize < 1 || own < 1 ? 1.0f : static_cast<float>(own) / static_cast<float>(fontSettings->fontSize);
    }
    // Positions are divided by this value: a scale factor of 0 or NaN set by a script would
    // spread infinities through the mesh.
    if (std::isfinite(result) && result > 0.0f)
        return result;
    if (!badPixelsPerUnitLogged)
    {
        // The flag belongs to this graphic and is set before the log call, so even a call that
        // comes back here while logging adds no second message.
        badPixelsPerUnitLogged = true;
        Debug::LogError(mr::String::Format(mr::String::FromUtf8(TextGraphicText::kBadPixelsPerUnit), get_gameObject()->get_name()),
            mr::Ref<Object>(this));
    }
    return 1.0f;
}

// Used for drawing and for measuring alike, so the two differ only in the extents passed in and in
// the state at the time of the call.
TextGenerationSettings TextGraphic::BuildGenerationSettings(Vector2 extents)
{
    TextGenerationSettings s{};
    const TextFontSettings& f = *fontSettings.get();
    s.areaSize = extents;
    // The sizes are passed on only for a dynamic font. For others they keep the values from the
    // initialisation above, and the scaling is left to get_PixelsPerUnit.
    if (!IsNull(f.font) && f.font->get_dynamic())
    {
        s.pointSize = f.fontSize;
        s.bestFitMinSize = f.minSize;
        s.bestFitMaxSize = f.maxSize;
    }
    s.anchorMode = f.alignment;
    s.geometryAlign = f.alignToGlyphBounds;
    s.pixelScale = get_PixelsPerUnit();
    s.tintColor = get_color();
    s.font = f.font;
    s.pivotPoint = get_rectTransform()->get_pivot();
    s.markupEnabled = f.richText;
    s.lineGap = f.lineSpacing;
    s.styleFlags = f.fontStyle;
    s.bestFit = f.bestFit;
    s.computeBounds = false;
    s.horizontalMode = f.horizontalOverflow;
    s.verticalMode = f.verticalOverflow;
    s.allowOutOfBounds = false;
    return s;
}

// x runs from 0 at the left to 1 at the right and y from 0 at the bottom to 1 at the top, so
// UpperCenter gives (0.5, 1). A value outside the nine anchors gives the same corner as LowerLeft.
Vector2 TextGraphic::AnchorToPivot(TextAnchor anchor)
{
    switch (anchor)
    {
    case TextAnchor::UpperLeft:
        return Vector2(0.0f, 1.0f);
    case TextAnchor::UpperCenter:
        return Vector2(0.5f, 1.0f);
    case TextAnchor::UpperRight:
        return Vector2(1.0f, 1.0f);
    case TextAnchor::MiddleLeft:
        return Vector2(0.0f, 0.5f);
    case TextAnchor::MiddleCenter:
        return Vector2(0.5f, 0.5f);
    case TextAnchor::MiddleRight:
        return Vector2(1.0f, 0.5f);
    case TextAnchor::LowerLeft:
        return Vector2(0.0f, 0.0f);
    case TextAnchor::LowerCenter:
        return Vector2(0.5f, 0.0f);
    case TextAnchor::LowerRight:
        return Vector2(1.0f, 0.0f);
    default:
        return Vector2(0.0f, 0.0f);
    }
}

void TextGraphic::ApplyBuiltinFont()
{
    // Goes through set_Font so that the tracking and the dirty marks follow the change; if the
    // font is already in use, nothing happens.
    set_Font(Resources::GetBuiltinResource<Font>(mr::String::FromUtf8(TextGraphicText::kBuiltinFontName)));
}

void TextGraphic::OnFontAtlasRebuilt()
{
    // A rebuild raised while this graphic populates would otherwise invalidate the generator in
    // the middle of its work. The destroyed test has to come before get_DrawGenerator, which would
    // create a new generator for a graphic that is gone.
    if (IsDestroyed() || suppressAtlasCallback)
        return;
    // Done for inactive graphics too, since the cached layout refers to glyph positions in the old
    // atlas.
    get_DrawGenerator()->Invalidate();
    if (!IsActive())
        return;
    // While a rebuild pass is running the new geometry is applied on the spot; outside one the
    // graphic is only marked and waits for the next pass.
    if (CanvasRebuildQueue::IsRebuildingGraphics() || CanvasRebuildQueue::IsRebuildingLayout())
        ApplyGeometry();
    else
        MarkAllDirty();
}

void TextGraphic::OnEnable()
{
    Base::OnEnable();
    // A graphic taken out of the tracker by OnDisable is not told about atlas rebuilds, so the
    // layout it kept may be out of date by now.
    get_DrawGenerator()->Invalidate();
    FontRebuildTracker::AddGraphic(mr::Ref<TextGraphic>(this));
}

void TextGraphic::OnDisable()
{
    FontRebuildTracker::RemoveGraphic(mr::Ref<TextGraphic>(this));
    Base::OnDisable();
}

void TextGraphic::OnDestroy()
{
    // The fields are tested directly, because the getters would create a generator only to have it
    // disposed of.
    if (drawGenerator.ObjectStart() != nullptr)
        drawGenerator->Dispose();
    if (layoutGenerator.ObjectStart() != nullptr)
        layoutGenerator->Dispose();
    // Cleared after disposal so that a late call to a getter builds a fresh generator instead of
    // returning a disposed one.
    drawGenerator = nullptr;
    layoutGenerator = nullptr;
    Base::OnDestroy();
}

void TextGraphic::ApplyGeometry()
{
    // Without a font the renderer keeps the mesh it has.
    if (!IsNull(fontSettings->font))
        Base::ApplyGeometry();
}

// Generates the glyph quads, converts them from generator pixels to canvas units, and moves them
// all by one common offset so that the first vertex lands on a whole pixel.
void TextGraphic::OnPopulateMesh(mr::Ref<VertexHelper> builder)
{
    // Returns before the builder is cleared, so without a font its contents stay as they were.
    if (IsNull(fontSettings->font))
        return;
    // While the flag is set, OnFontAtlasRebuilt returns at once for this graphic; other graphics
    // of the same font are still told.
    struct SuppressGuard
    {
        bool& flag;
        explicit SuppressGuard(bool& f) : flag(f) { flag = true; }
        // Cleared on every path: a throwing populate must not leave the graphic deaf to rebuilds.
        ~SuppressGuard() { flag = false; }
    } guard(suppressAtlasCallback);

    const Rect r = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = BuildGenerationSettings(Vector2(r.m_Width, r.m_Height));
    mr::Ref<TextGenerator> generator = get_DrawGenerator();
    // The drawn string comes from the virtual get_Text, while the preferred sizes read the text
    // field, so an override of get_Text changes what is drawn but not what is measured.
    generator->PopulateWithErrors(get_Text(), settings, mr::Ref<Object>(get_gameObject()));
    ListRef<UIVertex> vertices = generator->get_Vertices();
    const int32_t count = vertices.ObjectStart() != nullptr ? vertices->get_Count() : 0;
    // Cleared before the count is checked, so a list that is too short gives an empty mesh and not
    // the previous text.
    builder->Clear();
    // A failed populate can leave a list shorter than the closing quad: nothing to draw.
    if (count < 4)
        return;
    // get_PixelsPerUnit returns only positive finite numbers, so this never divides by zero. With
    // 2 pixels per unit, a vertex at 100 lands at 50.
    const float unitsPerPixel = 1.0f / get_PixelsPerUnit();
    const Vector3 first = vertices->get_Item(0).position;
    Vector2 roundingOffset(first.x * unitsPerPixel, first.y * unitsPerPixel);
    const Vector2 snapped = SnapPointToPixel(roundingOffset);
    // From here on the variable holds the distance to the snapped point, not the point itself: if
    // 10.3 snaps to 10, the offset is -0.3. Adding the same offset to every vertex keeps the glyph
    // spacing intact.
    roundingOffset = Vector2(snapped.x - roundingOffset.x, snapped.y - roundingOffset.y);
    const bool shift = roundingOffset.x != 0.0f || roundingOffset.y != 0.0f;
    // The last four vertices close the generator's list and are never drawn; a trailing part
    // quad is dropped as well. Each record goes in as AddQuad would put it (its uv2 and uv3 are
    // not carried), written into the builder's channels in one pass.
    const int32_t quadCount = (count - 4) / 4;
    if (quadCount == 0)
        return;
    // Reads the list's storage directly, without a bounds check per item. The loop stays inside it
    // because quadCount * 4 is at most count - 4, and the list must not change while this pointer
    // is in use.
    const UIVertex* source = vertices->_items.Data();
    VertexHelper::AppendedVertices out = builder->AppendVertices(quadCount * 4);
    int32_t* index = builder->AppendIndices(quadCount * 6);
    for (int32_t i = 0; i < quadCount * 4; ++i)
    {
        const UIVertex& v = source[i];
        Vector3 position(v.position.x * unitsPerPixel, v.position.y * unitsPerPixel, v.position.z * unitsPerPixel);
        if (shift)
        {
            position.x += roundingOffset.x;
            position.y += roundingOffset.y;
        }
        out.positions[i] = position;
        out.colors[i] = v.color;
        out.uv0s[i] = v.uv0;
        out.uv1s[i] = v.uv1;
        out.uv2s[i] = Vector2();
        out.uv3s[i] = Vector2();
        out.normals[i] = v.normal;
        out.tangents[i] = v.tangent;
    }
    for (int32_t q = 0; q < quadCount; ++q)
    {
        // Indices count from the first appended vertex, not from zero. With out.start at 0, the
        // second quad gets 4, 5, 6 and 6, 7, 4: two triangles that share the diagonal from its
        // first to its third corner.
        const int32_t start = out.start + q * 4;
        int32_t* at = index + q * 6;
        at[0] = start;
        at[1] = start + 1;
        at[2] = start + 2;
        at[3] = start + 2;
        at[4] = start + 3;
        at[5] = start;
    }
}

// Measures with the layout generator, so the layout cached for drawing is left alone. The result
// is in generator pixels and the division brings it to canvas units: 200 pixels at 2 per unit give
// 100.
float TextGraphic::PreferredWidth()
{
    return get_LayoutGenerator()->GetPreferredWidth(text, BuildGenerationSettings(Vector2(0.0f, 0.0f))) / get_PixelsPerUnit();
}

float TextGraphic::PreferredHeight()
{
    // Wrapped text grows taller as the rect gets narrower, so the height is measured at the rect's
    // current width. The width has to be settled before this is asked, or the answer belongs to
    // the old one.
    const float width = PixelSnappedRect().m_Width;
    return get_LayoutGenerator()->GetPreferredHeight(text, BuildGenerationSettings(Vector2(width, 0.0f))) / get_PixelsPerUnit();
}

void FontRebuildTracker::cctor()
{
    // The other methods use the table without a null test, so it has to exist before any of them
    // runs.
    S().graphicsByFont = mr::New<FontTable>();
}

// Adding a graphic twice under one font has no effect, as the set holds each member once. A
// graphic without a live font is not tracked until it is added again with one.
void FontRebuildTracker::AddGraphic(mr::Ref<TextGraphic> graphic)
{
    mr::Ref<Font> font = graphic->fontSettings->font;
    if (IsNull(font))
        return;
    Statics& s = S();
    mr::Ref<GraphicSet> set;
    if (!s.graphicsByFont->TryGetValue(font, set))
    {
        // Only the step from no font to the first one subscribes, so one handler serves all fonts
        // and a rebuild is not handled once per tracked font.
        if (s.graphicsByFont->get_Count() == 0)
        {
            if (s.subscribeHandler.ObjectStart() == nullptr)
                s.subscribeHandler = mr::New<Font::TextureRebuilt>(mr::Bind<&FontRebuildTracker::HandleAtlasRebuilt>());
            Font::AddFontTextureRebuilt(s.subscribeHandler);
        }
        set = mr::New<GraphicSet>();
        s.graphicsByFont->Add(font, set);
    }
    set->Add(graphic);
}

// Searches under the font the settings hold at this moment, so a tracked graphic's font should be
// changed through TextGraphic::set_Font and not on the settings record. Removing a graphic that is
// not tracked changes nothing.
void FontRebuildTracker::RemoveGraphic(mr::Ref<TextGraphic> graphic)
{
    // A plain reference test: a font destroyed while tracked still gives up its entry (and the
    // subscription), rather than keeping it for the program's life.
    mr::Ref<Font> font = graphic->fontSettings->font;
    if (font.ObjectStart() == nullptr)
        return;
    Statics& s = S();
    mr::Ref<GraphicSet> set;
    if (!s.graphicsByFont->TryGetValue(font, set))
        return;
    set->Remove(graphic);
    if (set->get_Count() > 0)
        return;
    // An emptied set leaves the table at once, so each entry has at least one graphic and a count
    // of zero means that nothing is tracked. With one graphic on one font, removing it drops the
    // set, then the entry, then the subscription.
    s.graphicsByFont->Remove(font);
    if (s.graphicsByFont->get_Count() == 0)
    {
        if (s.unsubscribeHandler.ObjectStart() == nullptr)
            s.unsubscribeHandler = mr::New<Font::TextureRebuilt>(mr::Bind<&FontRebuildTracker::HandleAtlasRebuilt>());
        // This is a different object from the handler that was subscribed, so the removal depends
        // on delegates being matched by the function they are bound to and not by identity.
        Font::RemoveFontTextureRebuilt(s.unsubscribeHandler);
    }
}

void FontRebuildTracker::HandleAtlasRebuilt(mr::Ref<Font> font)
{
    mr::Ref<GraphicSet> set;
    // The null test comes first because a dictionary lookup does not accept a null key. A font
    // that no graphic uses ends here as well.
    if (font.ObjectStart() == nullptr || !S().graphicsByFont->TryGetValue(font, set))
        return;
    using Snapshot = ListPool<mr::Ref<TextGraphic>>;
    // The list is borrowed from a pool, so it has to be released on both ways out of this method.
    mr::Ref<Snapshot::ListType> members = Snapshot::Get();
    int32_t cursor = 0;
    mr::Ref<TextGraphic> member;
    while (GraphicSet::StepEnumeration(set.get(), cursor, member))
        members->Add(member);
    try
    {
        for (int32_t i = 0; i < members->get_Count(); ++i)
            members->get_Item(i)->OnFontAtlasRebuilt();
    }
    catch (...)
    {
        // If a callback throws, the remaining graphics are not called; the list goes back to the
        // pool before the exception travels on.
        Snapshot::Release(members);
        throw;
    }
    Snapshot::Release(members);
}
} // namespace OndrelEngine::UI

// Each setting carries SerializeField, and a new one needs the same to be saved with the rest. The
// callback interface is what lets OnAfterDeserialize bring loaded sizes into range.
MR_DESCRIBE(OndrelEngine::UI::TextFontSettings, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextFontSettings").Serializable();
    c.Implements<OndrelEngine::ISerializationCallbackReceiver>();
    MR_FIELD(c, font, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, fontSize, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, fontStyle, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, bestFit, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, minSize, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, maxSize, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, alignment, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, alignToGlyphBounds, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, richText, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, horizontalOverflow, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, verticalOverflow, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, lineSpacing, mr::Private).Attr<SerializeField>();
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, CreateDefault, mr::Public);
    MR_PROPERTY(c, font);
    MR_PROPERTY(c, fontSize);
    MR_PROPERTY(c, fontStyle);
    MR_PROPERTY(c, bestFit);
    MR_PROPERTY(c, minSize);
    MR_PROPERTY(c, maxSize);
    MR_PROPERTY(c, alignment);
    MR_PROPERTY(c, alignToGlyphBounds);
    MR_PROPERTY(c, richText);
    MR_PROPERTY(c, horizontalOverflow);
    MR_PROPERTY(c, verticalOverflow);
    MR_PROPERTY(c, lineSpacing);
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
}

// Only the settings record and the text are marked for serialisation. The generators are working
// state that the getters create again on demand, so they carry no attribute.
MR_DESCRIBE(OndrelEngine::UI::TextGraphic, c)
{
    using OndrelEngine::SerializeField;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TextGraphic");
    c.Implements<OndrelEngine::UI::ClipTarget>();
    c.Implements<OndrelEngine::UI::MaskTarget>();
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    c.Implements<OndrelEngine::UI::LayoutElementSource>();
    MR_FIELD(c, fontSettings, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, text, mr::Protected).Attr<SerializeField>();
    MR_FIELD(c, drawGenerator, mr::Protected);
    MR_FIELD(c, layoutGenerator, mr::Protected);
    MR_FIELD(c, suppressAtlasCallback, mr::Private);
    MR_FIELD(c, quadScratch, mr::Private);
    MR_FIELD(c, badPixelsPerUnitLogged, mr::Private);
    MR_CTOR(c, ctor);
    // Virtual accessors such as this pair are described as methods marked Virtual, the plain ones
    // below as properties; a new accessor should follow the same split.
    MR_METHOD(c, get_Text, mr::Public).Virtual();
    MR_METHOD(c, set_Text, mr::Public).Virtual();
    MR_PROPERTY_GET(c, DrawGenerator);
    MR_PROPERTY_GET(c, LayoutGenerator);
    MR_PROPERTY_GET(c, fontSettings);
    MR_METHOD(c, get_mainTexture, mr::Public).Virtual();
    MR_PROPERTY(c, Font);
    MR_PROPERTY(c, RichText);
    MR_PROPERTY(c, BestFit);
    MR_PROPERTY(c, MinFontSize);
    MR_PROPERTY(c, MaxFontSize);
    MR_PROPERTY(c, Alignment);
    MR_PROPERTY(c, AlignToGlyphBounds);
    MR_PROPERTY(c, FontSize);
    MR_PROPERTY(c, HorizontalOverflow);
    MR_PROPERTY(c, VerticalOverflow);
    MR_PROPERTY(c, LineSpacing);
    MR_PROPERTY(c, FontStyle);
    MR_PROPERTY_GET(c, PixelsPerUnit);
    MR_METHOD(c, BuildGenerationSettings, mr::Public);
    MR_STATIC_METHOD(c, AnchorToPivot, mr::Public);
    MR_METHOD(c, ApplyBuiltinFont, mr::Public);
    MR_METHOD(c, OnFontAtlasRebuilt, mr::Public);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, ApplyGeometry, mr::Protected).Virtual();
    MR_METHOD(c, OnPopulateMesh, mr::Protected).Virtual();
    MR_METHOD(c, ComputeHorizontalSizes, mr::Public).Virtual();
    MR_METHOD(c, ComputeVerticalSizes, mr::Public).Virtual();
    MR_METHOD(c, MinimumWidth, mr::Public).Virtual();
    MR_METHOD(c, PreferredWidth, mr::Public).Virtual();
    MR_METHOD(c, StretchWidth, mr::Public).Virtual();
    MR_METHOD(c, MinimumHeight, mr::Public).Virtual();
    MR_METHOD(c, PreferredHeight, mr::Public).Virtual();
    MR_METHOD(c, StretchHeight, mr::Public).Virtual();
    MR_METHOD(c, SourcePriority, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::FontRebuildTracker, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "FontRebuildTracker");
    // Or-ed in, so the type attributes that are already set are kept.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, graphicsByFont, mr::Private);
    MR_STATIC_FIELD(c, subscribeHandler, mr::Private);
    MR_STATIC_FIELD(c, unsubscribeHandler, mr::Private);
    MR_STATIC_METHOD(c, AddGraphic, mr::Public);
    MR_STATIC_METHOD(c, RemoveGraphic, mr::Public);
    MR_STATIC_METHOD(c, HandleAtlasRebuilt, mr::Public);
}
