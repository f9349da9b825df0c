// The dynamic atlas of a font: glyph requests, placement of glyph rectangles into square blocks
// of the texture (corner candidates nearest the block's top-left first, slid left then up), growth
// from an area estimate, and the rebuild that empties and re-creates the texture. Main thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Utilities/Format.h"

namespace TextRendering
{
namespace
{
// Upper bound for either atlas side, even on a device that reports a larger texture limit.
constexpr int32_t kMaxAtlasSize = 4096;
constexpr size_t kStackClearBytes = 1999;

// Doubles from 1 until the value is reached, so 104 gives 128 and zero or a negative value gives
// 1. It stops at 2^30, which keeps the cast to 32 bits in range.
int32_t NextPowerOfTwoAtLeast(int64_t value)
{
    int64_t p = 1;
    while (p < value && p < (int64_t(1) << 30))
        p <<= 1;
    return static_cast<int32_t>(p);
}

// A device limit of zero or less counts as unknown and leaves 4096 as the limit.
int32_t UsableAtlasSize()
{
    const int32_t caps = GetGraphicsCaps().maxTextureSize;
    return caps > 0 ? std::min(caps, kMaxAtlasSize) : kMaxAtlasSize;
}

// Orders corners by x + y, then by smaller x: (0, 20) comes before (20, 0). Two corners tie only
// when they are equal, which the duplicate check after lower_bound in PlaceGlyphInAtlas depends
// on. The sums are 64-bit so that they cannot overflow.
bool CornerLess(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b)
{
    const int64_t sa = int64_t(a.first) + a.second, sb = int64_t(b.first) + b.second;
    return sa != sb ? sa < sb : a.first < b.first;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap and glyphs can
// be packed edge to edge.
bool Overlap(const AtlasRect& a, const AtlasRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
} // namespace

// The type is compared exactly before the cast, so any other kind of texture counts as having no
// atlas. The texture is looked up again on each call.
Texture2D* FontImpl::GetAtlasTexture() const
{
    Texture* texture = m_Owner->GetTextureObject();
    return texture != nullptr && texture->GetType() == &ClassType::Texture2D ? static_cast<Texture2D*>(texture) : nullptr;
}

// Without a graphics device the CPU copy is the only place pixels can go.
bool FontImpl::UsesCPUCopy() const
{
    return GetGraphicsCaps().updatesDynamicTexturesFromCPU || GetGfxDevice() == nullptr;
}

// Starts an empty block whose only candidate is its top-left corner. Corners and occupied
// rectangles are relative to the current block; the caller must set m_BlockIndex itself.
void FontImpl::ResetPacker()
{
    m_Corners.clear();
    m_Corners.push_back(std::pair<int32_t, int32_t>(0, 0));
    m_Occupied.clear();
    m_Cursor = 0;
}

// The built flag is cleared first and set only at the end, so after any failure the next
// EnsureCharacters call tries the rebuild again.
bool FontImpl::RebuildAtlas()
{
    if (!IsDynamic())
        return true;
    m_AtlasBuilt = false;
    const int32_t usable = UsableAtlasSize();
    // Growth doubles a side without checking the limit, so the excess is caught here. With a limit
    // of 4096, an atlas of 4096 x 8192 is reported and set back to 4096 x 4096; this call fails,
    // and a later one can rebuild at that largest size.
    if (m_AtlasWidth > static_cast<uint32_t>(usable) || m_AtlasHeight > static_cast<uint32_t>(usable))
    {
        ErrorStringObject(Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
                                 "(max size %i). Try using less text or a smaller font size.",
                              m_Owner->GetName(), usable),
            m_Owner->GetInstanceID());
        m_AtlasWidth = m_AtlasHeight = static_cast<uint32_t>(usable);
        return false;
    }
    // Both tables go together, because their uv rectangles refer to the old pixels and the old
    // atlas size.
    m_CharacterRects.clear();
    m_Lookup.clear();
    Texture2D* texture = GetAtlasTexture();
    if (texture == nullptr)
        return false;
    const int32_t width = static_cast<int32_t>(m_AtlasWidth), height = static_cast<int32_t>(m_AtlasHeight);
    const bool cpuCopy = UsesCPUCopy();
    texture->SetIsReadable(true);
    // The OpenGL ES, Metal and desktop GL devices always get a fresh texture.
    const GfxDevice* device = GetGfxDevice();
    const int renderer = device != nullptr ? device->GetRenderer() : -1;
    const bool alwaysReinitialise = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal ||
        renderer == kGfxRendererOpenGLCore;
    // An existing texture is reused only if its size and format match and it still has pixel data;
    // otherwise it is created anew.
    if (alwaysReinitialise || texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetPixelData() == nullptr ||
        texture->GetTextureFormat() != kTexFormatAlpha8)
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, -1, 0, 2))
            return false;
        texture->Apply(false, false);
    }

    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t stackZeros[kStackClearBytes];
    dynamic_array<uint8_t> heapZeros(kMemTempAlloc);
    uint8_t* zeros = stackZeros;
    // A small atlas is cleared from the stack buffer: 32 x 32 needs 1024 bytes and fits, while 256
    // x 256 needs 65536 and takes the heap.
    if (bytes > kStackClearBytes)
    {
        heapZeros.resize_initialized(bytes, 0);
        zeros = heapZeros.data();
    }
    else
        std::memset(stackZeros, 0, bytes);
    if (cpuCopy)
    {
        ImageRef image;
        if (texture->GetImageRef(0, 0, image))
        {
            image.BlitImage(ImageRef(width, height, width, kTexFormatAlpha8, zeros), 0);
            texture->Apply(false, false);
        }
    }
    else if (GfxDevice* device = GetGfxDevice())
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros, bytes, 0, RectInt{0, 0, width, height}, kTexFormatAlpha8);

    ResetPacker();
    m_BlockIndex = 0;
    // The block side comes from eight times the font size, rounded up: size 20 gives 160, then
    // 256. It never drops below its earlier value except to stay within the atlas width.
    const int32_t wanted = NextPowerOfTwoAtLeast(int64_t(8) * std::max(m_Owner->m_FontSize, 0));
    m_BlockExtent = std::min(width, std::max(m_BlockExtent, wanted));
    // Writes still waiting for an upload belonged to the old contents, so nothing is left to
    // apply.
    m_PendingApply = false;
    m_AtlasBuilt = true;
    return true;
}

