/*
 * Holds a font's glyph table and kerning, answers glyph lookups, and loads and saves the font.
 * Transfer reads the stored fields, converting older layouts; AfterLoad then replaces non-finite
 * numbers, rescales grid fonts and builds m_Lookup, the sorted table that the lookups search.
 * Dynamic fonts also load their faces and rebuild their atlas there. Font is the engine object and
 * owns a FontImpl, which points back to it for the font size. At the end are the cached built-in
 * font and the replaceable hooks for announcing, frame count and text refresh.
 */
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Utilities/Format.h"

namespace TextRendering
{
namespace
{
const bool kFontAttached = AttachClassImplementation(ClassType::Font,
    ClassImplementation{&Font::Produce, static_cast<int32_t>(sizeof(Font)), &Font::InitializeClass, nullptr, &Font::CleanupClass});

constexpr int32_t kMaxGridGlyphs = 65536;

void AnnounceThroughManagedModule(Font& font);

int32_t g_BuiltinFontID = 0;
[[maybe_unused]] const bool g_BuiltinFontIDForgotten = RegisterRunTimeIDCache(&g_BuiltinFontID);
// Separate from the ID because 0 is also the answer for a font that was looked up and not found.
bool g_BuiltinFontLookedUp = false;
FontRebuildAnnouncer g_Announcer = &AnnounceThroughManagedModule;
TextMeshRefresher g_TextMeshRefresher = nullptr;
FontFrameQuery g_FrameQuery = nullptr;

// The managed announcement goes to the text module's assembly when this build has one.
void AnnounceThroughManagedModule(Font& font)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return;
    bool listed = false;
    for (const core::string& name : manager->GetAssemblyNames())
        listed = listed || name == "OndrelEngine.TextRenderingModule.dll";
    if (!listed)
        return;
    TextRenderingScriptingClasses* classes = GetTextRenderingScriptingClasses();
    if (classes == nullptr || classes->invokeFontTextureRebuilt == nullptr)
        return;
    ScriptingMethodCall call(classes->invokeFontTextureRebuilt);
    call.AddObject(Scripting::GetOrCreateWrapperForObject(&font));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// A stored float size as an int: truncated; NaN and values beyond the int range give 0.
int32_t StoredSizeToInt(float value)
{
    // Negated so that NaN, which fails both comparisons, also returns 0; casting such values would
    // be undefined. 13.9 gives 13.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}

// The grid of an old fixed-cell font: one entry per cell, advances from the per-character list.
template <class TransferFunction>
int32_t ReadGridFont(TransferFunction& transfer, FontImpl& impl, int32_t fontID)
{
    // The function returns the column count, or 0 when there is no usable grid; Transfer keeps it
    // as a negative pixel scale.
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    transfer.Align();
    if (!gridFont)
        return 0;
    int32_t countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    dynamic_array<std::pair<int32_t, float>> kerning(kMemTempAlloc);
    transfer.Transfer(kerning, "m_PerCharacterKerning");
    // The product is taken in 64 bits because 65536 x 65536 would not fit in 32 and could slip
    // past the limit.
    if (countX <= 0 || countY <= 0 || static_cast<int64_t>(countX) * countY > kMaxGridGlyphs)
    {
        ErrorStringObject(Format("Font grid of %d x %d characters is not supported; the font stays empty.", countX, countY), fontID);
        return 0;
    }
    const int32_t count = countX * countY;
    impl.m_CharacterRects.reserve(impl.m_CharacterRects.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        CharacterInfo info;
        info.index = i;
        // Rows count down from the top of the texture. In a 16 x 8 grid, cell 17 is column 1 of
        // row 1: top is 0.875 and uv is x 0.0625, y 0.75, width 0.0625, height 0.125.
        const float top = 1.0f - static_cast<float>(i / countX) / static_cast<float>(countY);
        info.uv = Rectf{static_cast<float>(i % countX) / static_cast<float>(countX), top - 1.0f / static_cast<float>(countY),
            1.0f / static_cast<float>(countX), 1.0f / static_cast<float>(countY)};
        // A one-unit cell for now; AfterLoad scales quad and advance to the texture.
        info.vert = Rectf{0.0f, 0.0f, 1.0f, -1.0f};
        info.advance = 1.0f;
        // The list is keyed by character code: with a start offset of 32, code 65 sets cell 33. A
        // repeated code leaves its last value.
        for (const std::pair<int32_t, float>& pair : kerning)
            if (pair.first - impl.m_AsciiStartOffset == i)
                info.advance = pair.second;
        impl.m_CharacterRects.push_back(info);
    }
    return countX;
}
} // namespace

// ---- KerningTable ----

float& KerningTable::operator[](const key_type& key)
{
    // Appends without looking for the key, so repeats can pile up and the order is lost until
    // Normalise runs. The reference lasts only until the next append.
    m_Entries.push_back(value_type(key, 0.0f));
    return m_Entries.back().second;
}

void KerningTable::Normalise()
{
    // The sort must be stable: unique keeps the first of equal keys, so the entry added first
    // wins. Pair (1, 2) added with 5 and then with 7 keeps 5.
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const value_type& a, const value_type& b) { return a.first < b.first; });
    value_type* last = std::unique(m_Entries.begin(), m_Entries.end(), [](const value_type& a, const value_type& b) { return a.first == b.first; });
    m_Entries.erase(last, m_Entries.end());
}

