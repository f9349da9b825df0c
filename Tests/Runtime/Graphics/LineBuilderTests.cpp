// The line builder: vertex counts against the count function, golden vertices of small lines,
// texture modes, round joins, loops, colours and the refusals of bad input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Mirrors the vertex the builder writes without lighting data: 12 bytes of position, 4 of colour
// and 8 of uv.
struct LinePlainVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
// Build copies raw output bytes into this struct, so any padding would shift every field after it.
static_assert(sizeof(LinePlainVertex) == 24);

// The layout with lighting data on puts a normal after the position and a tangent at the end: 12 +
// 12 + 4 + 8 + 16 = 52 bytes.
struct LineLitVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(LineLitVertex) == 52);

// A parameter record released with the test.
struct Params
{
    // The record is owned by this wrapper and released in its destructor, also when an ASSERT
    // leaves the test early.
    LineParameters* p = LineParameters::Create(kMemDefault);
    ~Params() { LineParameters::Release(p); }
    LineParameters* operator->() { return p; }
    LineParameters& operator*() { return *p; }
};

// Builds into a buffer with a guard tail and returns the vertices written.
template <typename Vertex>
std::vector<Vertex> Build(LineParameters& params, const Vector3f* points, int count, bool loop, uint32_t* written = nullptr,
    const Matrix4x4f& output = MathConstants::Identity4x4())
{
    // The count function sizes the room given to the builder, so a count that is too small shows
    // up as a short result.
    const uint32_t expected = CalculateLineVertexCount(params, count, loop);
    // Eight extra vertices of 0xCD lie past the end pointer handed to the builder; a changed byte
    // there means it overran its room.
    std::vector<uint8_t> out(sizeof(Vertex) * (expected + 8), 0xCD);
    const uint32_t n = BuildLineGeometry(out.data(), out.data() + sizeof(Vertex) * expected, params, MathConstants::Identity4x4(), output,
        points, count, loop);
    if (written != nullptr)
        *written = n;
    for (size_t i = sizeof(Vertex) * expected; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xCD) << "wrote past the counted vertices";
    // The result holds the vertices the builder reported, not the ones that were counted, so a
    // test can compare its size with the expected count.
    std::vector<Vertex> vertices(n);
    if (n > 0)
        std::memcpy(vertices.data(), out.data(), sizeof(Vertex) * n);
    return vertices;
}

// Reads count floats in a row from the first one, so &position.x with 3 covers x, y and z.
bool AllFinite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

TEST(LineBuilder, WritesExactlyTheCountedVerticesWithoutNaN)
{
    struct Case
    {
        int points, corners, caps;
        bool loop;
        uint32_t want;
    };
    // An open line has 2 vertices per point, 2 per corner vertex at each interior point, and with
    // caps 4 per cap vertex plus 8: {4, 1, 1} gives 8 + 4 + 12 = 24. A loop of n points has n - 1
    // corners of corners + 1 pairs plus a closing pair, and ignores caps: {6, 3, 5} gives 2 + 2 *
    // 5 * 4 = 42. Negative settings count as 0, large ones stop at 64, and too few points give 0.
    const Case cases[] = {
        {2, 0, 0, false, 4}, {2, 3, 0, false, 4}, {2, 0, 2, false, 20}, {6, 2, 0, false, 28}, {6, -4, 0, false, 12},
        {2, 0, -3, false, 4}, {4, 1, 1, false, 24}, {3, 0, 0, false, 6}, {1, 5, 0, false, 0}, {0, 0, 0, false, 0},
        {-7, 0, 0, false, 0}, {3, 1000, 0, false, 6 + 2 * 64}, {2, 0, 100000, false, 4 + 4 * 64 + 8},
        {6, 0, 0, true, 12}, {6, 3, 5, true, 2 + 2 * 5 * 4}, {3, 0, 0, true, 6}, {2, 0, 0, true, 0}, {5, 1, 0, true, 2 + 2 * 4 * 2},
    };
    // Repeated points and a sharp reversal included.
    const Vector3f path[6] = {{0, 0, 5}, {1, 0, 5}, {1, 0, 5}, {1, 1, 6}, {0.2f, 0.1f, 6}, {2, 3, 5}};
    Params params;
    for (const Case& c : cases)
    {
        // Checks the formula alone; the loops below then check that the builder writes that number
        // for both vertex layouts and both alignments.
        EXPECT_EQ(CalculateLineVertexCount(c.points, c.corners, c.caps, c.loop), c.want) << c.points << "/" << c.corners << "/" << c.caps;
        for (bool lighting : {false, true})
            for (int alignment : {0, 1})
            {
                params->numCornerVertices = c.corners;
                params->numCapVertices = c.caps;
                params->generateLightingData = lighting;
                params->alignment = alignment;
                uint32_t written = 0;
                if (lighting)
                {
                    const auto v = Build<LineLitVertex>(*params, path, c.points, c.loop, &written);
                    for (const LineLitVertex& x : v)
                        ASSERT_TRUE(AllFinite(&x.position.x, 3) && AllFinite(x.uv, 2) && AllFinite(x.tangent, 4));
                }
                else
                {
                    const auto v = Build<LinePlainVertex>(*params, path, c.points, c.loop, &written);
                    for (const LinePlainVertex& x : v)
                        ASSERT_TRUE(AllFinite(&x.position.x, 3) && AllFinite(x.uv, 2));
                }
                EXPECT_EQ(written, c.want) << c.points << "/" << c.corners << "/" << c.caps << " loop " << c.loop;
            }
    }
}

