// OndrelEngine.TextGenerator: lays a text out with a font through the engine's generator and keeps
// the last result: it populates again only when the text or the settings change, and copies
// vertices, characters and lines out of the engine only when they are first read after a
// population. OndrelEngine.TextGenerationSettings is the 96-byte settings record the engine reads;
// UICharInfo and UILineInfo are the per-character and per-line result records. Main thread.
#pragma once

#include <cstddef>

#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/OwnedNativeWrapper.h"
#include "Managed/OndrelEngine/TextRenderingModule/Font.h"
#include "Managed/OndrelEngine/TextRenderingModule/UIVertex.h"

namespace OndrelEngine
{
// A character's cursor position and width.
struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "the engine's character record");

// A line's first character, height, top and leading.
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16, "the engine's line record");

struct TextGenerationSettings
{
    using Self = TextGenerationSettings;
    mr::Ref<Font> font;
    Color tintColor;
    int32_t pointSize; // 0: the font's own size
    float lineGap;     // line spacing factor
    bool markupEnabled;
    float pixelScale;
    FontStyle styleFlags;
    TextAnchor anchorMode;
    bool geometryAlign;
    bool bestFit;
    int32_t bestFitMinSize;
    int32_t bestFitMaxSize;
    bool computeBounds;
    int32_t verticalMode;   // 1: the text may overflow vertically
    int32_t horizontalMode; // 1: the text may overflow horizontally
    Vector2 areaSize;
    Vector2 pivotPoint;
    bool allowOutOfBounds; // passed on, but left out of SameSettings

    // Colour, vectors and scales compare approximately, the font by engine-object equality.
    bool SameSettings(TextGenerationSettings other) const;
    static bool CompareColors(Color left, Color right);
    static bool CompareVector2(Vector2 left, Vector2 right);
};
static_assert(sizeof(TextGenerationSettings) == 96, "the engine's settings record");
static_assert(offsetof(TextGenerationSettings, tintColor) == 8 && offsetof(TextGenerationSettings, pointSize) == 24 &&
                  offsetof(TextGenerationSettings, lineGap) == 28 && offsetof(TextGenerationSettings, markupEnabled) == 32 &&
                  offsetof(TextGenerationSettings, pixelScale) == 36 && offsetof(TextGenerationSettings, styleFlags) == 40 &&
                  offsetof(TextGenerationSettings, anchorMode) == 44 && offsetof(TextGenerationSettings, geometryAlign) == 48 &&
                  offsetof(TextGenerationSettings, bestFit) == 49 && offsetof(TextGenerationSettings, bestFitMinSize) == 52 &&
                  offsetof(TextGenerationSettings, bestFitMaxSize) == 56 && offsetof(TextGenerationSettings, computeBounds) == 60 &&
                  offsetof(TextGenerationSettings, verticalMode) == 64 && offsetof(TextGenerationSettings, horizontalMode) == 68 &&
                  offsetof(TextGenerationSettings, areaSize) == 72 && offsetof(TextGenerationSettings, pivotPoint) == 80 &&
                  offsetof(TextGenerationSettings, allowOutOfBounds) == 88,
    "the engine's settings record");

class TextGenerator : public OwnedNativeBase, public System::IDisposable
{
    MR_CLASS(TextGenerator, mr::Object)
public:
    // Population error flags: 1 and 2 come from the engine (a size or a style a non-dynamic font
    // cannot give), 4 from here (no font).
    static constexpr int32_t kErrorSizeOverride = 1;
    static constexpr int32_t kErrorStyleOverride = 2;
    static constexpr int32_t kErrorNoFont = 4;
    static constexpr int32_t kDefaultCapacity = 50;

    mr::String m_CachedString;
    TextGenerationSettings m_LastSettings; // as given, before validation
    bool m_Generated;
    int32_t m_LastErrors;
    ListRef<UIVertex> m_VertexList;
    ListRef<UICharInfo> m_CharList;
    ListRef<UILineInfo> m_LineList;
    bool m_VertsFresh;
    bool m_CharsFresh;
    bool m_LinesFresh;

    void ctor() { ctor(kDefaultCapacity); }
    // Room for initialCapacity characters: (n + 1) x 4 vertices, n + 1 characters, 20 lines.
    void ctor(int32_t initialCapacity);
    // Frees the engine generator once; its queries raise NullReferenceException after that.
    void Dispose() override;
    void Finalize() override;

    // The next population runs whatever its text and settings.
    void Invalidate() { m_Generated = false; }
    bool Populate(mr::String text, TextGenerationSettings settings) { return PopulateWithError(text, settings) == 0; }
    // Logs the engine's errors against the context object; no font logs nothing.
    bool PopulateWithErrors(mr::String text, TextGenerationSettings settings, mr::Ref<OndrelEngine::Object> context);
    // The error flags; the cached ones when neither the text nor the settings changed.
    int32_t PopulateWithError(mr::String text, TextGenerationSettings settings);
    int32_t PopulateAlways(mr::String text, TextGenerationSettings settings);
    // A non-dynamic font takes no size, style or best fit: they are cleared, with a warning each.
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
    float GetPreferredWidth(mr::String text, TextGenerationSettings settings);
    float GetPreferredHeight(mr::String text, TextGenerationSettings settings);

    // The last population's results, filled from the engine on the first read after it.
    ListRef<UIVertex> get_Vertices();
    ListRef<UICharInfo> get_Characters();
    ListRef<UILineInfo> get_Lines();
    int32_t get_LastCharacterIndex() { return get_characterCount() - 1; }
    // The caller's lists filled from the engine (a null list raises ArgumentException).
    void FillVertices(ListRef<UIVertex> vertices) { GetVerticesInternal(vertices); }
    void FillCharacters(ListRef<UICharInfo> characters) { GetCharactersInternal(characters); }
    void FillLines(ListRef<UILineInfo> lines) { GetLinesInternal(lines); }

    Rect get_rectExtents();
    int32_t get_characterCount();
    int32_t get_lineCount();

    void Init();
    void Dispose_cpp();
    bool Populate_Internal(mr::String text, mr::Ref<Font> font, Color color, int32_t fontSize, float scaleFactor, float lineSpacing,
        FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
        int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds, TextAnchor anchor, float extentsX, float extentsY,
        float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t& error);
    static bool INTERNAL_CALL_Populate_Internal_cpp(mr::Ref<TextGenerator> self, mr::String text, mr::Ref<Font> font, Color& color,
        int32_t fontSize, float scaleFactor, float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit,
        int32_t resizeTextMinSize, int32_t resizeTextMaxSize, int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
        TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry,
        uint32_t& error);
    void INTERNAL_get_rectExtents(Rect& value);
    void GetVerticesInternal(mr::Ref<mr::Object> vertices);
    void GetCharactersInternal(mr::Ref<mr::Object> characters);
    void GetLinesInternal(mr::Ref<mr::Object> lines);
};
} // namespace OndrelEngine