// Binary search, so it is right only after Normalise.
const float* KerningTable::Find(uint16_t left, uint16_t right) const
{
    const key_type key(left, right);
    const value_type* found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), key, [](const value_type& a, const key_type& k) { return a.first < k; });
    return found != m_Entries.end() && found->first == key ? &found->second : nullptr;
}

// ---- FontImpl: lookups ----

FontImpl::FontImpl(Font& owner, MemLabelId label)
    : m_CharacterRects(label), m_Lookup(label), m_Owner(&owner), m_FontData(label), m_FontNames(label), m_FallbackFonts(label),
      m_Occupied(label), m_Corners(label)
{
}

FontImpl::~FontImpl()
{
    // Closed while m_FontData still exists, because the faces read its bytes.
    FontFaces::CloseFaces(m_FaceCache);
}

void FontImpl::Reset()
{
    m_Tracking = 1.0f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

// Turns a character code into the table's index: optional case change, then the start offset. With
// mode 2 and offset 32, 'A' goes from 65 to 97 and back to 65.
int32_t FontImpl::CodeToIndex(uint32_t code) const
{
    int32_t c = static_cast<int32_t>(code);
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        // The converting modes keep only the low byte, read as signed, so 0xE9 becomes -23 before
        // the offset comes off.
        c = static_cast<int8_t>(code & 0xFF);
        if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
    }
    // Wraps like the stored unsigned index does, whatever offset a file holds.
    return static_cast<int32_t>(static_cast<uint32_t>(c) - static_cast<uint32_t>(m_AsciiStartOffset));
}

// Builds the key that FindCharacter searches for. Flags are only added, not cleared, so one
// variable can collect them over a whole string; a null pointer skips them.
CharacterInfo FontImpl::MakeKey(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags) const
{
    CharacterInfo key;
    key.index = CodeToIndex(code);
    const int32_t fontSize = m_Owner->m_FontSize;
    if (!IsDynamic())
    {
        // A static font has one size and plain style, so other requests fall back to it and are
        // only reported through the flags.
        if (size != 0 && size != fontSize && flags != nullptr)
            *flags |= kIgnoredSizeOverride;
        if (style != 0 && flags != nullptr)
            *flags |= kIgnoredStyleOverride;
        key.size = fontSize;
        key.style = 0;
        key.scale = 1.0f;
        return key;
    }
    if (size <= 0)
        size = fontSize;
    // The font's own size can be out of range too, so the clamp comes after the substitution.
    key.size = std::clamp(size, 0, kMaxFontSize);
    key.style = style;
    key.scale = (scale > 0.0f && std::isfinite(scale)) ? scale : 1.0f;
    return key;
}

const CharacterInfo* FontImpl::FindCharacter(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags) const
{
    const CharacterInfo key = MakeKey(code, size, style, scale, flags);
    // lower_bound gives the first entry not less than the key, which may be a different glyph,
    // hence the equality test. The pointer is good until m_Lookup changes.
    const CharacterInfo* found = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), key, &CharacterKeyLess);
    return found != m_Lookup.end() && CharacterKeyEqual(*found, key) ? found : nullptr;
}

