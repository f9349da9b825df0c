// The font asset, TextRendering::Font, and its glyph record FontImpl. A static font is a prebuilt
// texture with a table of character rectangles; a dynamic font (m_ConvertCase -2) holds a font
// file and family names, rasterises glyphs on demand through FreeType (FontFaces) and packs them
// into one single-channel atlas texture that grows and is rebuilt when full. A rebuild drops every
// glyph, so it refreshes all generated text and is announced to scripts. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Text/CharacterInfo.h"
#include "Runtime/Text/RichText.h"

typedef struct FT_FaceRec_* FT_Face;
class Texture;
class Texture2D;

namespace TextRendering
{
class Font;

enum FontStyleBits : int32_t
{
    kStyleBold = 1,
    kStyleItalic = 2,
};

// The caller's flags when a static font ignored a requested override.
enum FontOverrideFlags : uint32_t
{
    kIgnoredSizeOverride = 1,
    kIgnoredStyleOverride = 2,
};

constexpr int32_t kMaxFontSize = 500;
constexpr int32_t kDynamicFontConvertCase = -2;

// The kerning values by (left, right) code, kept sorted for binary search. Stored as a "map";
// a file from another writer may hold the pairs unsorted or twice (the first one counts).
class KerningTable
{
public:
    using key_type = std::pair<uint16_t, uint16_t>;
    using mapped_type = float;
    using value_type = std::pair<key_type, float>;

    const value_type* begin() const { return m_Entries.begin(); }
    const value_type* end() const { return m_Entries.end(); }
    value_type* begin() { return m_Entries.begin(); }
    value_type* end() { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }
    /// What the readers fill: each call appends a pair (Normalise sorts and drops repeats).
    float& operator[](const key_type& key);
    /// Sorts by (left, right), keeping the first of each repeated pair.
    void Normalise();
    /// The value of an exact pair, or null.
    const float* Find(uint16_t left, uint16_t right) const;

private:
    dynamic_array<value_type> m_Entries{kMemFont};
};

} // namespace TextRendering

