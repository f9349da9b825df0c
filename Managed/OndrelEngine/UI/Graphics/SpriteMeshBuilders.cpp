// The sprite graphic's meshes: one quad (plain), nine quads around the borders (nine-slice), a
// grid of repeated tiles with border strips (repeat, capped at 65,000 vertices by enlarging the
// tiles) and a partly filled quad (linear or radial fill). Positions are in the rect transform's
// local space; texture coordinates come from the sprite's data, so packed sprites work unchanged.
#include <cmath>
#include <cstdint>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Sprites/DataUtility.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

namespace OndrelEngine::UI
{
namespace
{
constexpr double kMaxQuads = 16250.0;           // 65,000 vertices
// Each unit of nW + nH costs two quads, and the four corners add two more units, so half of this
// value, 8123, is the largest sum of both counts: (8123 + 2) x 8 is exactly 65,000 vertices.
constexpr double kMaxBorderOnlyTiles = 16246.0; // strips only: (nW + nH + 2) x 8 vertices
constexpr float kRadialCutoff = 0.001f;
constexpr float kHalfPi = 1.5707964f;

// A float tile quotient as a count: saturated at the 64-bit range, NaN as 0 (a plain cast of
// either is undefined).
int64_t SaturatedCount(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands here
    // together with zero and negative values.
    if (!(value > 0.0))
        return 0;
    // The bound is 2^63, one more than the largest int64_t, so the test has to be >= for the cast
    // below to stay in range.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

// Negative input ends up as 0, so callers that need at least one tile raise the result to 1
// themselves.
int64_t FloorCount(double value)
{
    return SaturatedCount(std::floor(value));
}

// A non-negative index of four for any fill start (the property takes any value): the two low
// bits of the two's-complement value are its remainder modulo 4.
int32_t Mod4(int64_t value)
{
    // For example -1 gives 3 and 5 gives 1; the % operator would give -1 for the former and index
    // outside a quad.
    return static_cast<int32_t>(value & 3);
}

// Mathf.Clamp01 and Mathf.Lerp, inlined into the mesh loops (NaN passes through as there).
inline float MeshClamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}
inline float MeshLerp(float a, float b, float t)
{
    // The clamp on t keeps the result between a and b, so a cut can move a corner along the quad
    // but not beyond it.
    return a + (b - a) * MeshClamp01(t);
}

Vector4 OuterUv(mr::Ref<Sprite> sprite)
{
    return IsNull(sprite) ? Vector4() : Sprites::DataUtility::GetOuterUV(sprite);
}
Vector4 InnerUv(mr::Ref<Sprite> sprite)
{
    return IsNull(sprite) ? Vector4() : Sprites::DataUtility::GetInnerUV(sprite);
}
Vector4 PaddingOf(mr::Ref<Sprite> sprite)
{
    return IsNull(sprite) ? Vector4() : Sprites::DataUtility::GetPadding(sprite);
}
Vector4 BorderOf(mr::Ref<Sprite> sprite)
{
    return IsNull(sprite) ? Vector4() : sprite->get_border();
}
Vector4 Scaled(Vector4 v, float divisor)
{
    return Vector4(v.x / divisor, v.y / divisor, v.z / divisor, v.w / divisor);
}
} // namespace

// Chooses the builder for the current draw mode. The aspect setting reaches just the plain and
// fill builders; nine-slice and repeat use the whole snapped rect. An unknown mode value leaves
// the builder untouched, not even cleared.
void SpriteGraphic::OnPopulateMesh(mr::Ref<VertexHelper> builder)
{
    if (IsNull(get_ShownSprite()))
    {
        Base::OnPopulateMesh(builder);
        return;
    }
    switch (drawMode)
    {
    case SpriteDrawMode::Plain:
        BuildPlainMesh(builder, keepAspect);
        break;
    case SpriteDrawMode::NineSlice:
        BuildNineSliceMesh(builder);
        break;
    case SpriteDrawMode::Repeat:
        BuildRepeatMesh(builder);
        break;
    case SpriteDrawMode::Fill:
        BuildFillMesh(builder, keepAspect);
        break;
    default:
        break;
    }
}

// Returns the edges of the drawn area as (left, bottom, right, top), not as position and size. The
// rect is first fitted to the sprite's aspect if asked, then inset by the sprite's padding as a
// share of its size. Padding of 10 on the left of a 100 wide sprite gives fx0 = 0.1, so a 200 wide
// rect starts drawing 20 units in.
Vector4 SpriteGraphic::ComputeDrawRect(bool preserveAspect)
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    const Vector4 pad = PaddingOf(shown);
    Vector2 size;
    if (!IsNull(shown))
    {
        const Rect spriteRect = shown->get_rect();
        size = Vector2(spriteRect.m_Width, spriteRect.m_Height);
    }
    Rect r = PixelSnappedRect();
    const float w = static_cast<float>(Mathf::RoundToInt(size.x));
    const float h = static_cast<float>(Mathf::RoundToInt(size.y));
    // A sprite under half a pixel rounds to 0: the padding cannot be a share of it, so the
    // whole rect is used on that axis.
    const float fx0 = w != 0.0f ? pad.x / w : 0.0f;
    const float fx1 = w != 0.0f ? (w - pad.z) / w : 1.0f;
    const float fy0 = h != 0.0f ? pad.y / h : 0.0f;
    const float fy1 = h != 0.0f ? (h - pad.w) / h : 1.0f;
    // A sprite with no size on either axis has no ratio to keep. If just one axis is zero, or the
    // rect is flat, the ratio becomes infinite, NaN or 0; the finite test below filters out the
    // first two.
    if (preserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.m_Width / r.m_Height;
        if (std::isfinite(spriteRatio) && std::isfinite(rectRatio))
        {
            const Vector2 pivot = get_rectTransform()->get_pivot();
            // A sprite wider than the rect keeps the width and gives up height, otherwise the
            // reverse. The freed space is split by the pivot: a 100x50 sprite in a 200x200 rect
            // becomes 200x100, and with pivot.y = 0.5 its bottom moves up by 50. With pivot.y = 0
            // the bottom edge stays in place, with 1 the top edge does.
            if (spriteRatio > rectRatio)
            {
                const float oldHeight = r.m_Height;
                r.m_Height = r.m_Width * (1.0f / spriteRatio);
                r.m_YMin += (oldHeight - r.m_Height) * pivot.y;
            }
            else
            {
                const float oldWidth = r.m_Width;
                r.m_Width = r.m_Height * spriteRatio;
                r.m_XMin += (oldWidth - r.m_Width) * pivot.x;
            }
        }
    }
    // The fractions are applied after the aspect fit, so the padding scales with the size actually
    // drawn.
    return Vector4(r.m_XMin + r.m_Width * fx0, r.m_YMin + r.m_Height * fy0, r.m_XMin + r.m_Width * fx1, r.m_YMin + r.m_Height * fy1);
}

