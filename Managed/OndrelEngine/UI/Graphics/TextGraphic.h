// OndrelEngine.UI.TextGraphic: the UI component that draws a string, a maskable graphic whose mesh
// comes from the engine's text generator: the glyph quads, scaled from generator pixels into
// canvas units and shifted onto whole pixels of a pixel-perfect canvas. It answers layout queries
// with the generator's measurements. TextFontSettings is its serialisable record of font
// settings; FontRebuildTracker maps each font to the enabled text graphics that use it, so that a
// rebuilt glyph atlas redraws them. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/ISerializationCallbackReceiver.h"
#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutQuery.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/HashSet.h"

namespace OndrelEngine::UI
{
namespace TextGraphicText
{
// The engine's built-in font resource, looked up by name.
inline constexpr const char* kBuiltinFontName = "Arial.ttf";
inline constexpr const char* kBadPixelsPerUnit = "Text pixels per unit of {0} are not a positive number; 1 is used";
} // namespace TextGraphicText

// All font-related settings of one text graphic; the setters store without a check, loading
// clamps the sizes.
class TextFontSettings : public mr::Object, public ISerializationCallbackReceiver
{
    MR_CLASS(TextFontSettings, mr::Object)
public:
    mr::Ref<Font> font;
    int32_t fontSize;
    FontStyle fontStyle;
    bool bestFit;
    int32_t minSize;
    int32_t maxSize;
    TextAnchor alignment;
    bool alignToGlyphBounds;
    bool richText;
    int32_t horizontalOverflow; // 0 wraps at the rect's width, 1 runs past it
    int32_t verticalOverflow;   // 0 cuts lines below the rect, 1 runs past it
    float lineSpacing;

    void ctor() { Base::ctor(); }
    static mr::Ref<TextFontSettings> CreateDefault();

    mr::Ref<Font> get_font() { return font; }
    void set_font(mr::Ref<Font> value) { font = value; }
    int32_t get_fontSize() { return fontSize; }
    void set_fontSize(int32_t value) { fontSize = value; }
    FontStyle get_fontStyle() { return fontStyle; }
    void set_fontStyle(FontStyle value) { fontStyle = value; }
    bool get_bestFit() { return bestFit; }
    void set_bestFit(bool value) { bestFit = value; }
    int32_t get_minSize() { return minSize; }
    void set_minSize(int32_t value) { minSize = value; }
    int32_t get_maxSize() { return maxSize; }
    void set_maxSize(int32_t value) { maxSize = value; }
    TextAnchor get_alignment() { return alignment; }
    void set_alignment(TextAnchor value) { alignment = value; }
    bool get_alignToGlyphBounds() { return alignToGlyphBounds; }
    void set_alignToGlyphBounds(bool value) { alignToGlyphBounds = value; }
    bool get_richText() { return richText; }
    void set_richText(bool value) { richText = value; }
    int32_t get_horizontalOverflow() { return horizontalOverflow; }
    void set_horizontalOverflow(int32_t value) { horizontalOverflow = value; }
    int32_t get_verticalOverflow() { return verticalOverflow; }
    void set_verticalOverflow(int32_t value) { verticalOverflow = value; }
    float get_lineSpacing() { return lineSpacing; }
    void set_lineSpacing(float value) { lineSpacing = value; }

    void OnBeforeSerialize() override {}
    // fontSize to 0-300, then minSize to 0-fontSize and maxSize to fontSize-300.
    void OnAfterDeserialize() override;
};

class TextGraphic : public MaskableUiGraphic, public LayoutElementSource
{
    MR_CLASS(TextGraphic, MaskableUiGraphic)
public:
    mr::Ref<TextFontSettings> fontSettings; // never absent
    mr::String text;
    mr::Ref<TextGenerator> drawGenerator;
    mr::Ref<TextGenerator> layoutGenerator;
    bool suppressAtlasCallback; // true while this graphic populates its mesh
    mr::Array<UIVertex> quadScratch;
    bool badPixelsPerUnitLogged;

    void ctor();

    // Virtual operations, in slot order after those of MaskableUiGraphic.
    virtual mr::String get_Text() { return text; }
    // Absent and empty are one value; an emptied text marks only the geometry.
    virtual void set_Text(mr::String value);