bool FontImpl::GetCharacterInfo(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags, Rectf& vert, Rectf& uv,
    bool& flipped) const
{
    const CharacterInfo* info = FindCharacter(code, size, style, scale, flags);
    if (info == nullptr)
    {
        vert = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        uv = vert;
        flipped = false;
        return false;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
    return true;
}

bool FontImpl::HasCharacter(uint32_t code, int32_t size, int32_t style)
{
    // A dynamic font claims every code from 32 up without looking at its atlas. A static one
    // searches its table and, through TouchCharacter, also stamps the glyph as used.
    if (IsDynamic())
        return code >= 32;
    return TouchCharacter(code, size, style, 1.0f);
}

bool FontImpl::TouchCharacter(uint32_t code, int32_t size, int32_t style, float scale)
{
    // Dropping const is legitimate because m_Lookup belongs to this non-const object, and
    // lastUsedFrame is not part of the key, so the order holds.
    CharacterInfo* info = const_cast<CharacterInfo*>(FindCharacter(code, size, style, scale, nullptr));
    if (info == nullptr)
        return false;
    info->lastUsedFrame = GetCurrentFrameForFonts();
    return true;
}

float FontImpl::GetAdvance(uint32_t code, int32_t size, int32_t style, float scale, uint32_t* flags) const
{
    const CharacterInfo* info = FindCharacter(code, size, style, scale, flags);
    // 0 stands for a missing glyph as well as for one without width.
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

int32_t FontImpl::GetCharacterIndexAtOffset(const uint16_t* text, int32_t count, int32_t size, int32_t style, float offset)
{
    if (text == nullptr || count <= 0)
        return 0;
    EnsureCharacters(text, count, 0, 0, nullptr, 1.0f);
    // Advances of 10, 10, 10 and offset 15 give sums 10 and 20, so index 1; offset 30 is not
    // exceeded and gives count. A zero or missing advance met on the way ends with -1.
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = GetAdvance(text[i], size, style, 1.0f);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > offset)
            return i;
    }
    return count;
}

// m_Lookup holds copies, so edits to m_CharacterRects do not reach it until this runs again. The
// filled-in index and size are also written back to the rects.
void FontImpl::RebuildCharacterLookup()
{
    m_Lookup.clear();
    m_Lookup.reserve(m_CharacterRects.size());
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == -1)
            info.index = static_cast<int32_t>(i);
        if (info.size == 0)
            info.size = m_Owner->m_FontSize;
        CharacterInfo* at = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), info, &CharacterKeyLess);
        // Of entries with equal keys the first stays.
        if (at == m_Lookup.end() || !CharacterKeyEqual(*at, info))
            m_Lookup.insert(at, info);
    }
    m_KerningValues.Normalise();
}

// ---- Font ----

Font::Font(MemLabelId label) : NamedObject(label)
{
    m_Impl = ONDREL_NEW(FontImpl, label)(*this, label);
}

Font::~Font()
{
    ONDREL_DELETE(m_Impl, GetMemoryLabel());
    m_Impl = nullptr;
}

Object* Font::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Font, label)(label);
}

const TypeRecord* Font::GetType() const
{
    return &ClassType::Font;
}

Font* Font::CreateFromCode(MemLabelId label)
{
    Font* font = static_cast<Font*>(Produce(label, kCreateObjectDefault));
    // The ID comes before AfterLoad, which uses it when it reports errors.
    Object::AllocateAndAssignInstanceID(font);
    font->Reset();
    font->AfterLoad(0);
    return font;
}

void Font::InitializeClass()
{
    FontFaces::Initialise();
}

void Font::CleanupClass()
{
    FontFaces::Shutdown();
    ForgetBuiltinFont();
}

void Font::Reset()
{
    NamedObject::Reset();
    m_Impl->Reset();
    m_LineSpacing = 0.1f;
}

// The font's own texture wins; without one the default material's "_MainTex" is used, and 0 means
// neither exists.
int32_t Font::GetTexture() const
{
    if (m_Texture.Dereference() != nullptr)
        return m_Texture.instanceID;
    Object* material = m_DefaultMaterial.Dereference();
    if (material != nullptr && material->GetType() == &ClassType::Material)
    {
        FastPropertyName mainTexture;
        mainTexture.Init("_MainTex");
        if (Texture* texture = static_cast<Material*>(material)->GetTexture(mainTexture))
            return texture->GetInstanceID();
    }
    return 0;
}