void SpriteGraphic::BuildPlainMesh(mr::Ref<VertexHelper> builder, bool preserveAspect)
{
    const Vector4 v = ComputeDrawRect(preserveAspect);
    const Vector4 u = OuterUv(get_ShownSprite());
    const Color32 c = Color32::FromColor(get_color());
    // The triangles below use the fixed indices 0 to 3, so the builder has to be empty before the
    // vertices go in.
    builder->Clear();
    // Corners run bottom-left, top-left, top-right, bottom-right, the same order the fill code
    // relies on. Both triangles share the diagonal from vertex 0 to vertex 2.
    builder->AddVertex(Vector3(v.x, v.y, 0.0f), c, Vector2(u.x, u.y));
    builder->AddVertex(Vector3(v.x, v.w, 0.0f), c, Vector2(u.x, u.w));
    builder->AddVertex(Vector3(v.z, v.w, 0.0f), c, Vector2(u.z, u.w));
    builder->AddVertex(Vector3(v.z, v.y, 0.0f), c, Vector2(u.z, u.y));
    builder->AddTriangle(0, 1, 2);
    builder->AddTriangle(2, 3, 0);
}

void SpriteGraphic::BuildNineSliceMesh(mr::Ref<VertexHelper> builder)
{
    // Without borders there is nothing to slice, and one stretched quad gives the same picture.
    // The aspect is not preserved here either, as in the sliced case.
    if (!get_HasBorder())
    {
        BuildPlainMesh(builder, false);
        return;
    }
    mr::Ref<Sprite> shown = get_ShownSprite();
    const Vector4 outer = OuterUv(shown);
    const Vector4 inner = InnerUv(shown);
    const float ppu = get_PixelsPerUnit();
    const Rect d = PixelSnappedRect();
    const Vector4 border = FitBordersToRect(Scaled(BorderOf(shown), ppu), d);
    const Vector4 pad = Scaled(PaddingOf(shown), ppu);

    Statics& s = S();
    mr::Array<Vector2> edges = s.sliceEdges;
    mr::Array<Vector2> uvs = s.sliceUvs;
    // Four points describe the whole 4x4 grid: their x values are the column lines and their y
    // values the row lines. The outer lines are inset by the padding, while the inner ones are
    // measured from the rect itself. With m_XMin = -50, width 100, no padding, and borders of 10
    // left and 20 right, the columns are at -50, -40, 30 and 50.
    edges[0] = Vector2(pad.x + d.m_XMin, pad.y + d.m_YMin);
    edges[1] = Vector2(border.x + d.m_XMin, border.y + d.m_YMin);
    edges[2] = Vector2(d.m_Width - border.z + d.m_XMin, d.m_Height - border.w + d.m_YMin);
    edges[3] = Vector2(d.m_Width - pad.z + d.m_XMin, d.m_Height - pad.w + d.m_YMin);
    // The texture grid has the same layout as the position grid, so one pair of indices addresses
    // matching cells in both. The two arrays are shared scratch space; all four entries of each
    // are rewritten on every call before they are read.
    uvs[0] = Vector2(outer.x, outer.y);
    uvs[1] = Vector2(inner.x, inner.y);
    uvs[2] = Vector2(inner.z, inner.w);
    uvs[3] = Vector2(outer.z, outer.w);

    builder->Clear();
    const Color32 color = Color32::FromColor(get_color());
    VertexHelper& out = *builder;
    // Nine quads of four vertices and six indices. Without the centre eight are appended and the
    // extra room stays unused.
    out.Reserve(36, 54);
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            if (!drawCentre && x == 1 && y == 1)
                continue;
            // Cell (x, y) takes its horizontal span from entries x and x + 1 and its vertical span
            // from entries y and y + 1, which is why the two corners mix components of different
            // points.
            out.AppendQuad(Vector2(edges[x].x, edges[y].y), Vector2(edges[x + 1].x, edges[y + 1].y), color, Vector2(uvs[x].x, uvs[y].y),
                Vector2(uvs[x + 1].x, uvs[y + 1].y));
        }
    }
}