    mr::Ref<TextGenerator> get_DrawGenerator();
    mr::Ref<TextGenerator> get_LayoutGenerator();
    mr::Ref<TextFontSettings> get_fontSettings() { return fontSettings; }
    mr::Ref<Texture> get_mainTexture() override;
    mr::Ref<Font> get_Font() { return fontSettings->font; }
    // Moves the graphic's tracking to the new font and redraws everything.
    void set_Font(mr::Ref<Font> value);

    bool get_RichText() { return fontSettings->richText; }
    void set_RichText(bool value);
    bool get_BestFit() { return fontSettings->bestFit; }
    void set_BestFit(bool value);
    int32_t get_MinFontSize() { return fontSettings->minSize; }
    void set_MinFontSize(int32_t value);
    int32_t get_MaxFontSize() { return fontSettings->maxSize; }
    void set_MaxFontSize(int32_t value);
    TextAnchor get_Alignment() { return fontSettings->alignment; }
    void set_Alignment(TextAnchor value);
    bool get_AlignToGlyphBounds() { return fontSettings->alignToGlyphBounds; }
    // Marks only the geometry: the glyph bounds do not change the measured size.
    void set_AlignToGlyphBounds(bool value);
    int32_t get_FontSize() { return fontSettings->fontSize; }
    void set_FontSize(int32_t value);
    int32_t get_HorizontalOverflow() { return fontSettings->horizontalOverflow; }
    void set_HorizontalOverflow(int32_t value);
    int32_t get_VerticalOverflow() { return fontSettings->verticalOverflow; }
    void set_VerticalOverflow(int32_t value);
    float get_LineSpacing() { return fontSettings->lineSpacing; }
    void set_LineSpacing(float value);
    FontStyle get_FontStyle() { return fontSettings->fontStyle; }
    void set_FontStyle(FontStyle value);

    // Generator pixels per canvas unit; 1 (logged once) where the result is not a positive
    // finite number.
    float get_PixelsPerUnit();
    TextGenerationSettings BuildGenerationSettings(Vector2 extents);
    static Vector2 AnchorToPivot(TextAnchor anchor);
    void ApplyBuiltinFont();
    // Called by the tracker after the font's glyph atlas was rebuilt.
    void OnFontAtlasRebuilt();

    void OnEnable() override;
    void OnDisable() override;
    // Frees the native layouts of the two generators at once rather than when they are collected,
    // which a process that ends never waits for.
    void OnDestroy() override;
    void ApplyGeometry() override;
    void OnPopulateMesh(mr::Ref<VertexHelper> builder) override;

    void ComputeHorizontalSizes() override {}
    void ComputeVerticalSizes() override {}
    float MinimumWidth() override { return 0.0f; }
    float PreferredWidth() override;
    float StretchWidth() override { return -1.0f; }
    float MinimumHeight() override { return 0.0f; }
    float PreferredHeight() override;
    float StretchHeight() override { return -1.0f; }
    int32_t SourcePriority() override { return 0; }
    // The game's utilities read the measured sizes by these names.
    float get_PreferredWidth() { return PreferredWidth(); }
    float get_PreferredHeight() { return PreferredHeight(); }

private:
    template <class T>
    void SetSetting(T& field, T value, bool layoutToo);
};

// Which enabled text graphics use each font; subscribed to the font class's atlas-rebuilt event
// exactly while it tracks a font.
class FontRebuildTracker : public mr::Object
{
    MR_CLASS(FontRebuildTracker, mr::Object)
public:
    using GraphicSet = System::Collections::Generic::HashSet<mr::Ref<TextGraphic>>;
    using FontTable = System::Collections::Generic::Dictionary<mr::Ref<Font>, mr::Ref<GraphicSet>>;

    struct Statics
    {
        mr::Ref<FontTable> graphicsByFont;
        mr::Ref<Font::TextureRebuilt> subscribeHandler;
        mr::Ref<Font::TextureRebuilt> unsubscribeHandler;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    static void AddGraphic(mr::Ref<TextGraphic> graphic);
    static void RemoveGraphic(mr::Ref<TextGraphic> graphic);
    // Every graphic of the font, from a snapshot: a graphic that a callback disables is still
    // called once and the set is never changed under the walk.
    static void HandleAtlasRebuilt(mr::Ref<Font> font);
};
} // namespace OndrelEngine::UI