Texture* Font::GetTextureObject() const
{
    const int32_t id = GetTexture();
    if (id == 0)
        return nullptr;
    Object* object = PPtr<Object>(id).Dereference();
    return object != nullptr && object->GetType()->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(object) : nullptr;
}

namespace
{
float FiniteStored(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

Rectf FiniteRect(const Rectf& r)
{
    return Rectf{FiniteStored(r.x, 0.0f), FiniteStored(r.y, 0.0f), FiniteStored(r.width, 0.0f), FiniteStored(r.height, 0.0f)};
}
} // namespace

void Font::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    FontImpl& impl = *m_Impl;
    // Numbers a file holds that are not finite would reach every vertex: they count as 0 (the
    // tracking as 1, the pixel scale as its default).
    m_LineSpacing = FiniteStored(m_LineSpacing, 0.0f);
    impl.m_Ascent = FiniteStored(impl.m_Ascent, 0.0f);
    impl.m_Descent = FiniteStored(impl.m_Descent, 0.0f);
    impl.m_Tracking = FiniteStored(impl.m_Tracking, 1.0f);
    impl.m_PixelScale = FiniteStored(impl.m_PixelScale, 0.1f);
    for (CharacterInfo& info : impl.m_CharacterRects)
    {
        info.uv = FiniteRect(info.uv);
        info.vert = FiniteRect(info.vert);
        info.advance = FiniteStored(info.advance, 0.0f);
    }
    for (KerningTable::value_type& pair : impl.m_KerningValues)
        pair.second = FiniteStored(pair.second, 0.0f);
    // Space around glyphs cannot be negative (it would place pixels outside their rectangles).
    impl.m_CharacterPadding = std::max(impl.m_CharacterPadding, 0);
    impl.m_CharacterSpacing = std::max(impl.m_CharacterSpacing, 0);
    if (impl.m_PixelScale < 0.0f)
    {
        // An old grid font: its cell count across becomes the texel scale of its texture.
        Texture* texture = GetTextureObject();
        const int32_t width = texture != nullptr ? texture->GetDataWidth() : 0;
        // 16 columns on a texture 256 texels wide: -16 becomes 16/256 = 0.0625, the quad 16 x -16,
        // an advance of 1 becomes 16 and the line spacing grows 16 times. Without a texture the
        // scale is 1 and the cells stay one unit. The scale is positive afterwards, so a second
        // AfterLoad does not rescale.
        const float scale = width > 0 ? -impl.m_PixelScale / static_cast<float>(width) : 1.0f;
        impl.m_PixelScale = scale;
        for (CharacterInfo& info : impl.m_CharacterRects)
        {
            info.vert = Rectf{0.0f, 0.0f, 1.0f / scale, -1.0f / scale};
            info.advance /= scale;
        }
        m_LineSpacing /= scale;
    }
    // Comes after the repairs and scaling above, because the lookup copies the entries as they are
    // now.
    impl.RebuildCharacterLookup();
    if (impl.IsDynamic())
    {
        if (impl.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            impl.m_FontNames.push_back(core::string("Arial"));
        }
        FontFaces::LoadFontFaces(impl);
        impl.RebuildAtlas();
        // For a dynamic font, mode 0 announces and refreshes, an odd mode only announces, and any
        // other even mode only refreshes.
        if (mode == 0 || (mode & 1) != 0)
            AnnounceRebuild();
    }
    if ((mode & 1) == 0)
        RefreshAllGeneratedText();
}

void Font::AnnounceRebuild()
{
    if (g_Announcer != nullptr)
        g_Announcer(*this);
}

void Font::RefreshAllGeneratedText()
{
    DestroyCachedGenerators();
    if (g_TextMeshRefresher != nullptr)
        g_TextMeshRefresher();
}

void Font::RebuildAllFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Font, fonts, true);
    for (Object* object : fonts)
        static_cast<Font*>(object)->GetImpl().RebuildAtlas();
    // Once, after the last font, so text is not regenerated for each font.
    RefreshAllGeneratedText();
}