template <>
struct SerializeTraits<TextRendering::KerningTable>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = true;
    static constexpr size_t kMinimalByteSize = 4;
    static const char* GetTypeString() { return CommonString::k_map; }
    template <class TransferFunction>
    static void Transfer(TextRendering::KerningTable& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

namespace TextRendering
{
struct FaceKey
{
    core::string name;
    int32_t style = 0;
    bool operator<(const FaceKey& other) const
    {
        const int c = name.compare(other.name);
        return c != 0 ? c < 0 : style < other.style;
    }
};

// Open FreeType faces of one font by (family, style); a null face marks a key not found.
using FaceCache = std::map<FaceKey, FT_Face>;

// One rendered glyph: rows of width bytes (row r at rows[r * pitch]), its quad and advance.
struct RenderedGlyph
{
    const uint8_t* pixels = nullptr; // null for an empty glyph
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;               // bytes from one row to the next (may be negative)
    Rectf vert = {0.0f, 0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
};

struct AtlasRect
{
    int32_t x, y, width, height;
};

class FontImpl
{
public:
    FontImpl(Font& owner, MemLabelId label);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    void Reset();

    Font& GetOwner() const { return *m_Owner; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }

    // ---- lookups (sizes 0 mean the font's size; clamped to 500; static fonts ignore overrides) ----
    int32_t CodeToIndex(uint32_t code) const;
    /// False (all zero, not flipped) when absent; ignored overrides are OR-ed into flags.
    bool GetCharacterInfo(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags, Rectf& vert, Rectf& uv,
        bool& flipped) const;
    bool HasCharacter(uint32_t code, int32_t size, int32_t style);
    /// Found entries are stamped with the current frame.
    bool TouchCharacter(uint32_t code, int32_t size, int32_t style, float scale);
    float GetAdvance(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags = nullptr) const;
    /// Makes every glyph of the text present; format changes (may be null) give sizes and styles.
    bool EnsureCharacters(const uint16_t* text, int32_t count, int32_t size, int32_t style, const RichText::FormatChanges* changes,
        float scale);
    int32_t GetCharacterIndexAtOffset(const uint16_t* text, int32_t count, int32_t size, int32_t style, float offset);

    // ---- the atlas ----
    /// Empties the atlas and re-creates its texture at the current size (a static font: true).
    bool RebuildAtlas();
    void GrowAtlas(int32_t glyphSize);
    bool PlaceGlyphInAtlas(uint32_t code, int32_t size, int32_t style, float scale);
    int32_t GetAtlasWidth() const { return static_cast<int32_t>(m_AtlasWidth); }
    int32_t GetAtlasHeight() const { return static_cast<int32_t>(m_AtlasHeight); }
    int32_t GetBlockExtent() const { return m_BlockExtent; }
    int32_t GetBlockIndex() const { return m_BlockIndex; }
    const dynamic_array<AtlasRect>& GetOccupiedRects() const { return m_Occupied; }
    /// The Texture2D the atlas is drawn into (null for none).
    Texture2D* GetAtlasTexture() const;

    /// After reading: the table rebuilt from the stored rectangles (index -1: position; size 0:
    /// the font's), the kerning pairs sorted.
    void RebuildCharacterLookup();
    const dynamic_array<CharacterInfo>& GetCharacterLookup() const { return m_Lookup; }
    const CharacterInfo* FindCharacter(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags) const;
    /// The normalised key of a request (static fonts: their size and style 0).
    CharacterInfo MakeKey(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags) const;

    // ---- stored and derived fields ----
    KerningTable m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_Lookup;
    Font* m_Owner;
    dynamic_array<char> m_FontData;
    dynamic_array<core::string> m_FontNames;
    dynamic_array<NamedPPtr<"Font">> m_FallbackFonts;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    int32_t m_RebuildDepth = 0;
    FaceCache m_FaceCache;

private:
    void ResetPacker();
    // Writes a glyph's tight rows into the atlas at (x, y): a device upload or the CPU copy.
    void WriteGlyphPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y);
    bool UsesCPUCopy() const;
    bool Fits(const AtlasRect& r) const;

    dynamic_array<AtlasRect> m_Occupied;
    dynamic_array<std::pair<int32_t, int32_t>> m_Corners; // ordered by x + y, then x
    size_t m_Cursor = 0;
    uint32_t m_AtlasWidth = 256;
    uint32_t m_AtlasHeight = 256;
    int32_t m_BlockIndex = 0;
    int32_t m_BlockExtent = 1;
    bool m_PendingApply = false;
    bool m_AtlasBuilt = false;
    dynamic_array<uint8_t> m_RotatedGlyph{kMemFont}; // a wide glyph turned upright
};

class Font : public NamedObject
{
public:
    typedef NamedObject Super;
    static constexpr int kClassVersion = 5;

    explicit Font(MemLabelId label);
    ~Font() override;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();
    /// Made from code: an instance id, reset, after-load with mode 0 (the managed constructor's way).
    static Font* CreateFromCode(MemLabelId label);

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(Font); }

    ONDREL_DECLARE_OBJECT_SERIALIZE(Font)

    FontImpl& GetImpl() const { return *m_Impl; }
    bool IsDynamic() const { return m_Impl->IsDynamic(); }
    /// m_Texture when it resolves, else the "_MainTex" texture of the default material, else 0.
    int32_t GetTexture() const;
    Texture* GetTextureObject() const;
    int32_t GetDefaultMaterial() const { return m_DefaultMaterial.instanceID; }
    void SetDefaultMaterial(int32_t instanceID) { m_DefaultMaterial.instanceID = instanceID; }
    void SetTexture(int32_t instanceID) { m_Texture.instanceID = instanceID; }

    /// Rebuilds every loaded font's atlas, then refreshes all generated text.
    static void RebuildAllFonts();
    /// Drops every cached generator and rebuilds every TextMesh.
    static void RefreshAllGeneratedText();
    /// Passes the font's managed object to "InvokeTextureRebuilt_Internal".
    void AnnounceRebuild();

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;

private:
    NamedPPtr<"Material"> m_DefaultMaterial;
    NamedPPtr<"Texture"> m_Texture;
    FontImpl* m_Impl = nullptr;
};

/// The built-in "Arial.ttf" font, looked up once and remembered (null when there is none).
Font* GetBuiltinFont();
/// Forgets the remembered built-in font (tests that replace it).
void ForgetBuiltinFont();
/// The frame count glyphs and generators are stamped with (the time manager's; 0 without one).
int32_t GetCurrentFrameForFonts();
/// Replaces the frame count's source (null: the time manager); returns the previous one.
using FontFrameQuery = int32_t (*)();
FontFrameQuery SetFontFrameQuery(FontFrameQuery query);

// Seams of the engine parts the font reaches through: the managed announcement (tests count
// it) and the refresh of text meshes (installed by the TextMesh class).
using FontRebuildAnnouncer = void (*)(Font& font);
FontRebuildAnnouncer SetFontRebuildAnnouncer(FontRebuildAnnouncer announcer);
using TextMeshRefresher = void (*)();
void SetTextMeshRefresher(TextMeshRefresher refresher);
} // namespace TextRendering