void SpriteGraphic::BuildRepeatMesh(mr::Ref<VertexHelper> builder)
{
    mr::Ref<Sprite> shown = get_ShownSprite();
    const Vector4 outer = OuterUv(shown);
    const Vector4 inner = InnerUv(shown);
    Vector4 border = BorderOf(shown);
    Vector2 spriteSize(100.0f, 100.0f);
    if (!IsNull(shown))
    {
        const Rect spriteRect = shown->get_rect();
        spriteSize = Vector2(spriteRect.m_Width, spriteRect.m_Height);
    }
    const Rect d = PixelSnappedRect();
    const float ppu = get_PixelsPerUnit();
    // The tile is the sprite's inner part in canvas units: a 100 pixel sprite with 10 pixel
    // borders at 2 pixels per unit gives (100 - 10 - 10) / 2 = 40. This has to come before the
    // next step, which replaces the pixel borders with fitted canvas ones.
    float tileW = (spriteSize.x - border.x - border.z) / ppu;
    float tileH = (spriteSize.y - border.y - border.w) / ppu;
    border = FitBordersToRect(Scaled(border, ppu), d);
    const Vector2 uvMin(inner.x, inner.y);
    const Vector2 uvMax(inner.z, inner.w);
    // These limits of the tiled interior are relative to the rect's lower-left corner; the offset
    // is added as quads are appended. That lets the border strips use plain 0 and the rect's width
    // and height as their outer edges.
    const float xMin = border.x;
    const float xMax = d.m_Width - border.z;
    const float yMin = border.y;
    const float yMax = d.m_Height - border.w;
    const Vector2 offset(d.m_XMin, d.m_YMin);

    builder->Clear();
    // Borders that take up the whole sprite leave no inner part to repeat, so one tile spans the
    // interior. If the interior is empty too, the quotient further down is 0 / 0, which
    // SaturatedCount turns into a count of 0.
    if (tileW <= 0.0f)
        tileW = xMax - xMin;
    if (tileH <= 0.0f)
        tileH = yMax - yMin;

    const bool hasBorder = get_HasBorder();
    bool wraps = false;
    if (!IsNull(shown) && !hasBorder && !shown->get_packed())
    {
        // A sprite still waiting for its atlas has no texture to wrap.
        mr::Ref<Texture2D> texture = shown->get_texture();
        // Hardware wrapping repeats the entire texture, so it can stand in for tiles just where
        // the sprite has no borders and is not packed among others.
        wraps = !IsNull(texture) && texture->get_wrapMode() == TextureWrapMode::Repeat;
    }
    if (IsNull(shown) || wraps)
    {
        // The quad's texture coordinates run past 1 and the sampler does the repeating: an
        // interior 250 wide with tiles of 100 gives a scale of 2.5, so 0..1 becomes 0..2.5. One
        // quad is enough however many tiles show.
        const Vector2 scale((xMax - xMin) / tileW, (yMax - yMin) / tileH);
        if (drawCentre)
            AppendQuad(builder, Vector2(xMin + offset.x, yMin + offset.y), Vector2(xMax + offset.x, yMax + offset.y),
                Color32::FromColor(get_color()), Vector2(uvMin.x * scale.x, uvMin.y * scale.y), Vector2(uvMax.x * scale.x, uvMax.y * scale.y));
        return;
    }

    int64_t nW = 0;
    int64_t nH = 0;
    auto logTooMany = [this]() {
        Debug::LogError(
            mr::String::Format(mr::String::FromUtf8(SpriteGraphicText::kTooManyTiles), get_gameObject()->get_name()), mr::Ref<Object>(this));
    };
    // Stretches the tiles so that the reduced counts still cover the interior exactly. It reads nW
    // and nH by reference, so they must be final and above zero when it runs.
    auto recomputeTiles = [&]() {
        tileW = (xMax - xMin) / static_cast<float>(nW);
        tileH = (yMax - yMin) / static_cast<float>(nH);
    };
    if (drawCentre)
    {
        // Rounding up counts the cut-off tile at the end: 250 / 100 gives 3 tiles, the last one
        // half wide.
        nW = SaturatedCount(std::ceil(static_cast<double>((xMax - xMin) / tileW)));
        nH = SaturatedCount(std::ceil(static_cast<double>((yMax - yMin) / tileH)));
        // Borders add a column on both sides and a row at both ends, corners included, so the grid
        // is (nW + 2) x (nH + 2) quads. The product is formed in double because saturated counts
        // would overflow an integer.
        const double edge = hasBorder ? 2.0 : 0.0;
        const double vertices = (static_cast<double>(nW) + edge) * (static_cast<double>(nH) + edge) * 4.0;
        if (vertices > 65000.0)
        {
            logTooMany();
            // A zero count has nothing to enlarge (and would divide by zero).
            if (nW > 0 && nH > 0)
            {
                const double ratio = (static_cast<double>(nW) + edge) / (static_cast<double>(nH) + edge);
                const double t = std::sqrt(kMaxQuads / ratio);
                nW = std::max<int64_t>(1, FloorCount(t - edge));
                nH = std::max<int64_t>(1, FloorCount(ratio * t - edge));
                // A count raised to 1 leaves the other within the cap.
                const int64_t edgeCount = hasBorder ? 2 : 0;
                nH = std::min<int64_t>(nH, std::max<int64_t>(1, FloorCount(kMaxQuads / double(nW + edgeCount)) - edgeCount));
                recomputeTiles();
            }
        }
    }
    else if (hasBorder)
    {
        // With the centre left out, just the strips and corners cost vertices, so the load grows
        // with the sum of the counts and not with their product.
        nW = SaturatedCount(std::ceil(static_cast<double>((xMax - xMin) / tileW)));
        nH = SaturatedCount(std::ceil(static_cast<double>((yMax - yMin) / tileH)));
        if ((static_cast<double>(nH) + static_cast<double>(nW) + 2.0) * 2.0 * 4.0 > 65000.0)
        {
            logTooMany();
            if (nW > 0 && nH > 0)
            {
                const double ratio = static_cast<double>(nW) / static_cast<double>(nH);
                const double across = kMaxBorderOnlyTiles / (2.0 * (1.0 + ratio));
                nW = std::max<int64_t>(1, FloorCount(across));
                nH = std::max<int64_t>(1, FloorCount(ratio * across));
                nH = std::min<int64_t>(nH, std::max<int64_t>(1, static_cast<int64_t>(kMaxBorderOnlyTiles / 2.0) - nW));
                recomputeTiles();
            }
        }
    }

    // One colour for the whole mesh, and room for every quad at once.
    const Color32 color = Color32::FromColor(get_color());
    VertexHelper& out = *builder;
    {
        // For 3 x 2 tiles with borders and centre this is 6 + 10 + 4 = 20 quads, the same as (3 +
        // 2) x (2 + 2), and so 80 vertices and 120 indices. Working in double lets the range test
        // below run before the casts to int32_t.
        const double centre = drawCentre ? double(nW) * double(nH) : 0.0;
        const double strips = hasBorder ? 2.0 * (double(nW) + double(nH)) + 4.0 : 0.0;
        const double quads = centre + strips;
        // Counts past the cap only happen when the cap could not be applied (a zero count on
        // the other axis); the lists grow as they go then.
        if (quads > 0.0 && quads <= kMaxQuads + 8.0)
            out.Reserve(static_cast<int32_t>(quads) * 4, static_cast<int32_t>(quads) * 6);
    }
    if (drawCentre && nH > 0)
    {
        // The upper texture corner of the current tile. It stays at uvMax for whole tiles and is
        // pulled back for those that cross the interior's edge.
        Vector2 clip = uvMax;
        for (int64_t j = 0; j < nH; ++j)
        {
            // Edges are computed from the index and not by adding up tile sizes, so rounding
            // errors do not build up, and a row's top uses the same expression as the next row's
            // bottom.
            const float y1 = yMin + static_cast<float>(j) * tileH;
            float y2 = yMin + static_cast<float>(j + 1) * tileH;
            if (y2 > yMax)
            {
                // The texture is cut by the same share as the tile: with tiles of 100 and yMax =
                // 250, the third row spans 200 to 300, so 50 / 100 of the texture height remains.
                // It needs the uncut y2, hence the order of these two lines.
                clip.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            // The last tile of the previous row may have cut clip.x, so each row starts again from
            // the full width.
            clip.x = uvMax.x;
            for (int64_t i = 0; i < nW; ++i)
            {
                const float x1 = xMin + static_cast<float>(i) * tileW;
                float x2 = xMin + static_cast<float>(i + 1) * tileW;
                if (x2 > xMax)
                {
                    clip.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                out.AppendQuad(Vector2(x1 + offset.x, y1 + offset.y), Vector2(x2 + offset.x, y2 + offset.y), color, uvMin, clip);
            }
        }
    }
    if (!hasBorder)
        return;

    auto quad = [&](float x1, float y1, float x2, float y2, Vector2 uv0, Vector2 uv1) {
        out.AppendQuad(Vector2(x1 + offset.x, y1 + offset.y), Vector2(x2 + offset.x, y2 + offset.y), color, uv0, uv1);
    };
    Vector2 clip = uvMax;
    // The left and right strips follow the same row heights and cuts as the centre tiles, so their
    // pattern lines up with the rows beside them. Across, they show the texture between the outer
    // and inner coordinates and fill the border's width without repeating.
    for (int64_t j = 0; j < nH; ++j)
    {
        const float y1 = yMin + static_cast<float>(j) * tileH;
        float y2 = yMin + static_cast<float>(j + 1) * tileH;
        if (y2 > yMax)
        {
            clip.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        quad(0.0f, y1, xMin, y2, Vector2(outer.x, uvMin.y), Vector2(uvMin.x, clip.y));
        quad(xMax, y1, d.m_Width, y2, Vector2(uvMax.x, uvMin.y), Vector2(outer.z, clip.y));
    }
    clip.x = uvMax.x;
    // The bottom and top strips repeat along x with the centre's column widths and cuts, and take
    // their height from the border.
    for (int64_t i = 0; i < nW; ++i)
    {
        const float x1 = xMin + static_cast<float>(i) * tileW;
        float x2 = xMin + static_cast<float>(i + 1) * tileW;
        if (x2 > xMax)
        {
            clip.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        quad(x1, 0.0f, x2, yMin, Vector2(uvMin.x, outer.y), Vector2(clip.x, uvMin.y));
        quad(x1, yMax, x2, d.m_Height, Vector2(uvMin.x, uvMax.y), Vector2(clip.x, outer.w));
    }
    // The corners are drawn once and do not repeat. They are added even if a tile count is zero,
    // since they depend on the borders alone.
    quad(0.0f, 0.0f, xMin, yMin, Vector2(outer.x, outer.y), Vector2(uvMin.x, uvMin.y));
    quad(xMax, 0.0f, d.m_Width, yMin, Vector2(uvMax.x, outer.y), Vector2(outer.z, uvMin.y));
    quad(0.0f, yMax, xMin, d.m_Height, Vector2(outer.x, uvMax.y), Vector2(uvMin.x, outer.w));
    quad(xMax, yMax, d.m_Width, d.m_Height, Vector2(uvMax.x, uvMax.y), Vector2(outer.z, outer.w));
}

namespace
{
// The fill quad's corners (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right) set to a
// share of the rectangle (x0, y0, x1, y1), given as fractions of it: 0, 0.5 or 1, which the
// clamping lerp would leave as they are.
template <class Point>
void SetSubQuad(Point* quad, Vector4 v, float fx0, float fy0, float fx1, float fy1)
{
    // The input holds edges (left, bottom, right, top), for positions and texture coordinates
    // alike. Calling this with the same fractions for both keeps the texture in place on the part
    // of the quad that is drawn.
    const float left = v.x + (v.z - v.x) * fx0;
    const float right = v.x + (v.z - v.x) * fx1;
    const float bottom = v.y + (v.w - v.y) * fy0;
    const float top = v.y + (v.w - v.y) * fy1;
    quad[0] = Point(left, bottom);
    quad[1] = Point(left, top);
    quad[2] = Point(right, top);
    quad[3] = Point(right, bottom);
}
// The radial cut of one corner of a quad (four corners, or four texture coordinates) in place;
// only x and y take part.
template <class Point>
void CutCornerInPlace(Point* p, float cos, float sin, bool invert, int32_t corner)
{
    // i0 is the corner the cut turns around, i2 the one opposite, i1 and i3 its neighbours. On an
    // even corner i1 lies above or below the pivot and i3 beside it; on an odd corner these roles
    // swap, which is why there are two mirrored branches. In both, a plain cut keeps the part
    // along the pivot's horizontal edge and an inverted cut the part along its vertical edge.
    const int32_t i0 = Mod4(corner);
    const int32_t i1 = Mod4(int64_t(corner) + 1);
    const int32_t i2 = Mod4(int64_t(corner) + 2);
    const int32_t i3 = Mod4(int64_t(corner) + 3);
    float c = cos;
    float s = sin;
    if ((corner & 1) == 1)
    {
        // Dividing by the larger component extends the ray from the unit circle to the quad's
        // border. The component that becomes 1 tells which side is hit, the other how far along
        // it.
        if (s > c)
        {
            c /= s;
            s = 1.0f;
            if (invert)
            {
                // The opposite corner is read before it is overwritten on the next line; swapping
                // the two would lose the quad's width.
                p[i1].x = MeshLerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        }
        else if (c > s)
        {
            s /= c;
            c = 1.0f;
            if (!invert)
            {
                p[i2].y = MeshLerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        }
        else
        {
            c = 1.0f;
            s = 1.0f;
        }
        if (!invert)
            p[i3].x = MeshLerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = MeshLerp(p[i0].y, p[i2].y, s);
        return;
    }
    // Example for corner 0 of a unit square at 30 degrees: c = 0.866 and s = 0.5 become 1 and
    // 0.577, so the ray leaves through the right side at height 0.577. A plain cut moves the
    // top-left and top-right corners onto that point, leaving the triangle below the ray.
    if (c > s)
    {
        s /= c;
        c = 1.0f;
        if (!invert)
        {
            p[i1].y = MeshLerp(p[i0].y, p[i2].y, s);
            p[i2].y = p[i1].y;
        }
    }
    else if (s > c)
    {
        c /= s;
        s = 1.0f;
        if (invert)
        {
            p[i2].x = MeshLerp(p[i0].x, p[i2].x, c);
            p[i3].x = p[i2].x;
        }
    }
    else
    {
        // At 45 degrees the ray meets the opposite corner, so no corner but one neighbour has to
        // move.
        c = 1.0f;
        s = 1.0f;
    }
    // The last neighbour is moved onto the ray's end point. The coordinate of the opposite corner
    // read here is the one the branches above left unchanged for this value of invert.
    if (invert)
        p[i3].y = MeshLerp(p[i0].y, p[i2].y, s);
    else
        p[i1].x = MeshLerp(p[i0].x, p[i2].x, c);
}

template <class Point, class Uv>
bool CutQuadInPlace(Point* corners, Uv* uvs, float fraction, bool invert, int32_t corner)
{
    // False tells the caller to drop the quad; nothing has been written to either array by then.
    if (fraction < kRadialCutoff)
        return false;
    // Going from one corner to the next swaps which edge, horizontal or vertical, a clockwise
    // sweep starts from. Flipping the flag on odd corners keeps the sweep in the same direction
    // for all four.
    if ((corner & 1) == 1)
        invert = !invert;
    // A nearly full plain cut leaves the quad as it is. An inverted cut needs no such exit: at
    // fraction 1 its angle is 0 and no corner moves.
    if (!invert && fraction > 0.999f)
        return true;
    float angle = MeshClamp01(fraction);
    // An inverted cut keeps the part beyond the ray, so it turns the ray by the complement: a
    // fraction of 0.25 puts it at 67.5 degrees and keeps the 22.5 degrees up to the vertical edge.
    if (invert)
        angle = 1.0f - angle;
    angle *= kHalfPi;
    float s, c;
    ::sincosf(angle, &s, &c); // one call for both: the fill's costliest step
    // Positions and texture coordinates are cut with the same sine and cosine, so the picture is
    // cropped and not distorted. Both must still be upright rectangles in the usual corner order
    // at this point.
    CutCornerInPlace(corners, c, s, invert, corner);
    CutCornerInPlace(uvs, c, s, invert, corner);
    return true;
}

// The quads of a fill, set and cut in place in the next free slots on the stack (a quad the cut
// keeps takes its slot), then appended with one growth of the builder. The slots start
// unwritten: every one is set before it is kept.
struct FillQuads
{
    // The empty constructor together with the unions skips initialising the arrays. Sixteen
    // entries hold four quads, the most a full radial fill keeps.
    FillQuads() {}
    union
    {
        Vector3 positions[16];
    };
    union
    {
        Vector2 uvs[16];
    };
    int32_t count = 0;

    // Returns the same slot until Keep is called, so a rejected quad is simply overwritten by the
    // next. After four kept quads there is no slot left to write to.
    Vector3* NextQuad() { return positions + count * 4; }
    Vector2* NextUvs() { return uvs + count * 4; }
    void Keep() { ++count; }
    void AppendTo(VertexHelper& builder, Color32 color) const
    {
        if (count == 0)
            return;
        builder.AppendQuads(positions, uvs, count, color);
    }
};
} // namespace

void SpriteGraphic::BuildFillMesh(mr::Ref<VertexHelper> builder, bool preserveAspect)
{
    // Clearing comes before the early return, so a fill of almost nothing leaves an empty mesh and
    // not the previous one.
    builder->Clear();
    if (fillFraction < kRadialCutoff)
        return;
    Vector4 v = ComputeDrawRect(preserveAspect);
    const Vector4 u = OuterUv(get_ShownSprite());
    float tx0 = u.x, ty0 = u.y, tx1 = u.z, ty1 = u.w;
    // Linear fills shrink the rectangle and its texture range by the same share. With edges 0 and
    // 200, a fraction of 0.25 and fillStart 1, the quad covers 150 to 200 and the last quarter of
    // the texture; any other start value fills from the left.
    if (fillStyle == FillStyle::Horizontal)
    {
        const float amount = (tx1 - tx0) * fillFraction;
        if (fillStart == 1)
        {
            v.x = v.z - (v.z - v.x) * fillFraction;
            tx0 = tx1 - amount;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * fillFraction;
            tx1 = tx0 + amount;
        }
    }
    else if (fillStyle == FillStyle::Vertical)
    {
        const float amount = (ty1 - ty0) * fillFraction;
        // Here 1 fills from the top edge downwards, and any other value from the bottom upwards.
        if (fillStart == 1)
        {
            v.y = v.w - (v.w - v.y) * fillFraction;
            ty0 = ty1 - amount;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * fillFraction;
            ty1 = ty0 + amount;
        }
    }

    // The quads the fill keeps (at most four) are cut in place on the stack and appended together.
    const Color32 color = Color32::FromColor(get_color());
    FillQuads kept;
    const Vector4 t(tx0, ty0, tx1, ty1);
    SetSubQuad(kept.NextQuad(), v, 0.0f, 0.0f, 1.0f, 1.0f);
    SetSubQuad(kept.NextUvs(), t, 0.0f, 0.0f, 1.0f, 1.0f);
    // Linear fills are already trimmed, and a complete fill of any style is the whole rectangle,
    // so neither needs a radial cut.
    if (fillFraction >= 1.0f || fillStyle == FillStyle::Horizontal || fillStyle == FillStyle::Vertical)
    {
        kept.Keep();
        kept.AppendTo(*builder, color);
        return;
    }
    if (fillStyle == FillStyle::QuarterRadial)
    {
        // fillStart is the corner the fill turns around, reduced modulo 4 inside the cut: 0 is
        // bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
        if (CutQuadInPlace(kept.NextQuad(), kept.NextUvs(), fillFraction, clockwise, fillStart))
            kept.Keep();
        kept.AppendTo(*builder, color);
        return;
    }
    if (fillStyle == FillStyle::HalfRadial)
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            // Even starts split the rectangle into left and right halves, odd ones into top and
            // bottom. Starts above 1 swap the order of the halves, so that side 0 is the one a
            // clockwise fill covers first.
            const int32_t even = fillStart > 1 ? 1 : 0;
            float fx0, fx1, fy0, fy1;
            if (fillStart % 2 == 0)
            {
                fy0 = 0.0f;
                fy1 = 1.0f;
                fx0 = side == even ? 0.0f : 0.5f;
                fx1 = side == even ? 0.5f : 1.0f;
            }
            else
            {
                fx0 = 0.0f;
                fx1 = 1.0f;
                fy0 = side == even ? 0.5f : 0.0f;
                fy1 = side == even ? 1.0f : 0.5f;
            }
            SetSubQuad(kept.NextQuad(), v, fx0, fy0, fx1, fy1);
            SetSubQuad(kept.NextUvs(), t, fx0, fy0, fx1, fy1);
            // Each half takes its share of the doubled fraction, and clamping limits it to full or
            // empty. At 0.75 clockwise, side 0 gets 1.5, clamped to 1, and side 1 gets 0.5;
            // counter-clockwise the two are exchanged.
            const float value = clockwise ? fillFraction * 2.0f - float(side) : fillFraction * 2.0f - float(1 - side);
            // The corner index picks the point both halves share, the middle of one edge: bottom
            // for start 0, left for 1, top for 2, right for 3. For start 0 that is corner 3 of the
            // left half and corner 0 of the right half.
            if (CutQuadInPlace(kept.NextQuad(), kept.NextUvs(), MeshClamp01(value), clockwise, Mod4(int64_t(side) + fillStart + 3)))
                kept.Keep();
        }
        kept.AppendTo(*builder, color);
        return;
    }
    if (fillStyle == FillStyle::FullRadial)
    {
        // The settings in locals: the quads' stores could otherwise alias them and force reloads.
        const float fraction = fillFraction;
        const bool cw = clockwise;
        const int64_t start = fillStart;
        for (int32_t c = 0; c < 4; ++c)
        {
            // The quadrants are numbered like the corners of a quad: 0 bottom-left, 1 top-left, 2
            // top-right, 3 bottom-right.
            const float fx0 = c < 2 ? 0.0f : 0.5f;
            const float fx1 = c < 2 ? 0.5f : 1.0f;
            const float fy0 = (c == 0 || c == 3) ? 0.0f : 0.5f;
            const float fy1 = (c == 0 || c == 3) ? 0.5f : 1.0f;
            SetSubQuad(kept.NextQuad(), v, fx0, fy0, fx1, fy1);
            SetSubQuad(kept.NextUvs(), t, fx0, fy0, fx1, fy1);
            // k is the quadrant's place in a clockwise fill; counter-clockwise uses 3 - k. At a
            // fraction of 0.6 clockwise from start 0, the values 2.4 - k clamp to 1, 1, 0.4 and 0:
            // two full quadrants, one partial and one dropped.
            const int32_t k = Mod4(int64_t(c) + start);
            const float value = cw ? fraction * 4.0f - float(k) : fraction * 4.0f - float(3 - k);
            // The corner opposite the quadrant's own number is the centre of the whole rectangle,
            // for example the top-right corner of the bottom-left quadrant, so the four cuts turn
            // around one common point.
            if (CutQuadInPlace(kept.NextQuad(), kept.NextUvs(), MeshClamp01(value), cw, (c + 2) % 4))
                kept.Keep();
        }
        kept.AppendTo(*builder, color);
    }
}

void SpriteGraphic::AppendQuad(mr::Ref<VertexHelper> builder, Vector2 cornerMin, Vector2 cornerMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    builder->AppendQuad(cornerMin, cornerMax, color, uvMin, uvMax);
}

void SpriteGraphic::AppendQuad(mr::Ref<VertexHelper> builder, mr::Array<Vector3> corners, Color32 color, mr::Array<Vector3> uvs)
{
    // The first four entries are copied into stack arrays; the z of the texture coordinates is
    // dropped on the way.
    const Vector3 at[4] = {corners[0], corners[1], corners[2], corners[3]};
    const Vector2 uv[4] = {Vector2(uvs[0].x, uvs[0].y), Vector2(uvs[1].x, uvs[1].y), Vector2(uvs[2].x, uvs[2].y), Vector2(uvs[3].x, uvs[3].y)};
    builder->AppendQuad(at, color, uv);
}

// Cuts the caller's arrays in place. On false they are unchanged and the quad is not meant to be
// drawn.
bool SpriteGraphic::CutQuadRadially(mr::Array<Vector3> corners, mr::Array<Vector3> uvs, float fraction, bool invert, int32_t corner)
{
    // Short arrays raise the index error before anything is cut.
    static_cast<void>(corners[3]);
    static_cast<void>(uvs[3]);
    return CutQuadInPlace(corners.Data(), uvs.Data(), fraction, invert, corner);
}

void SpriteGraphic::CutCorner(mr::Array<Vector3> points, float cos, float sin, bool invert, int32_t corner)
{
    // The cut writes through a plain pointer, so the length has to be checked here first.
    static_cast<void>(points[3]);
    // cos and sin should belong to one angle within a quarter turn, as the cut scales by the
    // larger of the two. Any corner value works, since it is reduced modulo 4.
    CutCornerInPlace(points.Data(), cos, sin, invert, corner);
}
} // namespace OndrelEngine::UI