TEST(LineBuilder, TwoPointGoldenVertices)
{
    Params params;
    const Vector3f path[2] = {{0, 0, 5}, {2, 0, 5}};
    // The parameters are left at their defaults, so these values also pin a width of 1, white
    // colour and a u that runs from 0 to 1 over the line.
    const auto v = Build<LinePlainVertex>(*params, path, 2, false);
    ASSERT_EQ(v.size(), 4u);
    // (p - h·s, p + h·s) per end with the side (0, -1), v = 1 then 0.
    const float golden[4][5] = {{0, 0.5f, 5, 0, 1}, {0, -0.5f, 5, 0, 0}, {2, 0.5f, 5, 1, 1}, {2, -0.5f, 5, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[i].position.x, golden[i][0], 1e-6f) << i;
        EXPECT_NEAR(v[i].position.y, golden[i][1], 1e-6f) << i;
        EXPECT_NEAR(v[i].position.z, golden[i][2], 1e-6f) << i;
        EXPECT_FLOAT_EQ(v[i].uv[0], golden[i][3]) << i;
        EXPECT_EQ(v[i].uv[1], golden[i][4]) << i;
        EXPECT_EQ(v[i].color, ColorRGBA32(255, 255, 255, 255));
    }

    // A three-point corner: the interior pair sits on the miter, as long as the edge lines meet.
    const Vector3f corner[3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    params->alignment = 1;
    const auto c = Build<LinePlainVertex>(*params, corner, 3, false);
    ASSERT_EQ(c.size(), 6u);
    // The interior point's pair is v[2] and v[3], and its middle must be the corner (4, 0) itself.
    const Vector3f mid = (c[2].position + c[3].position) * 0.5f;
    EXPECT_NEAR(mid.x, 4.0f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.0f, 1e-5f);
    // With a half width of 0.5 the edge lines meet at (4.5, -0.5) and (3.5, 0.5), which are √2
    // apart.
    EXPECT_NEAR(Magnitude(c[2].position - c[3].position), std::sqrt(2.0f), 1e-4f) << "a right-angle miter is √2 wide";
}

TEST(LineBuilder, TextureModes)
{
    Params params;
    const Vector3f line[2] = {{0, 0, 1}, {5, 0, 1}};
    params->textureMode = 1;
    auto v = Build<LinePlainVertex>(*params, line, 2, false);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[3].uv[0], 5.0f);

    const Vector3f four[4] = {{0, 0, 1}, {1, 0, 1}, {3, 0, 1}, {7, 0, 1}};
    params->textureMode = 3;
    v = Build<LinePlainVertex>(*params, four, 4, false);
    ASSERT_EQ(v.size(), 8u);
    // In mode 3, u is the point's index, whatever the spacing. Both vertices of a pair share it,
    // so reading every second vertex is enough.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[2 * i].uv[0], float(i));
    params->textureMode = 2;
    v = Build<LinePlainVertex>(*params, four, 4, false);
    // Mode 2 spreads the indices evenly over 0 to 1: point 1 of 4 gets 1 / 3 although it lies only
    // 1 / 7 of the way along.
    EXPECT_FLOAT_EQ(v[2].uv[0], 1.0f / 3.0f);
    params->textureMode = 0;
    v = Build<LinePlainVertex>(*params, four, 4, false);
    EXPECT_FLOAT_EQ(v[2].uv[0], 1.0f / 7.0f) << "distance along the line over the total";
}

