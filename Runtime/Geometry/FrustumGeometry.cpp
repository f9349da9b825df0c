/*
 * Derives points, slices, clipped outlines, screen bounds and enclosing spheres from frustums and
 * light volumes. Corners share one numbering: 0 to 3 form the near face, 4 to 7 the far face, and
 * i and i + 4 are the ends of one side edge; slicing, box clipping and the bounding sphere rely on
 * it. Screen bounds are clipped in homogeneous space through two fixed stack buffers, while the
 * box intersection clips world-space polygons in temporary arrays, one box plane after another.
 * The bounding sphere tries cheaper candidates before it solves for a sphere through four corners.
 * No state survives a call.
 */
#include "Runtime/Geometry/FrustumGeometry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"

// Each corner of the clip cube is multiplied by m as a column vector and then divided by the
// resulting w. Elements are stored column by column, so m[12 + r] holds the constant term of row
// r.
void GetFrustumCorners(const Matrix4x4f& m, Vector3f out[8])
{
    static const float kCorners[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
        {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    for (int i = 0; i < 8; ++i)
    {
        const float x = kCorners[i][0], y = kCorners[i][1], z = kCorners[i][2];
        float h[4];
        for (int r = 0; r < 4; ++r)
            h[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
        // The test takes the absolute value because a negative w still divides correctly; just a w
        // near 0 would blow up the quotient.
        if (std::fabs(h[3]) > 1e-7f)
            out[i] = Vector3f(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
        else
            out[i] = Vector3f(0.0f, 0.0f, 0.0f);
    }
}

namespace
{
// Weighting both ends makes t = 0 return u and t = 1 return v without rounding for finite input,
// so a slice with fractions 0 and 1 reproduces the frustum it came from.
inline Vector3f Lerp(const Vector3f& u, const Vector3f& v, float t)
{
    return v * t + u * (1.0f - t);
}

inline Vector4f Lerp4(const Vector4f& u, const Vector4f& v, float t)
{
    return Vector4f(u.x + (v.x - u.x) * t, u.y + (v.y - u.y) * t, u.z + (v.z - u.z) * t, u.w + (v.w - u.w) * t);
}
}

// Both fractions are measured from the near corner of the original edge, not from each other. On
// an edge running from z = 1 to z = 9, fractions 0.25 and 0.5 give z = 3 and z = 5.
void InterpolateFrustumCorners(const Vector3f in[8], Vector3f out[8], float nearFraction, float farFraction)
{
    Vector3f result[8]; // in and out may be the same array
    for (int i = 0; i < 4; ++i)
    {
        result[i] = Lerp(in[i], in[i + 4], nearFraction);
        result[i + 4] = Lerp(in[i], in[i + 4], farFraction);
    }
    for (int i = 0; i < 8; ++i)
        out[i] = result[i];
}

namespace
{
// A set of polygons stored back to back: polygon p starts at the sum of the counts before it.
// Entries past polygonCount and vertexCount hold no meaningful data.
struct ClipStage
{
    Vector4f vertices[kMaxClippedScreenVertices];
    int counts[kMaxClippedScreenPolygons];
    int polygonCount = 0;
    int vertexCount = 0;
};

// Distance of a homogeneous vertex to the clip plane: w for w >= 0, z + w for the near plane.
inline float PlaneValue(const Vector4f& v, bool nearPlane) { return nearPlane ? v.z + v.w : v.w; }

// Clips every polygon of in against one plane into out; false when out would overflow.
bool ClipStageAgainst(const ClipStage& in, ClipStage& out, bool nearPlane)
{
    // The output keeps one slot per input polygon, even for those clipped away, so polygon indices
    // stay the same through both stages. in and out must be different objects, since out is
    // overwritten while in is still being read.
    out.polygonCount = in.polygonCount;
    out.vertexCount = 0;
    int first = 0;
    for (int p = 0; p < in.polygonCount; ++p)
    {
        const int n = in.counts[p];
        const int start = out.vertexCount;
        for (int i = 0; i < n; ++i)
        {
            const Vector4f& a = in.vertices[first + i];
            // The modulo closes the outline by pairing the last vertex with the first. It cannot
            // divide by zero, because a polygon with no vertices never enters this loop.
            const Vector4f& b = in.vertices[first + (i + 1) % n];
            const float da = PlaneValue(a, nearPlane);
            const float db = PlaneValue(b, nearPlane);
            if (da >= 0.0f)
            {
                if (out.vertexCount >= kMaxClippedScreenVertices)
                    return false;
                out.vertices[out.vertexCount++] = a;
            }
            // Both comparisons are strict, so a vertex exactly on the plane is emitted once by the
            // test above and adds no second point here. It also keeps da - db away from zero. With
            // da = 3 and db = -1 the crossing lies at t = 3 / 4 of the way from a to b.
            if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
            {
                if (out.vertexCount >= kMaxClippedScreenVertices)
                    return false;
                out.vertices[out.vertexCount++] = Lerp4(a, b, da / (da - db));
            }
        }
        // A polygon wholly behind the plane gets count 0, which the next stage passes over without
        // reading vertices.
        out.counts[p] = out.vertexCount - start;
        first += n;
    }
    return true;
}

// Raises the minimum to -1 and lowers the maximum to 1, nothing more. A box wholly outside the
// range therefore comes out inverted: 2 to 3 on an axis becomes 2 to 1.
void ClampToUnitBox(MinMaxAABB& box)
{
    for (int i = 0; i < 3; ++i)
    {
        // The negated comparison is also true for NaN, so a NaN bound is replaced by the limit
        // instead of being kept.
        if (!(box.m_Min[i] >= -1.0f))
            box.m_Min[i] = -1.0f;
        if (!(box.m_Max[i] <= 1.0f))
            box.m_Max[i] = 1.0f;
    }
}
}

void CalculateClippedScreenBounds(const Vector3f* points, const uint8_t* vertexCounts, int polygonCount,
    const Matrix4x4f& worldToClip, MinMaxAABB& box)
{
    // This has to come before the loop that fills counts, which has room for
    // kMaxClippedScreenPolygons entries.
    if (polygonCount < 0 || polygonCount > kMaxClippedScreenPolygons)
    {
        ErrorString("CalculateClippedScreenBounds: too many polygons for the clipping buffer");
        ClampToUnitBox(box);
        return;
    }
    ClipStage stages[2];
    ClipStage& transformed = stages[0];
    transformed.polygonCount = polygonCount;
    int total = 0;
    for (int p = 0; p < polygonCount; ++p)
    {
        total += vertexCounts[p];
        transformed.counts[p] = vertexCounts[p];
    }
    // The sum of the counts is checked before any point is copied, because it is both the number
    // of points read from the caller and the number written to the stage.
    if (total > kMaxClippedScreenVertices)
    {
        ErrorString("CalculateClippedScreenBounds: too many vertices for the clipping buffer");
        ClampToUnitBox(box);
        return;
    }
    const Matrix4x4f& m = worldToClip;
    for (int i = 0; i < total; ++i)
    {
        const Vector3f& v = points[i];
        transformed.vertices[i] = Vector4f(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12],
                                           m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                                           m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14],
                                           m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15]);
    }
    transformed.vertexCount = total;

    // The stages are used in turn: 0 is clipped into 1 and 1 back into 0, so the result ends up in
    // stages[0]. The w plane is needed besides the near plane, since a vertex behind the eye with
    // z = 5 and w = -1 passes the near test with z + w = 4. The short circuit skips the second
    // pass when the first one overflows.
    if (!ClipStageAgainst(stages[0], stages[1], false) || !ClipStageAgainst(stages[1], stages[0], true))
    {
        ErrorString("CalculateClippedScreenBounds: clipped polygons exceed the clipping buffer");
        ClampToUnitBox(box);
        return;
    }
    // The perspective divide waits until after clipping, as dividing by a negative w would mirror
    // a point behind the eye to the opposite side of the screen.
    const ClipStage& clipped = stages[0];
    for (int i = 0; i < clipped.vertexCount; ++i)
    {
        const Vector4f& h = clipped.vertices[i];
        box.Encapsulate(Vector3f(h.x / h.w, h.y / h.w, h.z / h.w));
    }
    ClampToUnitBox(box);
}

// out is emptied first, while caps keeps what it holds so that one cap can be gathered over
// several polygons. out must not be the same array as polygon. Fewer than three points give an
// empty result.
bool ClipPolygonByPlane(const dynamic_array<Vector3f>& polygon, const Vector4f& plane,
    dynamic_array<Vector3f>& out, dynamic_array<Vector3f>& caps)
{
    out.clear();
    const size_t n = polygon.size();
    if (n < 3)
        return false;
    auto distance = [&](const Vector3f& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; };
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f& a = polygon[i];
        const Vector3f& b = polygon[(i + 1) % n];
        const float da = distance(a);
        const float db = distance(b);
        const bool aOutside = da < 0.0f;
        const bool bOutside = db < 0.0f;
        // One distance is negative and the other is not, so da - db cannot be zero. With da = -1
        // and db = 3, t = -1 / -4 = 0.25. The crossing is pushed before b to keep the outline in
        // order.
        if (aOutside != bOutside)
        {
            const Vector3f hit = Lerp(a, b, da / (da - db));
            out.push_back(hit);
            caps.push_back(hit);
        }
        if (!bOutside)
            out.push_back(b);
    }
    return !out.empty();
}

