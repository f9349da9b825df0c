/*
 * Turns a polyline into strip vertices in two passes. BuildLineGeometry takes one temporary block
 * for the working arrays, and PrepareLinePoints fills it with positions, segment lengths, side
 * vectors and miters. The second pass walks the slots and emits joints, ends and caps through
 * LineEmitter, which picks the plain or the lit vertex writer. Both writers advance one shared
 * cursor, whose full flag stops further output. CalculateLineVertexCount mirrors the emitting
 * loop, so the two must change together, or the room a caller reserves no longer fits the strip.
 */
#include "Runtime/Graphics/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;
using Float2 = LineBuildData::Float2;

// Used by both the count and the builder: if they clamped differently, the vertices written would
// not match the number counted.
int ClampRoundVertices(int count)
{
    return std::clamp(count, 0, kMaxLineRoundVertices);
}

// Keeps a component at magnitude 0.01 or more, with its sign.
float AwayFromZero(float v)
{
    if (std::fabs(v) >= 0.01f)
        return v;
    return std::signbit(v) ? -0.01f : 0.01f;
}

// Zero, tiny, infinite and NaN lengths all yield the fallback, so the division never sees them.
Float2 Normalize2(Float2 v, Float2 fallback)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 1e-12f && std::isfinite(length) ? Float2{v.x / length, v.y / length} : fallback;
}

Float2 Rotate(Float2 s, float angle)
{
    const float c = std::cos(angle), sn = std::sin(angle);
    return Float2{s.x * c - s.y * sn, s.x * sn + s.y * c};
}

// Serves to tell whether two edge lines are parallel. Side (0.6, 0.8) gives -0.75, and so does
// (-0.6, -0.8). A side with y of 0 gets a finite limit, because the difference of two infinities
// would be NaN. (1, 0) and (-1, 0) get opposite limits; there the determinant test in
// PrepareLinePoints catches the parallel pair.
float Slope(Float2 side)
{
    // The edge line runs perpendicular to the side: direction (-side.y, side.x).
    const float slope = side.y != 0.0f ? -side.x / side.y : (side.x >= 0.0f ? -100000.0f : 100000.0f);
    return std::clamp(slope, -100000.0f, 100000.0f);
}

float LineClamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Emits one pair or one vertex in the record's format.
class LineEmitter
{
public:
    LineEmitter(LineVertexCursor& cursor, const Matrix4x4f& output, bool lighting) : m_Cursor(cursor), m_Output(output), m_Lighting(lighting) {}

    void Vertex(Float2 xy, float z, ColorRGBA32 color, float u, float v, Float2 side)
    {
        const float position[3] = {xy.x, xy.y, z};
        if (m_Lighting)
        {
            const float s[2] = {side.x, side.y};
            PushLitLineVertex(m_Cursor, m_Output, position, color, u, v, s);
        }
        else
            PushLineVertex(m_Cursor, m_Output, position, color, u, v);
    }
    // A strip step: first with v = 1, second with v = 0; the tangent follows first → second.
    void Pair(Float2 first, Float2 second, float z, ColorRGBA32 color, float u)
    {
        // Taken from the emitted pair itself, so the tangent follows mitred and rounded joints. A
        // pair of zero width has no direction and takes (1, 0).
        const Float2 side = m_Lighting ? Normalize2(Float2{second.x - first.x, second.y - first.y}, Float2{1.0f, 0.0f}) : Float2{};
        Vertex(first, z, color, u, 1.0f, side);
        Vertex(second, z, color, u, 0.0f, side);
    }

private:
    LineVertexCursor& m_Cursor;
    const Matrix4x4f& m_Output;
    bool m_Lighting;
};

// Asks for one whole vertex, so a vertex is written entirely or not at all. The full flag latches:
// the failure is reported once per cursor and later vertices are refused.
bool WriteRoom(LineVertexCursor& cursor, size_t bytes)
{
    if (cursor.full || cursor.at == nullptr || cursor.end == nullptr || cursor.end < cursor.at ||
        static_cast<size_t>(cursor.end - cursor.at) < bytes)
    {
        if (!cursor.full)
            AssertMsg(false, "Line geometry output is full");
        cursor.full = true;
        return false;
    }
    return true;
}

void PutOutputPosition(uint8_t*& at, const Matrix4x4f& m, const float p[3])
{
    // The matrix is column-major with the translation in m[12] to m[14]. Its bottom row is not
    // read and there is no perspective divide, so it has to be affine.
    const float out[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
        m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
    std::memcpy(at, out, 12);
    at += 12;
}
} // namespace