TEST(LineBuilder, CoincidentPointsKeepAPositiveLengthAndFiniteSides)
{
    const Vector3f same[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // The 16 spare bytes leave room to round the start up to a 16-byte boundary.
    std::vector<uint8_t> block(LineBuildData::GetBlockSize(3) + 16);
    LineBuildData data;
    // Adding 15 and clearing the low four bits rounds up, so 0x1009 becomes 0x1010 and an aligned
    // address stays put. The data works inside this block, so the vector has to outlive it.
    data.Attach(reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t(15)), 3);
    data.pointCount = 3;
    float total = 0.0f;
    ASSERT_TRUE(PrepareLinePoints(data, total, MathConstants::Identity4x4(), same, 1.0f));
    // Distance-based u is divided by the total length, so a total of zero would give NaN texture
    // coordinates.
    EXPECT_GE(total, 1e-6f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(data.sides[i].x) && std::isfinite(data.sides[i].y)) << i;
    EXPECT_TRUE(std::isfinite(data.miters[1].x) && std::isfinite(data.miters[1].y));
}

// The path runs back on itself, so the join turns by π and the directions before and after it
// cancel out, leaving no miter to use.
TEST(LineBuilder, HalfTurnSweepsPiInCornerPlusOneSteps)
{
    Params params;
    params->widthMultiplier = 1.0f;
    const int corners = 4;
    params->numCornerVertices = corners;
    const Vector3f back[3] = {{0, 0, 5}, {2, 0, 5}, {0, 0, 5}};
    const auto v = Build<LinePlainVertex>(*params, back, 3, false);
    // Two end pairs and five join pairs make 14 vertices; the join takes v[2] to v[11].
    ASSERT_EQ(v.size(), 4u + 2u * (corners + 1));
    // One point of each join pair is the join's inner point, the other sweeps the rim.
    const int innerSlot = Magnitude(v[2].position - v[4].position) < 1e-5f ? 0 : 1;
    const Vector3f inner = v[2 + innerSlot].position;
    for (int j = 0; j <= corners; ++j)
        EXPECT_NEAR(Magnitude(v[2 + 2 * j + innerSlot].position - inner), 0.0f, 1e-5f) << "one inner point for the whole join";
    // If the inner point is in slot 0 the rim is at v[3], otherwise at v[2]; 3 - innerSlot covers
    // both. The last rim lies corners pairs further on.
    const Vector3f first = v[3 - innerSlot].position - inner, last = v[3 - innerSlot + 2 * corners].position - inner;
    EXPECT_NEAR(Dot(first, last) / (Magnitude(first) * Magnitude(last)), -1.0f, 1e-5f) << "θ = π from the first to the last rim";
    // An offset of corners vertices is corners / 2 pairs, which is the middle of the sweep only
    // while corners is even: with 4, the third of five rims, at π / 2.
    const Vector3f middle = v[3 - innerSlot + corners].position - inner;
    EXPECT_NEAR(Dot(first, middle), 0.0f, 1e-4f) << "the middle step is a quarter turn";
}

