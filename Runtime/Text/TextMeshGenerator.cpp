/*
 * Turns a string with its font and layout settings into a mesh and keeps the results in a cache
 * shared by all callers. GetTextMeshGenerator normalises the request, searches the cache and runs
 * Generate only on a miss; Generate drives TextLayout and passes its output to the current fill
 * function. The cursor functions answer from the pen positions saved by that run, shifted by the
 * anchor offset. The cache owns its generators: a returned pointer holds until
 * CleanupUnusedGenerators finds the generator idle or DestroyCachedGenerators empties the cache.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Text/Font.h"

namespace TextRendering
{
namespace
{
constexpr uint32_t kTextHideFlags = 61;
constexpr uint32_t kTextChannels = 13; // position, colour, uv0
// 4 x 16383, the largest multiple of four below 65536, so the limit never splits a quad and 16-bit
// indices can reach each vertex.
constexpr size_t kMaxMeshVertices = 65532;
constexpr int32_t kFramesKept = 5;

void FillMesh(Mesh& mesh, const TextVertex* vertices, size_t vertexCount, const dynamic_array<uint16_t>* indices, int32_t materialCount,
    const Rectf& bounds);

// Null until the first request; the functions that only read or empty the cache must allow for
// that.
dynamic_array<TextMeshGenerator*>* g_Generators = nullptr;
TextMeshFill g_Fill = &FillMesh;

dynamic_array<TextMeshGenerator*>& Generators()
{
    if (g_Generators == nullptr)
        g_Generators = new dynamic_array<TextMeshGenerator*>(kMemUtility);
    return *g_Generators;
}

void FillMesh(Mesh& mesh, const TextVertex* vertices, size_t vertexCount, const dynamic_array<uint16_t>* indices, int32_t materialCount,
    const Rectf& bounds)
{
    // The iterators below point into the mesh's own storage, so the resize has to come first.
    const uint32_t count = static_cast<uint32_t>(std::min(vertexCount, kMaxMeshVertices));
    mesh.ResizeVertices(count, kTextChannels);
    const VertexData& data = mesh.GetWritableSharedData().m_VertexData;
    StrideIterator<Vector3f> position = data.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    StrideIterator<ColorRGBA32> color = data.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
    StrideIterator<Vector2f> uv = data.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (uint32_t i = 0; i < count; ++i, ++position, ++color, ++uv)
    {
        *position = vertices[i].position;
        *color = vertices[i].color;
        *uv = vertices[i].uv0;
    }
    // The mesh keeps at least one submesh, even for a material count of 0. A material without
    // indices is skipped in the loop, and its submesh number stays reserved so that later
    // materials keep theirs.
    mesh.SetSubMeshCount(static_cast<uint32_t>(std::max(materialCount, 1)), false);
    for (int32_t m = 0; m < materialCount; ++m)
        if (!indices[m].empty())
            mesh.SetIndices(indices[m].data(), static_cast<uint32_t>(indices[m].size()), true, static_cast<uint32_t>(m), kPrimitiveTriangles, 0);
    // A flat box from the layout rectangle: x = -10 with width 40 gives centre 10 and extent 20.
    AABB box;
    box.m_Center = Vector3f(bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f, 0.0f);
    box.m_Extent = Vector3f(bounds.width * 0.5f, bounds.height * 0.5f, 0.0f);
    mesh.SetLocalAABB(box);
    mesh.SetChannelsDirty(kTextChannels, true);
}

Mesh* CreateTextMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Mesh::Produce(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(4);
    mesh->SetHideFlags(kTextHideFlags);
    return mesh;
}

// Replaces NaN and infinity. A NaN compares unequal to itself, so as part of the cache key it
// would miss on every call and add another generator each time.
float Sanitised(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

bool SameText(const dynamic_array<uint16_t>& a, const uint16_t* text, int32_t length)
{
    // The length test comes first so that memcmp stays inside both buffers, and an empty text
    // returns before memcmp could be handed a null pointer.
    return a.size() == static_cast<size_t>(length) && (length == 0 || std::memcmp(a.data(), text, sizeof(uint16_t) * static_cast<size_t>(length)) == 0);
}
} // namespace

// Null restores the built-in fill. The previous function is returned so that a caller can put it
// back; meshes already generated are not refilled.
TextMeshFill SetTextMeshFill(TextMeshFill fill)
{
    const TextMeshFill previous = g_Fill;
    g_Fill = fill != nullptr ? fill : &FillMesh;
    return previous;
}

TextMeshGenerator::TextMeshGenerator() : m_Text(kMemUtility), m_CursorPositions(kMemUtility)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The mesh by its id: when every object was released first (shutdown) it is already gone.
    Object* mesh = m_MeshID != 0 && GetInstanceIDMap() != nullptr ? GetInstanceIDMap()->Find(m_MeshID) : nullptr;
    // The pointer comparison guards against an ID that now belongs to a different object.
    if (mesh != nullptr && mesh == m_Mesh)
        DestroyObjectHighLevel(mesh, true);
    m_Mesh = nullptr;
}

float TextMeshGenerator::GetLineHeight() const
{
    // The font by its id: it may have gone since the text was generated.
    Object* object = m_FontID != 0 ? PPtr<Object>(m_FontID).Dereference() : nullptr;
    if (object == nullptr || object->GetType() != &ClassType::Font)
        return 0.0f;
    const Font& font = *static_cast<const Font*>(object);
    float h = font.m_LineSpacing;
    // Spacing grows in proportion to the requested size: 18 at font size 16 becomes 36 at size 32.
    // A size of 0 on either side leaves the font's spacing as it is, which also avoids a division
    // by zero.
    if (m_Size != 0 && font.m_FontSize != 0)
        h = font.m_LineSpacing * float(std::min(m_Size, kMaxFontSize)) / float(font.m_FontSize);
    // Rounds to the grid of the character scale: 18.3 at scale 2 becomes 36.6, then 37, then 18.5.
    if (m_Flags & kTextSnapping)
        h = std::floor(h * m_CharacterScale + 0.5f) / m_CharacterScale;
    return h;
}

Vector2f TextMeshGenerator::GetAnchorOffset(const Rectf& rect) const
{
    // Any anchor outside the 3 x 3 grid gives no offset.
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const float t = m_Rect.height;
    const int column = m_Anchor % 3, row = m_Anchor / 3;
    Vector2f p;
    p.x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width;
    // Only the text's height counts, since alignment already places the lines around x = 0. In a
    // rectangle at (0, 0) of 100 x 50 with text 20 high, anchor 4 gives (50, 15) and anchor 7
    // gives (50, 30).
    p.y = row == 0 ? rect.y : row == 1 ? (2.0f * rect.y + rect.height - t) * 0.5f : rect.y + rect.height - t;
    if (m_Flags & kTextSnapping)
    {
        p.x = std::floor(p.x + 0.5f);
        p.y = std::floor(p.y + 0.5f);
    }
    return p;
}

void TextMeshGenerator::Generate()
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    // The four extra vertices are for the position after the last character, which the layout also
    // writes.
    vertices.resize_initialized(4 * static_cast<size_t>(length) + 4);
    TextLayoutSettings settings;
    settings.text = m_Text.data();
    settings.length = length;
    settings.font = m_Font;
    settings.color = m_Color;
    settings.size = m_Size;
    settings.maxWidth = m_WrapWidth;
    settings.maxHeight = FLT_MAX;
    settings.richText = m_RichText;
    settings.style = m_Style;
    settings.sizeScale = 1.0f;
    settings.lineSpacing = m_LineSpacing;
    settings.characterScale = m_CharacterScale;
    settings.sizeRatio = 1.0f;
    settings.alignment = m_Alignment;
    // The upper bound is tested before the cast because converting a float beyond the int32_t
    // range is undefined. Fractions are cut off, and 0 or less becomes 0.
    settings.tabSize = m_TabSize >= 2.0e9f ? 2000000000 : m_TabSize > 0.0f ? static_cast<int32_t>(m_TabSize) : 0;
    settings.flags = m_Flags;
    TextLayout layout;
    layout.Prepare(settings, vertices.data(), vertices.size());
    // Six indices per character, two triangles for each quad.
    layout.ReserveIndices(6 * static_cast<size_t>(std::max(layout.GetCharacterCount(), 0)));
    uint32_t overrides = 0;
    // The result is not used: a line that did not fit does not stop the mesh from being filled
    // with what was laid out. The warning about overrides is given by GetTextMeshGenerator
    // instead.
    layout.LayOut(overrides);
    m_Rect = layout.GetExtents();

    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateTextMesh();
        m_MeshID = m_Mesh->GetInstanceID();
    }
    else
        m_Mesh->Clear(false);
    // The fill function takes one array per material, side by side, so the layout's index lists
    // are copied into that form.
    dynamic_array<uint16_t> indices[kMaxTextMaterials];
    for (int32_t m = 0; m < kMaxTextMaterials; ++m)
        indices[m] = layout.GetIndices(m);
    // The layout's vertex count is passed, not the buffer size, because cut lines or the character
    // limit can leave the end of the buffer unused.
    g_Fill(*m_Mesh, vertices.data(), layout.GetVertexCount(), indices, layout.GetMaterialCount(), m_Rect);
    // Copied because the layout object ends with this function, while the cursor functions need
    // the positions later.
    m_CursorPositions.assign(layout.GetPenPositions().begin(), layout.GetPenPositions().end());
}

TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int32_t length, FontImpl* font, int32_t anchor, int32_t alignment,
    bool richText, uint32_t flags, ColorRGBA32 color, int32_t size, float wrapWidth, float tabSize, float lineSpacing, float characterScale,
    int32_t style)
{
    if (font == nullptr)
    {
        Font* builtin = GetBuiltinFont();
        if (builtin == nullptr)
            return nullptr;
        font = &builtin->GetImpl();
    }
    // With length 0 the text pointer is not read, so null is accepted as an empty text.
    if (text == nullptr || length < 0)
        length = 0;
    wrapWidth = Sanitised(wrapWidth, 0.0f);
    tabSize = Sanitised(tabSize, 4.0f);
    lineSpacing = Sanitised(lineSpacing, 1.0f);
    characterScale = (characterScale > 0.0f && std::isfinite(characterScale)) ? characterScale : 1.0f;
    const bool dynamic = font->IsDynamic();
    // Worked out before size and style are zeroed below, as the request can no longer be seen
    // afterwards.
    const bool asksOverride = !dynamic && (size != 0 || style != 0);
    if (dynamic)
        size = std::min(size, kMaxFontSize);
    else
    {
        // Zeroing what a static font ignores lets requests that differ only in size or style share
        // one generator.
        size = 0;
        style = 0;
    }
    // Alignment 3 follows the anchor's column: anchor 5 gives 5 % 3 = 2, right.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;
    const int32_t fontID = font->GetOwner().GetInstanceID();

    dynamic_array<TextMeshGenerator*>& generators = Generators();
    for (TextMeshGenerator* g : generators)
    {
        // Anchor 9 accepts a generator with any anchor and alignment, so such a caller must read
        // both from the result.
        if (g->m_FontID != fontID || (anchor != 9 && (g->m_Anchor != anchor || g->m_Alignment != alignment)))
            continue;
        if (g->m_WrapWidth != wrapWidth || g->m_TabSize != tabSize || g->m_LineSpacing != lineSpacing || !SameText(g->m_Text, text, length) ||
            g->m_Size != size || g->m_CharacterScale != characterScale || g->m_Style != style || g->m_RichText != richText ||
            g->m_Flags != flags || g->m_Color != color)
            continue;
        // A hit counts as use and keeps CleanupUnusedGenerators from dropping the generator.
        g->m_LastUsedFrame = GetCurrentFrameForFonts();
        return g;
    }
    // Reached only on a miss, so a text requested again every frame does not repeat the warning
    // while it is cached.
    if (asksOverride)
        WarningStringObject("Font size and style overrides are only supported for dynamic fonts.", fontID);
    TextMeshGenerator* g = new TextMeshGenerator();
    g->m_FontID = fontID;
    g->m_Font = font;
    g->m_Flags = flags;
    g->m_WrapWidth = wrapWidth;
    g->m_Alignment = alignment;
    g->m_LineSpacing = lineSpacing;
    g->m_TabSize = tabSize;
    g->m_RichText = richText;
    g->m_Size = size;
    g->m_CharacterScale = characterScale;
    g->m_Style = style;
    g->m_Color = color;
    g->m_Anchor = anchor == 9 ? 0 : anchor;
    // The text is copied, so the caller may free its buffer after the call.
    if (length > 0)
        g->m_Text.assign(text, text + length);
    // The generator joins the cache only once it is complete, so a lookup made during generation
    // cannot return it half built.
    g->Generate();
    g->m_LastUsedFrame = GetCurrentFrameForFonts();
    generators.push_back(g);
    return g;
}

Vector2f GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    index = index < 0 ? 0 : std::min(index, static_cast<int32_t>(generator.m_Text.size()));
    // True from index 16383 on, where 4 x 16383 + 4 = 65536; 16382 still passes. The 64-bit
    // product cannot overflow.
    if (int64_t(4) * index + 4 >= 65536)
        index = kMaxTextCharacters;
    const dynamic_array<Vector2f>& cursors = generator.GetCursorPositions();
    const Vector2f offset = generator.GetAnchorOffset(rect);
    if (cursors.empty())
        return offset;
    // Cut lines leave fewer positions than characters, so the index is limited once more to the
    // last one.
    const Vector2f& c = cursors[std::min(static_cast<size_t>(index), cursors.size() - 1)];
    return Vector2f(c.x + offset.x, c.y + offset.y);
}

// Binary search over the pen positions, which must be ordered by line from top to bottom and by x
// within a line.
int32_t GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect, Vector2f point)
{
    const Vector2f offset = generator.GetAnchorOffset(rect);
    const Vector2f local(point.x - offset.x, point.y - offset.y);
    // When the font is gone this is 0. The two y tests below then cover every position, and the
    // search ends at the last one whose y is not below the point.
    const float h = generator.GetLineHeight();
    const dynamic_array<Vector2f>& c = generator.GetCursorPositions();
    int32_t lo = 0, hi = static_cast<int32_t>(c.size()) - 1;
    while (lo <= hi)
    {
        const int32_t mid = lo + (hi - lo) / 2;
        const Vector2f& at = c[static_cast<size_t>(mid)];
        if (at.y <= local.y - h)
        {
            lo = mid + 1;
            continue;
        }
        if (at.y > local.y)
        {
            hi = mid - 1;
            continue;
        }
        const bool nextOnLine = mid + 1 < static_cast<int32_t>(c.size()) && c[static_cast<size_t>(mid) + 1].y == at.y;
        const float nextX = nextOnLine ? c[static_cast<size_t>(mid) + 1].x : at.x + 10000.0f;
        if ((at.x + nextX) * 0.5f < local.x)
        {
            lo = mid + 1;
            continue;
        }
        const bool previousOnLine = mid > 0 && c[static_cast<size_t>(mid) - 1].y == at.y;
        const float previousX = previousOnLine ? c[static_cast<size_t>(mid) - 1].x : at.x - 10000.0f;
        if ((previousX + at.x) * 0.5f <= local.x)
            return mid;
        hi = mid - 1;
    }
    // Without a direct match hi is the last position before the point. It is -1 for an empty list
    // or a point above the first line, and index 0 is returned then.
    return std::max(hi, 0);
}

void DestroyCachedGenerators()
{
    if (g_Generators == nullptr)
        return;
    dynamic_array<TextMeshGenerator*>& generators = *g_Generators;
    while (!generators.empty())
    {
        // Taken out of the array before deletion, so the cache never holds a dead pointer. The
        // array itself stays allocated for later requests.
        TextMeshGenerator* g = generators.back();
        generators.pop_back();
        delete g;
    }
}

void CleanupUnusedGenerators()
{
    if (g_Generators == nullptr)
        return;
    const int32_t frame = GetCurrentFrameForFonts();
    dynamic_array<TextMeshGenerator*>& generators = *g_Generators;
    // Runs backwards so that erasing an entry moves only those already visited. A generator last
    // used in frame 10 survives through frame 15 and goes in frame 16.
    for (size_t i = generators.size(); i-- > 0;)
        if (frame - generators[i]->GetLastUsedFrame() > kFramesKept)
        {
            TextMeshGenerator* g = generators[i];
            generators.erase(generators.begin() + i);
            delete g;
        }
}

size_t GetCachedGeneratorCount()
{
    return g_Generators != nullptr ? g_Generators->size() : 0;
}
} // namespace TextRendering