// Doubles the shorter side, or the height when both are equal: 256 x 256 becomes 256 x 512, then
// 512 x 512. Only the numbers change here; RebuildAtlas must run before another glyph is placed,
// since the texture and the stored uv values still have the old size.
void FontImpl::GrowAtlas(int32_t glyphSize)
{
    if (m_AtlasWidth < m_AtlasHeight)
        m_AtlasWidth *= 2;
    else
        m_AtlasHeight *= 2;
    const int32_t wanted = NextPowerOfTwoAtLeast(int64_t(4) * std::max(glyphSize, 0));
    m_BlockExtent = std::min(static_cast<int32_t>(m_AtlasWidth), std::max(m_BlockExtent, wanted));
}

// Tests against the current block only, in block coordinates; m_Occupied holds nothing from
// earlier blocks.
bool FontImpl::Fits(const AtlasRect& r) const
{
    if (r.x < 0 || r.y < 0 || int64_t(r.x) + r.width > m_BlockExtent || int64_t(r.y) + r.height > m_BlockExtent)
        return false;
    for (const AtlasRect& o : m_Occupied)
        if (Overlap(r, o))
            return false;
    return true;
}

void FontImpl::WriteGlyphPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    if (x < 0 || y < 0 || int64_t(x) + width > m_AtlasWidth || int64_t(y) + height > m_AtlasHeight)
        return;
    Texture2D* texture = GetAtlasTexture();
    if (texture == nullptr)
        return;
    if (UsesCPUCopy())
    {
        ImageRef image;
        // The image is checked by its own size, since the copy below writes straight into its
        // rows.
        if (!texture->GetImageRef(0, 0, image) || image.GetWidth() < x + width || image.GetHeight() < y + height)
            return;
        for (int32_t r = 0; r < height; ++r)
            std::memcpy(image.GetRowPtr(y + r) + x, pixels + static_cast<size_t>(r) * static_cast<size_t>(width), static_cast<size_t>(width));
        // The upload is put off, so EnsureCharacters can apply the texture once for a whole batch
        // of glyphs.
        m_PendingApply = true;
    }
    else if (GfxDevice* device = GetGfxDevice())
        device->UploadTextureSubData2D(texture->GetTextureID(), pixels, static_cast<size_t>(width) * static_cast<size_t>(height), 0,
            RectInt{x, y, width, height}, kTexFormatAlpha8);
}