// One routine serves reading and writing, so the order of calls and the Align steps are the file
// layout; moving one breaks existing data.
template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    constexpr bool kReading = TransferFunction::IsReading();
    FontImpl& impl = *m_Impl;

    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Stored as a float though the member is an int; only reading converts it back.
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    if constexpr (kReading)
        m_FontSize = StoredSizeToInt(fontSize);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");

    // A dynamic font's table is its atlas's contents: written empty, read and dropped.
    if (impl.IsDynamic())
    {
        dynamic_array<CharacterInfo> none(kMemTempAlloc);
        transfer.Transfer(none, "m_CharacterRects");
        if constexpr (kReading)
            impl.m_CharacterRects.clear();
    }
    else
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects");
    int32_t gridColumns = 0;
    // Up to version 3 the grid fields sit between the rects and the kerning, so they must be
    // consumed here.
    if (transfer.IsVersionSmallerOrEqual(3))
        gridColumns = ReadGridFont(transfer, impl, GetInstanceID());
    transfer.Transfer(impl.m_KerningValues, "m_KerningValues");
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale");
    // A grid font's scale is its column count (made a texel scale after load).
    if (gridColumns > 0)
        impl.m_PixelScale = -static_cast<float>(gridColumns);
    transfer.Align();
    transfer.Transfer(impl.m_FontData, "m_FontData");
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent");
    if (!transfer.IsVersionSmallerOrEqual(4))
        transfer.Transfer(impl.m_Descent, "m_Descent");
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(impl.m_FontNames, "m_FontNames");
    transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts");
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");
    transfer.Transfer(impl.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation");
    transfer.Align();

    if constexpr (kReading)
    {
        // Ascent 12 and line spacing 16 give a descent of -4. This comes before the spacing gains
        // its extra 1 below, so the descent uses the stored value.
        if (transfer.IsVersionSmallerOrEqual(4))
            impl.m_Descent = impl.m_Ascent - m_LineSpacing;
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
        impl.m_KerningValues.Normalise();
        // The faces read the new bytes: the old ones are closed first.
        FontFaces::CloseFaces(impl.m_FaceCache);
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Font)

template void Font::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Font::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Font::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Font::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Font::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

// ---- process-wide helpers ----

Font* GetBuiltinFont()
{
    // Looked up again on each call until the manager reports ready; a miss before that is not
    // final.
    if (!g_BuiltinFontLookedUp)
    {
        BuiltinResourceManager* manager = GetBuiltinResourceManager();
        if (manager == nullptr)
            return nullptr;
        Object* font = manager->GetResource(&ClassType::Font, "Arial.ttf");
        g_BuiltinFontID = font != nullptr ? font->GetInstanceID() : 0;
        g_BuiltinFontLookedUp = manager->IsReady();
    }
    if (g_BuiltinFontID == 0)
        return nullptr;
    // Holding an ID means a destroyed font resolves to null here instead of leaving a dangling
    // pointer.
    Object* object = PPtr<Object>(g_BuiltinFontID).Dereference();
    return object != nullptr && object->GetType() == &ClassType::Font ? static_cast<Font*>(object) : nullptr;
}

void ForgetBuiltinFont()
{
    g_BuiltinFontID = 0;
    g_BuiltinFontLookedUp = false;
}

int32_t GetCurrentFrameForFonts()
{
    // A set query overrides the time manager; with neither, the frame is 0.
    if (g_FrameQuery != nullptr)
        return g_FrameQuery();
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}

FontRebuildAnnouncer SetFontRebuildAnnouncer(FontRebuildAnnouncer announcer)
{
    // The previous hook is returned so a caller can put it back; null turns the announcement off.
    const FontRebuildAnnouncer previous = g_Announcer;
    g_Announcer = announcer;
    return previous;
}

FontFrameQuery SetFontFrameQuery(FontFrameQuery query)
{
    const FontFrameQuery previous = g_FrameQuery;
    g_FrameQuery = query;
    return previous;
}

void SetTextMeshRefresher(TextMeshRefresher refresher)
{
    g_TextMeshRefresher = refresher;
}
} // namespace TextRendering