namespace
{
// Where the ray origin - s * direction (s >= 0) leaves the box; false when it misses.
bool RayExitPoint(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box, Vector3f& exit)
{
    // The slab method: each axis gives the interval of t in which the ray is between two faces,
    // and tNear to tFar is the overlap so far. An empty overlap, or one that ends behind the
    // origin, is a miss.
    float tNear = -1e30f, tFar = 1e30f;
    const Vector3f d = -direction;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to this pair of faces never crosses them, so it misses when it starts
        // outside them and otherwise the axis sets no limit. This also avoids dividing by a value
        // near zero.
        if (std::fabs(d[i]) <= 1e-10f)
        {
            if (origin[i] < box.m_Min[i] || origin[i] > box.m_Max[i])
                return false;
            continue;
        }
        float t0 = (box.m_Min[i] - origin[i]) / d[i];
        float t1 = (box.m_Max[i] - origin[i]) / d[i];
        if (t0 > t1)
        {
            const float t = t0;
            t0 = t1;
            t1 = t;
        }
        if (t0 > tNear)
            tNear = t0;
        if (t1 < tFar)
            tFar = t1;
        if (tNear > tFar || tFar < 0.0f)
            return false;
    }
    exit = origin + d * tFar;
    return true;
}
}

void CalculateFrustumBoxIntersectionPoints(const Vector3f c[8], const Vector3f& direction,
    const MinMaxAABB& box, dynamic_array<Vector3f>& out)
{
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2},
    };
    // The normals point into the box, so the kept side is the inside. With m_Min.y = 2 the first
    // plane gives a point at y = 5 the value 3 and keeps it.
    const Vector4f planes[6] = {
        Vector4f(0, 1, 0, -box.m_Min.y), Vector4f(0, -1, 0, box.m_Max.y),
        Vector4f(1, 0, 0, -box.m_Min.x), Vector4f(-1, 0, 0, box.m_Max.x),
        Vector4f(0, 0, 1, -box.m_Min.z), Vector4f(0, 0, -1, box.m_Max.z),
    };

    dynamic_array<dynamic_array<Vector3f>> polygons(kMemTempAlloc);
    dynamic_array<dynamic_array<Vector3f>> next(kMemTempAlloc);
    for (const auto& face : kFaces)
    {
        dynamic_array<Vector3f> polygon(kMemTempAlloc);
        for (int k : face)
            polygon.push_back(c[k]);
        polygons.push_back(std::move(polygon));
    }

    for (int p = 0; p < 6; ++p)
    {
        next.clear();
        dynamic_array<Vector3f> caps(kMemTempAlloc);
        for (const dynamic_array<Vector3f>& polygon : polygons)
        {
            dynamic_array<Vector3f> clipped(kMemTempAlloc);
            if (ClipPolygonByPlane(polygon, planes[p], clipped, caps))
                next.push_back(std::move(clipped));
        }
        // The crossings of one plane form a new polygon that closes the cut, and later planes clip
        // it too. That is how box corners inside the frustum are found even when no frustum face
        // touches the box. After the last plane no cap is needed, because its points are already
        // in the clipped polygons.
        if (p < 5 && !caps.empty())
            next.push_back(std::move(caps));
        polygons.swap(next);
    }
    if (polygons.empty())
        return;

    size_t vertexCount = 0;
    for (const dynamic_array<Vector3f>& polygon : polygons)
        vertexCount += polygon.size();
    // Each vertex yields itself and at most one exit point, hence twice the count. Earlier
    // contents of out are kept.
    out.reserve(out.size() + vertexCount * 2);
    for (const dynamic_array<Vector3f>& polygon : polygons)
    {
        for (const Vector3f& v : polygon)
        {
            out.push_back(v);
            Vector3f exit;
            if (RayExitPoint(v, direction, box, exit))
                out.push_back(exit);
        }
    }
}

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};

    // First candidate: the sphere on the diagonal of the far face, accepted if it also holds the
    // two near corners. With far corners (3, -4, 10) and (-3, 4, 10) the centre is (0, 0, 10) and
    // r2 is 25; near corners (-1, -1, 6) and (-1, 1, 6) are at squared distance 18, so it fits.
    Vector3f c = (p[2] + p[3]) * 0.5f;
    float r2 = SqrMagnitude(p[2] - c);
    if (SqrMagnitude(p[0] - c) <= r2 && SqrMagnitude(p[1] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    c = (p[0] + p[1]) * 0.5f;
    r2 = SqrMagnitude(p[0] - c);
    if (SqrMagnitude(p[2] - c) <= r2 && SqrMagnitude(p[3] - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    CalculateSphereFrom4Points(p, center, radius);
}

namespace
{
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4x4 matrix whose rows are m[i][0..3], expanded along the last column.
double Det4(const double m[4][4])
{
    double sum = 0.0;
    for (int row = 0; row < 4; ++row)
    {
        int r[3], k = 0;
        for (int j = 0; j < 4; ++j)
            if (j != row)
                r[k++] = j;
        const double minor = Det3(m[r[0]][0], m[r[0]][1], m[r[0]][2], m[r[1]][0], m[r[1]][1], m[r[1]][2],
                                  m[r[2]][0], m[r[2]][1], m[r[2]][2]);
        const double sign = ((row + 3) % 2 == 0) ? 1.0 : -1.0;
        sum += sign * m[row][3] * minor;
    }
    return sum;
}
}

bool CalculateSphereFrom4Points(const Vector3f p[4], Vector3f& center, float& radius)
{
    // The determinants run in double: in float the cancellation between rows of nearby points
    // leaves noise far larger than the volume of a thin tetrahedron.
    double s[4];
    double longestEdge = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        s[i] = double(p[i].x) * p[i].x + double(p[i].y) * p[i].y + double(p[i].z) * p[i].z;
        // Measuring the three edges from p[0] is enough for a size scale, as no other edge can be
        // longer than twice the longest of them.
        if (i > 0)
            longestEdge = std::max(longestEdge, static_cast<double>(Magnitude(p[i] - p[0])));
    }
    double m[4][4];
    auto fill = [&](auto column0, auto column1, auto column2, auto column3) {
        for (int i = 0; i < 4; ++i)
        {
            m[i][0] = column0(i);
            m[i][1] = column1(i);
            m[i][2] = column2(i);
            m[i][3] = column3(i);
        }
        return Det4(m);
    };
    auto X = [&](int i) { return double(p[i].x); };
    auto Y = [&](int i) { return double(p[i].y); };
    auto Z = [&](int i) { return double(p[i].z); };
    auto S = [&](int i) { return s[i]; };
    auto One = [](int) { return 1.0; };

    // A is six times the signed volume of the tetrahedron; next to the cube of its longest edge
    // it tells how flat the points are. Points flat to float precision have no usable sphere.
    const double a = fill(X, Y, Z, One);
    const double flatLimit = 1e-6 * longestEdge * longestEdge * longestEdge;
    // The negated comparison also catches a NaN determinant, and four equal points, where both
    // sides are 0. Passing it guarantees that the divisions by a below are not by zero.
    if (!(std::fabs(a) > flatLimit) || !std::isfinite(a))
    {
        center = p[0];
        radius = 0.0f;
        return false;
    }
    // Cramer's rule on x² + y² + z² = 2cx x + 2cy y + 2cz z - c, one equation per point: each
    // unknown swaps its column for S. For the origin and the three unit points a is -1, each
    // centre coordinate is 0.5, c is 0 and r2 is 0.75.
    const double cx = 0.5 * fill(S, Y, Z, One) / a;
    const double cy = 0.5 * fill(X, S, Z, One) / a;
    const double cz = 0.5 * fill(X, Y, S, One) / a;
    const double c = fill(S, X, Y, Z) / a;
    center = Vector3f(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz));
    const double r2 = cx * cx + cy * cy + cz * cz - c;
    // Rounding could leave r2 slightly below zero, where the square root would be NaN.
    radius = r2 > 0.0 ? static_cast<float>(std::sqrt(r2)) : 0.0f;
    return true;
}

// The base corners go round in the same order as a frustum face. With d = 10 and k = 2 they lie 5
// to each side of the axis; k must not be 0.
void CalculateSpotLightPyramid(const Matrix4x4f& m, float d, float k, Vector3f out[5])
{
    const Vector3f t = m.GetPosition();
    const Vector3f x = m.GetAxisX(), y = m.GetAxisY(), z = m.GetAxisZ();
    const float h = d / k;
    out[0] = t;
    out[1] = t - x * h - y * h + z * d;
    out[2] = t + x * h - y * h + z * d;
    out[3] = t + x * h + y * h + z * d;
    out[4] = t - x * h + y * h + z * d;
}