// Renders one glyph, finds it a place, writes its pixels and records it in both tables. False
// means that it found no room or exceeds the block; nothing is recorded then, and the caller has
// to grow or rebuild the atlas. It does not check whether the glyph is already there.
bool FontImpl::PlaceGlyphInAtlas(uint32_t code, int32_t size, int32_t style, float scale)
{
    const CharacterInfo key = MakeKey(code, size, style, scale, nullptr);
    RenderedGlyph glyph;
    // The font's default style is added for rendering, while the key is made from the style as
    // passed in, so a later request with the same arguments finds the entry.
    FontFaces::RenderGlyph(*this, code, key.size, static_cast<int32_t>(static_cast<uint32_t>(style) | m_DefaultStyle), key.scale, glyph);
    // A glyph that claims a size but has no pixels is stored as empty with no advance. A truly
    // empty glyph keeps its advance. Either way an entry is made, so it is not rendered again for
    // each text.
    if (glyph.pixels == nullptr && static_cast<int64_t>(glyph.width) * glyph.rows != 0)
    {
        glyph.width = glyph.rows = 0;
        glyph.advance = 0.0f;
    }

    // Stored glyphs are never wider than tall: a wide one is rotated a quarter turn.
    bool flipped = false;
    int32_t w = glyph.width, h = glyph.rows;
    dynamic_array<uint8_t>& rotated = m_RotatedGlyph;
    const uint8_t* pixels = glyph.pixels;
    if (pixels != nullptr && glyph.width > glyph.rows)
    {
        rotated.resize_uninitialized(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
        // Source pixel (x, y) lands in row width - 1 - x, column rows - 1 - y. In a glyph 3 wide
        // and 2 tall, pixel (0, 0) becomes the last byte of a result 2 wide and 3 tall.
        for (int32_t y = 0; y < glyph.rows; ++y)
            for (int32_t x = 0; x < glyph.width; ++x)
                rotated[static_cast<size_t>(glyph.width - 1 - x) * static_cast<size_t>(glyph.rows) + static_cast<size_t>(glyph.rows - 1 - y)] =
                    pixels[static_cast<ptrdiff_t>(y) * glyph.pitch + x];
        pixels = rotated.data();
        std::swap(w, h);
        flipped = true;
    }

    Rectf vert = glyph.vert;
    // Padding is counted in atlas pixels, so it is divided by the scale to match the quad. The
    // quad runs downwards with a negative height: with padding 1 and scale 2, {0, 10, 8, -10}
    // becomes {-0.5, 10.5, 9, -11}.
    const float p = static_cast<float>(m_CharacterPadding) / key.scale;
    vert.x -= p;
    vert.y += p;
    vert.width += 2.0f * p;
    vert.height -= 2.0f * p;
    const int32_t P = m_CharacterPadding;
    // Padding counts on both sides, spacing once, so the spacing stays as a gap at the right and
    // bottom. A 10 x 14 glyph with padding 1 and no spacing takes 12 x 16.
    const int64_t neededWidth = int64_t(w) + m_CharacterSpacing + 2 * int64_t(P);
    const int64_t neededHeight = int64_t(h) + m_CharacterSpacing + 2 * int64_t(P);
    if (neededWidth <= 0 || neededHeight <= 0 || neededWidth > m_BlockExtent || neededHeight > m_BlockExtent)
        return false;
    AtlasRect rect{0, 0, static_cast<int32_t>(neededWidth), static_cast<int32_t>(neededHeight)};

    for (;;)
    {
        size_t used = m_Corners.size();
        // The search starts at the cursor left by the last placement, so corners that were already
        // passed over are not tried again for each glyph.
        for (size_t i = m_Cursor; i < m_Corners.size(); ++i)
        {
            rect.x = m_Corners[i].first;
            rect.y = m_Corners[i].second;
            if (Fits(rect))
            {
                used = i;
                break;
            }
        }
        if (used == m_Corners.size())
        {
            // Corners before the cursor may still suit this glyph, so the search runs once more
            // from the start before the block is given up.
            if (m_Cursor != 0)
            {
                m_Cursor = 0;
                continue;
            }
            // A 256 x 512 atlas with blocks of 128 has 2 x 4 = 8 blocks, numbered 0 to 7. Space
            // left in an abandoned block is not revisited until the next rebuild.
            const int64_t blocks = int64_t(m_AtlasHeight / m_BlockExtent) * int64_t(m_AtlasWidth / m_BlockExtent);
            if (m_BlockIndex + 1 >= blocks)
                return false;
            ++m_BlockIndex;
            ResetPacker();
            continue;
        }
        // Slid left as far as it still fits, then up: to the nearest edge of a rectangle beside
        // it (or the block's edge). The rectangle fits where it is, so every rectangle across
        // its rows ends at or before its left side.
        int32_t leftmost = 0;
        for (const AtlasRect& o : m_Occupied)
            if (o.y < rect.y + rect.height && rect.y < o.y + o.height && o.x + o.width <= rect.x)
                leftmost = std::max(leftmost, o.x + o.width);
        rect.x = leftmost;
        int32_t topmost = 0;
        for (const AtlasRect& o : m_Occupied)
            if (o.x < rect.x + rect.width && rect.x < o.x + o.width && o.y + o.height <= rect.y)
                topmost = std::max(topmost, o.y + o.height);
        rect.y = topmost;
        m_Occupied.push_back(rect);
        // The corner is used up. The cursor then points at whichever corner moves into its place.
        m_Corners.erase(m_Corners.begin() + used);
        m_Cursor = used;
        // The new candidates are the right end of the top edge and the lower end of the left edge.
        // A 12 x 16 rectangle at the origin adds (12, 0) and (0, 16). A corner on the block's far
        // edge is left out, since nothing could fit there.
        const std::pair<int32_t, int32_t> added[2] = {{rect.x + rect.width, rect.y}, {rect.x, rect.y + rect.height}};
        const bool below[2] = {rect.x + rect.width < m_BlockExtent, rect.y + rect.height < m_BlockExtent};
        for (int k = 0; k < 2; ++k)
        {
            if (!below[k])
                continue;
            auto* at = std::lower_bound(m_Corners.begin(), m_Corners.end(), added[k], &CornerLess);
            if (at != m_Corners.end() && *at == added[k])
                continue;
            const size_t index = static_cast<size_t>(at - m_Corners.begin());
            m_Corners.insert(at, added[k]);
            // An insertion before the cursor shifts the list, so the cursor moves along to stay on
            // the same corner.
            if (index < m_Cursor)
                ++m_Cursor;
        }
        break;
    }

    // Turns the block number into atlas pixels, row by row. With extent 128, width 256 and block
    // 5, k is 640, so the block starts at x = 128, y = 256. This relies on the extent dividing the
    // width.
    const int64_t k = int64_t(m_BlockExtent) * m_BlockIndex;
    const int32_t x = rect.x + static_cast<int32_t>(k % m_AtlasWidth);
    const int32_t y = rect.y + static_cast<int32_t>(int64_t(m_BlockExtent) * (k / m_AtlasWidth));
    WriteGlyphPixels(pixels, w, h, x + P, y + P);

    const float W = static_cast<float>(m_AtlasWidth), H = static_cast<float>(m_AtlasHeight);
    CharacterInfo info = key;
    // The uv rectangle includes the padding and starts at the lower edge with a negative height,
    // like the quad. A 10 x 14 glyph with padding 1 at the origin of a 256 x 256 atlas gets (0,
    // 0.0625, 0.046875, -0.0625).
    info.uv = Rectf{static_cast<float>(x) / W, static_cast<float>(y + h + 2 * P) / H, static_cast<float>(w + 2 * P) / W,
        -static_cast<float>(h + 2 * P) / H};
    info.vert = vert;
    info.advance = glyph.advance;
    info.lastUsedFrame = GetCurrentFrameForFonts();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    // Inserting at the lower bound keeps the lookup sorted for binary search. It can move the
    // entries, so pointers into the table must not be kept across a placement.
    CharacterInfo* at = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), info, &CharacterKeyLess);
    if (at == m_Lookup.end() || !CharacterKeyEqual(*at, info))
        m_Lookup.insert(at, info);
    return true;
}