TEST(LineBuilder, LoopClosesAndItsFirstJoinEmitsOnlyTheFinalStep)
{
    Params params;
    params->alignment = 1;
    params->widthMultiplier = 0.25f;
    const Vector3f square[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    for (int corners : {0, 3})
    {
        params->numCornerVertices = corners;
        // With loop the first pointCount - 1 points are the loop's corners.
        const auto v = Build<LinePlainVertex>(*params, square, 5, true);
        ASSERT_EQ(v.size(), CalculateLineVertexCount(5, corners, 0, true));
        const size_t n = v.size();
        // The closing pair repeats the first in the same order, so the strip joins up without a
        // gap or a twist.
        EXPECT_NEAR(Magnitude(v[0].position - v[n - 2].position), 0.0f, 1e-5f) << corners;
        EXPECT_NEAR(Magnitude(v[1].position - v[n - 1].position), 0.0f, 1e-5f) << corners;
    }
}

TEST(LineBuilder, ColoursRoundAndLitVerticesCarryTheOutputAxes)
{
    Params params;
    params->generateLightingData = true;
    // One key colours the whole line. The red of 0.5 is 127.5 and rounds to 128, 0.2 gives 51, and
    // 1.5 is clamped to 255. The key's alpha of -1 has no effect.
    const GradientColorKey colors[1] = {{ColorRGBAf(0.5f, 0.2f, 1.5f, -1.0f), 0.0f}};
    params->colorGradient.SetColorKeys(colors, 1);
    Matrix4x4f output;
    output.SetIdentity();
    // Elements 8 to 10 are the third column. Setting it to (0, 1, 0) tells the normal apart from
    // the identity's (0, 0, 1).
    output[8] = 0.0f, output[9] = 1.0f, output[10] = 0.0f;
    const Vector3f path[2] = {{0, 0, 5}, {2, 0, 5}};
    const auto v = Build<LineLitVertex>(*params, path, 2, false, nullptr, output);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, ColorRGBA32(128, 51, 255, 255)) << "alpha comes from the alpha keys";
    EXPECT_EQ(v[0].normal, Vector3f(0, 1, 0)) << "the output matrix's third column";
    // The side (0, -1): tangent = column 0 · s.y - column 1 · s.x.
    EXPECT_FLOAT_EQ(v[0].tangent[0], -1.0f);
    EXPECT_EQ(v[0].tangent[3], 1.0f);
}

TEST(LineBuilder, BadInputWritesNothingAndTheOutputEndIsKept)
{
    Params params;
    const Vector3f path[3] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}};
    std::vector<uint8_t> out(24 * 16, 0xCD);
    // Without a positive width nothing is counted or built, and the buffer keeps its fill.
    for (float width : {0.0f, -1.0f})
    {
        params->widthMultiplier = width;
        EXPECT_EQ(CalculateLineVertexCount(*params, 3), 0u);
        EXPECT_EQ(BuildLineGeometry(out.data(), out.data() + out.size(), *params, MathConstants::Identity4x4(),
                      MathConstants::Identity4x4(), path, 3, false),
            0u);
    }
    EXPECT_EQ(out, std::vector<uint8_t>(24 * 16, 0xCD));

    // A NaN point: nothing is built and the reserved room holds degenerate zero vertices.
    params->widthMultiplier = 1.0f;
    const Vector3f withNaN[3] = {{0, 0, 1}, {std::nanf(""), 0, 1}, {2, 0, 1}};
    // Returns 0 yet clears the six vertices of room it was given, so a caller that draws the
    // reserved range gets empty triangles; the byte just past the room is untouched.
    EXPECT_EQ(BuildLineGeometry(out.data(), out.data() + 24 * 6, *params, MathConstants::Identity4x4(), MathConstants::Identity4x4(),
                  withNaN, 3, false),
        0u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 24 * 6), std::vector<uint8_t>(24 * 6, 0));
    EXPECT_EQ(out[24 * 6], 0xCD);

    // Room for three of six vertices: the builder stops at the end and says so.
    std::fill(out.begin(), out.end(), 0xCD);
    LogCapture log;
    EXPECT_EQ(BuildLineGeometry(out.data(), out.data() + 24 * 3, *params, MathConstants::Identity4x4(), MathConstants::Identity4x4(),
                  path, 3, false),
        3u);
    // Three vertices did not fit, but the message appears once for the whole build.
    EXPECT_EQ(log.Count("Line geometry output is full"), 1u);
    for (size_t i = 24 * 3; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xCD);
}
} // namespace