// An interior joint takes corners + 1 pairs, an end one pair and a cap caps + 2 pairs. Four open
// points with 2 corners and 3 caps give 8 + 8 + 20 = 36. The first joint of a loop adds a single
// pair, so 5 looped points with 2 corners give 2 + 2 * 4 * 3 = 26.
uint32_t CalculateLineVertexCount(int pointCount, int numCornerVertices, int numCapVertices, bool loop)
{
    if (pointCount < (loop ? 3 : 2))
        return 0;
    // Large point counts times 65 pairs overflow 32 bits, so the sum runs in 64 bits and saturates
    // on return.
    const uint64_t n = static_cast<uint64_t>(pointCount);
    const uint64_t corners = static_cast<uint64_t>(ClampRoundVertices(numCornerVertices));
    const uint64_t caps = static_cast<uint64_t>(ClampRoundVertices(numCapVertices));
    uint64_t count;
    if (loop)
        count = corners > 0 ? 2 + 2 * (n - 1) * (corners + 1) : 2 * n;
    else
        count = 2 * n + 2 * (n - 2) * corners + (caps > 0 ? 4 * caps + 8 : 0);
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

uint32_t CalculateLineVertexCount(const LineParameters& parameters, int pointCount, bool loop)
{
    // Written as a negated comparison so that NaN is rejected too.
    if (!(parameters.widthMultiplier > 0.0f))
        return 0;
    return CalculateLineVertexCount(pointCount, parameters.numCornerVertices, parameters.numCapVertices, loop);
}

size_t LineBuildData::GetBlockSize(int slots)
{
    const size_t n = slots > 0 ? static_cast<size_t>(slots) : 0;
    // float4 positions first keep the block's 16-byte alignment for the rest.
    return n * (sizeof(float[4]) + 2 * sizeof(float) + 2 * sizeof(Float2));
}

// Cuts the block into consecutive arrays: for 5 slots, 200 bytes, the sides start at 80, the
// miters at 120, the segment lengths at 160 and the relative lengths at 180. The sizes must agree
// with GetBlockSize. Nothing is initialised here.
void LineBuildData::Attach(void* block, int slots)
{
    const size_t n = slots > 0 ? static_cast<size_t>(slots) : 0;
    uint8_t* p = static_cast<uint8_t*>(block);
    positions = reinterpret_cast<float(*)[4]>(p);
    p += n * sizeof(float[4]);
    sides = reinterpret_cast<Float2*>(p);
    p += n * sizeof(Float2);
    miters = reinterpret_cast<Float2*>(p);
    p += n * sizeof(Float2);
    segmentLengths = reinterpret_cast<float*>(p);
    p += n * sizeof(float);
    relativeLengths = reinterpret_cast<float*>(p);
    slotCount = slots;
}

void PushLineVertex(LineVertexCursor& cursor, const Matrix4x4f& output, const float position[3], ColorRGBA32 color, float u, float v)
{
    if (!WriteRoom(cursor, kLineVertexStride))
        return;
    uint8_t* at = cursor.at;
    PutOutputPosition(at, output, position);
    std::memcpy(at, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(at + 4, uv, 8);
    cursor.at += kLineVertexStride;
}

void PushLitLineVertex(LineVertexCursor& cursor, const Matrix4x4f& output, const float position[3], ColorRGBA32 color, float u, float v,
    const float side[2])
{
    if (!WriteRoom(cursor, kLineVertexStrideWithLighting))
        return;
    uint8_t* at = cursor.at;
    PutOutputPosition(at, output, position);
    const float normal[3] = {output[8], output[9], output[10]};
    // Within the vertex the normal sits at byte 12, the colour at 24, the UV at 28 and the tangent
    // at 36.
    std::memcpy(at, normal, 12);
    std::memcpy(at + 12, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(at + 16, uv, 8);
    // This is the output matrix applied to (side.y, -side.x, 0), the side turned a quarter
    // clockwise. Neither it nor the normal is normalised, so a scale in the matrix stays in both.
    const float tangent[4] = {output[0] * side[1] - output[4] * side[0], output[1] * side[1] - output[5] * side[0],
        output[2] * side[1] - output[6] * side[0], 1.0f};
    std::memcpy(at + 24, tangent, 16);
    cursor.at += kLineVertexStrideWithLighting;
}

// Attach must have run before this. The order of the passes matters: the blend reads finished
// lengths and sides, and the miters read blended sides.
bool PrepareLinePoints(LineBuildData& data, float& totalLength, const Matrix4x4f& m, const Vector3f* points, float widthMultiplier)
{
    totalLength = 1e-6f;
    const int slots = data.slotCount;
    const int given = data.pointCount;
    if (points == nullptr || slots < 2 || !(widthMultiplier > 0.0f) || !std::isfinite(widthMultiplier))
        return false;

    // 1. Line-space positions; a loop gets its last point before the first and its first two after.
    auto put = [&](int slot, const Vector3f& p) {
        float* out = data.positions[slot];
        out[0] = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        out[1] = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        out[2] = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
        out[3] = 1.0f;
        return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
    };
    if (data.loop)
    {
        for (int i = 0; i + 1 < given; ++i)
            if (!put(i + 1, points[i]))
                return false;
        // With 5 given points, points 0 to 3 fill slots 1 to 4 and point 4 is not read. Slot 0
        // then copies slot 4, slot 5 copies slot 1 and slot 6 copies slot 2, so each joint of the
        // loop has a neighbour on both sides.
        std::memcpy(data.positions[0], data.positions[given - 1], sizeof(float[4]));
        std::memcpy(data.positions[given], data.positions[1], sizeof(float[4]));
        std::memcpy(data.positions[given + 1], data.positions[2], sizeof(float[4]));
    }
    else
        for (int i = 0; i < given; ++i)
            if (!put(i, points[i]))
                return false;

    // 2-4. Lengths and side vectors. d runs from the point back to the previous one.
    const float twiceWidth = 2.0f * widthMultiplier;
    // Slot 0 has no previous point and borrows the segment of slot 1.
    auto delta = [&](int i, float d[3]) {
        const int k = std::max(i, 1);
        for (int c = 0; c < 3; ++c)
            d[c] = data.positions[k - 1][c] - data.positions[k][c];
    };
    double total = 0.0;
    for (int i = 0; i < slots; ++i)
    {
        float d[3];
        delta(i, d);
        // The wrap-around copies must not add length: with 5 given points in a loop, only slots 2
        // to 5 count, which are the four real segments. The others store 0, and BuildLineGeometry
        // relies on that when it sums distances.
        const bool counted = data.loop ? (i >= 2 && i < slots - 1) : i > 0;
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        data.segmentLengths[i] = counted ? length : 0.0f;
        total += data.segmentLengths[i];
        data.relativeLengths[i] = std::sqrt(d[0] * d[0] + d[1] * d[1]) / twiceWidth;
    }
    // Starts nonzero so that a line whose points all coincide still gets a direction.
    float lastGood[3] = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < slots; ++i)
    {
        float d[3];
        delta(i, d);
        // The limit applies to the squared length, so segments shorter than 0.001 count as
        // degenerate.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-6f)
        {
            // A degenerate segment takes the next one's direction, else the last good one.
            float next[3] = {0, 0, 0};
            if (i + 1 < slots)
                delta(i + 1, next);
            if (next[0] * next[0] + next[1] * next[1] + next[2] * next[2] >= 1e-6f)
                std::memcpy(d, next, sizeof(d));
            else
                std::memcpy(d, lastGood, sizeof(d));
        }
        else
            std::memcpy(lastGood, d, sizeof(d));

        Float2 side;
        if (data.alignment == 1)
            side = Float2{d[1], -d[0]};
        else
        {
            const float* p = data.positions[i];
            // The side is the x and y of the cross product of position and d, so it depends on
            // where the point lies from the line-space origin. Near the axis at z = -5, d = (0, 1,
            // 0) gives about (5, 0), the same direction as alignment 1. AwayFromZero keeps a point
            // at the origin from zeroing the product.
            const float y[3] = {AwayFromZero(p[0]), AwayFromZero(p[1]), AwayFromZero(p[2])};
            side = Float2{y[1] * d[2] - y[2] * d[1], y[2] * d[0] - y[0] * d[2]};
        }
        // When the side has no usable length, the slot repeats the side before it, which is why
        // slots run in rising order.
        data.sides[i] = Normalize2(side, i > 0 ? data.sides[i - 1] : Float2{1.0f, 0.0f});
    }

    // 5. Segments shorter than the line is wide blend their side toward the previous one.
    for (int i = 1; i < slots; ++i)
    {
        if ((data.loop && i >= slots - 2) || !(data.segmentLengths[i] < twiceWidth))
            continue;
        const Float2 s = data.sides[i], prev = data.sides[i - 1];
        const Float2 q{0.5f * (prev.x + s.x), 0.5f * (prev.y + s.y)};
        // k is 0 up to a relative length of 0.5 and nears 1 at 1: at 0.75 it is 0.5, halfway
        // between the mean side and the slot's own. The previous side has already been blended, so
        // the smoothing carries along a run of short segments.
        const float k = 2.0f * std::max(data.relativeLengths[i] - 0.5f, 0.0f);
        data.sides[i] = Normalize2(Float2{q.x + k * (s.x - q.x), q.y + k * (s.y - q.y)}, s);
    }

    // 7. Miters of the interior points.
    if (slots > 2)
    {
        for (int k = 1; k <= slots - 2; ++k)
        {
            const Float2 r = data.sides[k], s = data.sides[k + 1];
            // The plain offset of a straight joint. It stays when the edge lines are parallel and
            // have no single meeting point.
            Float2 miter{-r.x, -r.y};
            const float det = r.x * s.y - r.y * s.x;
            if (std::fabs(Slope(r) - Slope(s)) >= 1e-5f && std::fabs(det) > 1e-12f)
            {
                // The two edge lines r·x = -1 and s·x = -1 meet at m.
                const Float2 meet{(r.y - s.y) / det, (s.x - r.x) / det};
                const float dsr = (s.x - r.x) * (s.x - r.x) + (s.y - r.y) * (s.y - r.y);
                const float dpr = (s.x + r.x) * (s.x + r.x) + (s.y + r.y) * (s.y + r.y);
                // Sides (1, 0) and (0, 1) meet at (-1, -1), about 1.41 half-widths out, with a
                // blend of 1. Once the sides come within a squared distance of 0.02 of being equal
                // or opposite, the blend falls toward 0 and the miter eases back to -r, since the
                // meeting point becomes unstable there.
                const float blend = std::min(LineClamp01(50.0f * dsr), LineClamp01(50.0f * dpr));
                miter = Float2{(r.x + meet.x) * blend - r.x, (r.y + meet.y) * blend - r.y};
            }
            // Miters are in units of half the width. The cap lies between 1 and 3, so a sharp turn
            // cannot throw a long spike.
            const float limit = std::max(1.0f, 3.0f * LineClamp01(data.relativeLengths[k - 1]));
            const float length = std::sqrt(miter.x * miter.x + miter.y * miter.y);
            if (length > limit)
                miter = Float2{miter.x * limit / length, miter.y * limit / length};
            data.miters[k] = miter;
        }
    }

    // 8.
    totalLength = std::max(static_cast<float>(total), 1e-6f);
    return std::isfinite(totalLength);
}

uint32_t BuildLineGeometry(void* destination, void* destinationEnd, const LineParameters& parameters, const Matrix4x4f& lineSpace,
    const Matrix4x4f& output, const Vector3f* points, int pointCount, bool loop)
{
    if (destination == nullptr || points == nullptr || CalculateLineVertexCount(parameters, pointCount, loop) == 0)
        return 0;
    const int slots = loop ? pointCount + 2 : pointCount;
    TempMemoryScope scope;
    void* block = TEMP_MEMORY_SCOPE_ALLOC(scope, LineBuildData::GetBlockSize(slots) + 16);
    LineBuildData data;
    // Rounding the address up to a multiple of 16 skips at most 15 bytes, which the extra 16 in
    // the allocation cover.
    data.Attach(reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15)), slots);
    data.cornerVertices = ClampRoundVertices(parameters.numCornerVertices);
    data.capVertices = ClampRoundVertices(parameters.numCapVertices);
    data.pointCount = pointCount;
    data.alignment = parameters.alignment;
    data.loop = loop;
    float totalLength = 0.0f;
    if (!PrepareLinePoints(data, totalLength, lineSpace, points, parameters.widthMultiplier))
    {
        // The caller reserved room and will draw it: leave degenerate (all-zero) vertices there.
        if (destinationEnd > destination)
            std::memset(destination, 0, static_cast<size_t>(static_cast<uint8_t*>(destinationEnd) - static_cast<uint8_t*>(destination)));
        return 0;
    }

    const bool lighting = parameters.generateLightingData;
    const uint32_t stride = lighting ? kLineVertexStrideWithLighting : kLineVertexStride;
    LineVertexCursor cursor{static_cast<uint8_t*>(destination), static_cast<uint8_t*>(destinationEnd)};
    LineEmitter emit(cursor, output, lighting);
    AnimationCurve::Cache cache;

    // A loop's slots 0 and pointCount + 1 exist only as neighbours and emit nothing. Slot
    // pointCount repeats the first point, which closes the strip.
    const int firstSlot = loop ? 1 : 0, lastSlot = loop ? pointCount : pointCount - 1;
    const float n = loop ? float(pointCount + 1) : float(pointCount - 1);
    const int mode = parameters.textureMode;
    const int corners = data.cornerVertices, caps = data.capVertices;
    double distance = 0.0;
    for (int slot = 0; slot <= lastSlot; ++slot)
    {
        distance += data.segmentLengths[slot];
        if (slot < firstSlot)
            continue;
        const int index = slot - firstSlot;
        float t, u;
        // These modes go by point index, not distance: 3 open points get t of 0, 0.5 and 1, and
        // mode 3 gives u of 0, 1 and 2.
        if (mode == 2 || mode == 3)
        {
            t = float(index) / n;
            u = mode == 3 ? float(index) : t;
        }
        else
        {
            // With segments 1 and 3 long, the middle point has t = 0.25; u is then 1 in mode 1 and
            // 0.25 otherwise.
            t = static_cast<float>(distance / totalLength);
            u = mode == 1 ? static_cast<float>(distance) : t;
        }
        const float ct = LineClamp01(t);
        const ColorRGBA32 color(parameters.colorGradient.Evaluate(ct));
        // Half the width, because offsets run from the centre line. The cache is local to this
        // build, so evaluation does not write to the record.
        const float h = 0.5f * parameters.EvaluateWidth(ct, &cache);
        const float* p = data.positions[slot];
        const Float2 point{p[0], p[1]};
        const float z = p[2];
        const bool interior = loop || (slot > 0 && slot < pointCount - 1);

        if (interior && corners > 0)
        {
            const Float2 a = data.sides[slot], b = data.sides[slot + 1];
            // The difference of two angles can pass half a turn, so it is wrapped to the short way
            // round: from -170 to 170 degrees is 340, which becomes -20.
            float theta = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
            if (theta > kPi)
                theta -= 2.0f * kPi;
            else if (theta < -kPi)
                theta += 2.0f * kPi;
            float sigma = theta >= 0.0f ? -1.0f : 1.0f;
            if (z > 0.0f)
                sigma = -sigma;
            const Float2 miter = data.miters[slot];
            const Float2 inner{point.x + sigma * h * miter.x, point.y + sigma * h * miter.y};
            // The first joint of a loop emits only its final step; the last slot lies on the same
            // point and sweeps the whole arc.
            const int firstStep = loop && slot == firstSlot ? corners : 0;
            for (int j = firstStep; j <= corners; ++j)
            {
                // The inner edge stays at the miter while the rim, a full width away, sweeps from
                // side a to side b. The pair order follows sigma, so the v = 1 edge does not swap
                // sides between left and right turns.
                const Float2 dir = Rotate(a, float(j) * theta / float(corners));
                const Float2 rim{inner.x + sigma * 2.0f * h * dir.x, inner.y + sigma * 2.0f * h * dir.y};
                if (sigma < 0.0f)
                    emit.Pair(rim, inner, z, color, u);
                else
                    emit.Pair(inner, rim, z, color, u);
            }
        }
        else if (interior)
        {
            const Float2 m = data.miters[slot];
            emit.Pair(Float2{point.x + h * m.x, point.y + h * m.y}, Float2{point.x - h * m.x, point.y - h * m.y}, z, color, u);
        }
        else
        {
            const Float2 s = data.sides[slot];
            const bool atStart = slot == 0;
            // A half disc laid out as strip pairs of rim and centre: 2 cap vertices give rim
            // angles of 0, 60, 120 and 180 degrees. Across the rim v runs from 0 to 1, with 0.5 at
            // the centre.
            auto cap = [&]() {
                const bool f = (atStart ? 0 : 1) == (z > 0.0f ? 1 : 0);
                for (int i = 0; i <= caps + 1; ++i)
                {
                    const float angle = float(i) * kPi / float(caps + 1);
                    const Float2 dir = Rotate(s, f ? angle : -angle);
                    const Float2 rim{point.x + h * dir.x, point.y + h * dir.y};
                    const float v = float(i) / float(caps + 1);
                    if (f)
                    {
                        emit.Vertex(rim, z, color, u, v, s);
                        emit.Vertex(point, z, color, u, 0.5f, s);
                    }
                    else
                    {
                        emit.Vertex(point, z, color, u, 0.5f, s);
                        emit.Vertex(rim, z, color, u, v, s);
                    }
                }
            };
            // The start cap goes before its pair and the end cap after, so the strip runs in order
            // along the line.
            if (atStart && caps > 0)
                cap();
            emit.Pair(Float2{point.x - h * s.x, point.y - h * s.y}, Float2{point.x + h * s.x, point.y + h * s.y}, z, color, u);
            if (!atStart && caps > 0)
                cap();
        }
        if (cursor.full)
            break;
    }
    // Counts whole vertices actually written, which is less than the calculated count if the
    // output filled up.
    return static_cast<uint32_t>((cursor.at - static_cast<uint8_t*>(destination)) / stride);
}