// Tries the quick check first, then collects the needed keys and places the missing ones, growing
// and starting over when the atlas is full. False means that the atlas could not be rebuilt, for
// example because it would exceed the size limit.
bool FontImpl::EnsureCharacters(const uint16_t* text, int32_t count, int32_t size, int32_t style, const RichText::FormatChanges* changes,
    float scale)
{
    if (!IsDynamic())
        return true;
    if ((!m_AtlasBuilt || GetAtlasTexture() == nullptr) && !RebuildAtlas())
        return false;
    const int32_t frame = GetCurrentFrameForFonts();
    // A zero, negative or non-finite scale becomes 1, so no NaN gets into the key comparisons.
    const float keyScale = (scale > 0.0f && std::isfinite(scale)) ? scale : 1.0f;

    // Text without markup whose glyphs are all present (the common case of text drawn again):
    // each code is found once, stamped, and nothing else happens.
    if ((changes == nullptr || changes->empty()) && text != nullptr)
    {
        bool seen[128] = {};
        bool allPresent = true;
        for (int32_t i = 0; i < count && allPresent; ++i)
        {
            const uint16_t code = text[i];
            // Control codes need no glyph, and a repeated ASCII code is looked up only once per
            // text.
            if (code < 32 || (code < 128 && seen[code]))
                continue;
            CharacterInfo* present = const_cast<CharacterInfo*>(FindCharacter(code, size, style, keyScale, nullptr));
            if (present == nullptr)
                allPresent = false;
            else
            {
                present->lastUsedFrame = frame;
                if (code < 128)
                    seen[code] = true;
            }
        }
        if (allPresent)
            return true;
    }

    // The needed glyphs in key order, each once.
    dynamic_array<CharacterInfo> needed(kMemTempAlloc);
    needed.reserve(static_cast<size_t>(std::max(count, 0)) + 1);
    RichText::FormatStack stack(kMemTempAlloc);
    RichText::InitStack(stack, ColorRGBA32(255, 255, 255, 255), size, style);
    size_t nextChange = 0;
    int32_t markupEnd = 0;
    for (int32_t i = 0; text != nullptr && i < count; ++i)
    {
        if (changes != nullptr)
            while (nextChange < changes->size() && (*changes)[nextChange].startIndex <= i)
            {
                const RichText::FormatChange& change = (*changes)[nextChange++];
                RichText::Apply(stack, change);
                // Characters inside a tag are not drawn and need no glyph: a change at 4 with
                // length 3 skips 4, 5 and 6.
                markupEnd = std::max(markupEnd, change.startIndex + change.length);
            }
        if (i < markupEnd)
            continue;
        const RichText::FormatStackEntry& top = stack.back();
        needed.push_back(MakeKey(text[i], top.size != 0 ? top.size : size, top.style, keyScale, nullptr));
    }
    // Equal keys must be neighbours before unique can drop the repeats.
    std::stable_sort(needed.begin(), needed.end(), &CharacterKeyLess);
    needed.erase(std::unique(needed.begin(), needed.end(), &CharacterKeyEqual), needed.end());
    // The area estimate: sums of size squared in doubles, so that no sum overflows.
    double areaNeeded = 0.0;
    int32_t largest = 0;
    for (const CharacterInfo& key : needed)
    {
        areaNeeded += double(key.size) * double(key.size);
        largest = std::max(largest, key.size);
    }

    bool added = false;
    bool rebuilt = false;
    bool failedOnce = false;
    for (size_t n = 0; n < needed.size();)
    {
        const CharacterInfo& key = needed[n];
        // The key holds an index, so the character code is regained by adding the start offset,
        // wrapped to 16 bits.
        const uint16_t code = static_cast<uint16_t>(static_cast<uint32_t>(key.index) + static_cast<uint32_t>(m_AsciiStartOffset));
        if (code < 32)
        {
            ++n;
            continue;
        }
        const CharacterInfo* present = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), key, &CharacterKeyLess);
        if (present != m_Lookup.end() && CharacterKeyEqual(*present, key))
        {
            // The stamp marks the glyph as in use, so the estimate after a failed placement counts
            // it.
            const_cast<CharacterInfo*>(present)->lastUsedFrame = frame;
            ++n;
            continue;
        }
        if (PlaceGlyphInAtlas(code, key.size, key.style, key.scale))
        {
            added = true;
            ++n;
            continue;
        }
        if (!failedOnce)
        {
            // Only the first failure makes an estimate; each later one doubles one side until the
            // text fits or RebuildAtlas refuses the size.
            failedOnce = true;
            // Glyphs in use this frame stay: they join the estimate of the area needed.
            const size_t before = needed.size();
            for (const CharacterInfo& existing : m_CharacterRects)
            {
                if (existing.lastUsedFrame != frame || std::binary_search(needed.begin(), needed.begin() + before, existing, &CharacterKeyLess))
                    continue;
                CharacterInfo key = existing;
                needed.push_back(key);
                areaNeeded += double(key.size) * double(key.size);
                largest = std::max(largest, key.size);
            }
            std::stable_sort(needed.begin(), needed.end(), &CharacterKeyLess);
            needed.erase(std::unique(needed.begin(), needed.end(), &CharacterKeyEqual), needed.end());
            double existingArea = 0.0;
            for (const CharacterInfo& existing : m_CharacterRects)
                existingArea += double(existing.size) * double(existing.size);
            // Density is the size-squared sum of the stored glyphs per atlas pixel, so it reflects
            // how tightly this font really packs. With 131072 in a 256 x 256 atlas it is 2; a need
            // of 400000 then asks for 220000 pixels, and the atlas grows to 512 x 512. If the
            // present area is enough, it does not grow, and the rebuild merely drops unused
            // glyphs.
            const double density = existingArea > 0.0 ? existingArea / (double(m_AtlasWidth) * double(m_AtlasHeight)) : 2.0;
            const double area = std::floor(areaNeeded / density * 1.1 + 0.5);
            const uint32_t usable = static_cast<uint32_t>(UsableAtlasSize());
            while (double(m_AtlasWidth) * double(m_AtlasHeight) < area && (m_AtlasWidth < usable || m_AtlasHeight < usable))
                GrowAtlas(static_cast<int32_t>(std::floor(largest * keyScale + 0.5f)));
        }
        else
            GrowAtlas(static_cast<int32_t>(std::floor(largest * keyScale + 0.5f)));
        if (!RebuildAtlas())
            return false;
        rebuilt = true;
        added = false;
        // The rebuild dropped every glyph, including those placed earlier in this call, so the
        // loop starts over.
        n = 0;
    }

    if (m_PendingApply)
    {
        if (Texture2D* texture = GetAtlasTexture())
            texture->Apply(false, false);
        m_PendingApply = false;
    }
    (void)added;
    if (rebuilt)
    {
        // Refreshing text can lead back into this method and rebuild again. The depth count lets
        // only the outermost call announce, after all the text has been refreshed.
        ++m_RebuildDepth;
        Font::RefreshAllGeneratedText();
        --m_RebuildDepth;
        if (m_RebuildDepth == 0)
            m_Owner->AnnounceRebuild();
    }
    return true;
}
} // namespace TextRendering
