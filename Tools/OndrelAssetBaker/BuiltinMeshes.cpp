/*
 * Generates simple solids and flat shapes in code and writes them into a Mesh looked up by
 * file-like name. A table pairs each name with a generator that fills a Geometry, a plain set of
 * vertex arrays and 16-bit triangle indices. BuildBuiltinMesh runs the matching generator, derives
 * tangents from the finished positions, normals and texture coordinates, then copies everything
 * into the mesh's vertex channels and index buffer. Every generator has to wind its triangles
 * outwards, either by a fixed corner order or by testing each face against the origin, since
 * nothing later corrects it.
 */
#include "Tools/OndrelAssetBaker/BuiltinMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

namespace BuiltinMeshesDetail
{
constexpr float kPi = 3.14159265358979323846f;

// The three vertex arrays run in parallel: entry i of each describes vertex i, so vertices must go
// in through Add to keep the lengths equal. Indices come in groups of three.
struct Geometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> indices;

    // Returns the new vertex's index for use in Triangle or Quad. Indices are 16 bits wide, so a
    // Geometry can address at most 65536 vertices; the largest one built here is Icosphere with
    // 960.
    uint16_t Add(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return static_cast<uint16_t>(positions.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c)
    {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // A quad a b c d in clockwise order seen from its front (the engine's front faces): the cross
    // product of (b - a) and (c - a) points out of every face.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A flat face: its own vertices with the face normal.
    void FlatTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector2f& ua, const Vector2f& ub, const Vector2f& uc)
    {
        const Vector3f normal = Normalize(Cross(b - a, c - a));
        // Adding all three corners anew means neighbouring flat faces share no vertex, which keeps
        // their edges hard. The order in which the three Add calls run is unspecified, but each
        // index still reaches its own corner.
        Triangle(Add(a, normal, ua), Add(b, normal, ub), Add(c, normal, uc));
    }
};

// Per-vertex tangents from the texture coordinates: each triangle's u direction accumulated,
// made orthogonal to the normal; w is -1 where the v direction is mirrored.
std::vector<Vector4f> ComputeTangents(const Geometry& g)
{
    // Sums per vertex over all triangles that use it, so shared vertices end up with a blended
    // direction.
    std::vector<Vector3f> u(g.positions.size(), Vector3f(0, 0, 0));
    std::vector<Vector3f> v(g.positions.size(), Vector3f(0, 0, 0));
    // Written as t + 2 < size rather than t < size - 2, which would wrap round for an empty index
    // list.
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
    {
        const uint16_t i0 = g.indices[t], i1 = g.indices[t + 1], i2 = g.indices[t + 2];
        const Vector3f e1 = g.positions[i1] - g.positions[i0];
        const Vector3f e2 = g.positions[i2] - g.positions[i0];
        const float du1 = g.uvs[i1].x - g.uvs[i0].x, dv1 = g.uvs[i1].y - g.uvs[i0].y;
        const float du2 = g.uvs[i2].x - g.uvs[i0].x, dv2 = g.uvs[i2].y - g.uvs[i0].y;
        // Twice the signed area of the triangle in texture space. Near zero, the coordinates give
        // no direction and the division below would blow up, so the triangle adds nothing.
        // Example, first triangle of Quad(): du1 = 0, dv1 = 1, du2 = 1, dv2 = 1, so det = -1, sdir
        // = (1, 0, 0) and tdir = (0, 1, 0).
        const float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-12f)
            continue;
        const float r = 1.0f / det;
        const Vector3f sdir = (e1 * dv2 - e2 * dv1) * r;
        const Vector3f tdir = (e2 * du1 - e1 * du2) * r;
        for (uint16_t i : {i0, i1, i2})
        {
            u[i] = u[i] + sdir;
            v[i] = v[i] + tdir;
        }
    }
    std::vector<Vector4f> tangents(g.positions.size());
    for (size_t i = 0; i < g.positions.size(); ++i)
    {
        const Vector3f& n = g.normals[i];
        // Removes the part of the summed direction that lies along the normal, leaving a vector in
        // the surface.
        Vector3f t = u[i] - n * Dot(n, u[i]);
        if (SqrMagnitude(t) < 1e-12f)
        {
            // No texture direction here (a pole, a degenerate coordinate): any perpendicular.
            const Vector3f axis = std::fabs(n.x) < 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
            // The axis must not be nearly parallel to n, or the cross product would vanish. With a
            // unit normal and |n.x| of at least 0.9, |n.y| is at most about 0.44, so the Y axis is
            // then a sound choice.
            t = Cross(axis, n);
        }
        t = Normalize(t);
        // For Quad(), n = (0, 0, -1) and t = (1, 0, 0) give a cross product of (0, -1, 0), against
        // a v direction of (0, 1, 0), so w is -1. A vertex with no v sum gets 1.
        const float w = Dot(Cross(n, t), v[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = Vector4f(t.x, t.y, t.z, w);
    }
    return tangents;
}

// A box of size 1: four vertices a face.
Geometry Cube()
{
    Geometry g;
    struct Face
    {
        // In each row Cross(up, right) equals normal, which is what makes the corner order below
        // face outwards. A new or changed row must keep this: up (0, 1, 0) and right (-1, 0, 0)
        // give (0, 0, 1).
        Vector3f normal, right, up;
    };
    const Face faces[6] = {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    for (const Face& face : faces)
    {
        const Vector3f c = face.normal * 0.5f;
        const Vector3f r = face.right * 0.5f, u = face.up * 0.5f;
        const uint16_t a = g.Add(c - r - u, face.normal, {0, 0});
        const uint16_t b = g.Add(c - r + u, face.normal, {0, 1});
        const uint16_t d = g.Add(c + r + u, face.normal, {1, 1});
        const uint16_t e = g.Add(c + r - u, face.normal, {1, 0});
        g.Quad(a, b, d, e);
    }
    return g;
}

// A latitude-longitude sphere of radius 0.5 (the seam column doubled for the texture).
Geometry Sphere(int longitudes, int latitudes)
{
    Geometry g;
    for (int y = 0; y <= latitudes; ++y)
    {
        const float theta = kPi * static_cast<float>(y) / static_cast<float>(latitudes); // from the top
        // Runs to longitudes inclusive: the last column lies on the first but has u = 1 instead of
        // 0. The pole rows also hold a full row of vertices, each with its own u. With 32 by 16
        // that is 33 * 17 = 561 vertices.
        for (int x = 0; x <= longitudes; ++x)
        {
            const float phi = 2.0f * kPi * static_cast<float>(x) / static_cast<float>(longitudes);
            const Vector3f n(-std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi));
            g.Add(n * 0.5f, n, {static_cast<float>(x) / static_cast<float>(longitudes), 1.0f - static_cast<float>(y) / static_cast<float>(latitudes)});
        }
    }
    const int row = longitudes + 1;
    for (int y = 0; y < latitudes; ++y)
        for (int x = 0; x < longitudes; ++x)
        {
            // a and b are neighbours on the upper row, c and d lie below them on the next one.
            const uint16_t a = static_cast<uint16_t>(y * row + x), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
            // In the top band a and b are both at the pole, and in the bottom band c and d are, so
            // one triangle of each such cell would have no area and is left out.
            if (y != 0)
                g.Triangle(a, b, c);
            if (y != latitudes - 1)
                g.Triangle(b, d, c);
        }
    return g;
}

// A ring of the side of a cylinder or capsule at height y and radius r, with its normals'
// vertical part ny; returns the first vertex.
uint16_t Ring(Geometry& g, int segments, float y, float r, float ny, float v)
{
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    // Length of the normal's horizontal part, so that the whole normal has length 1: ny = 0 gives
    // 1, ny = 1 gives 0. The max keeps rounding from passing a negative number to sqrt.
    const float horizontal = std::sqrt(std::max(0.0f, 1.0f - ny * ny));
    for (int x = 0; x <= segments; ++x)
    {
        const float phi = 2.0f * kPi * static_cast<float>(x) / static_cast<float>(segments);
        const float cx = -std::cos(phi), cz = -std::sin(phi);
        g.Add({cx * r, y, cz * r}, {cx * horizontal, ny, cz * horizontal}, {static_cast<float>(x) / static_cast<float>(segments), v});
    }
    return first;
}

// Joins two rings made by Ring with the same segment count. `lower` must be the ring with the
// smaller y, otherwise the quads face inwards. The doubled seam vertex means x + 1 needs no wrap
// back to the start.
void Strip(Geometry& g, int segments, uint16_t lower, uint16_t upper)
{
    for (int x = 0; x < segments; ++x)
        g.Quad(static_cast<uint16_t>(lower + x), static_cast<uint16_t>(upper + x), static_cast<uint16_t>(upper + x + 1),
            static_cast<uint16_t>(lower + x + 1));
}

// A disc facing up (ny 1) or down (ny -1) at height y.
void Cap(Geometry& g, int segments, float y, float r, float ny)
{
    // The cap has its own rim vertices instead of reusing the side's ring, because its normals
    // point straight up or down and the edge must stay hard.
    const uint16_t centre = g.Add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    const uint16_t first = static_cast<uint16_t>(g.positions.size());
    for (int x = 0; x <= segments; ++x)
    {
        const float phi = 2.0f * kPi * static_cast<float>(x) / static_cast<float>(segments);
        const float cx = -std::cos(phi), cz = -std::sin(phi);
        // Multiplying by ny flips v on the downward disc, so its texture is not mirrored when seen
        // from below.
        g.Add({cx * r, y, cz * r}, {0, ny, 0}, {0.5f + cx * 0.5f, 0.5f + cz * 0.5f * ny});
    }
    for (int x = 0; x < segments; ++x)
    {
        const uint16_t a = static_cast<uint16_t>(first + x), b = static_cast<uint16_t>(first + x + 1);
        // The rim runs the same way round for both discs, so the corner order has to be reversed
        // for one of them to face outwards.
        if (ny > 0.0f)
            g.Triangle(centre, b, a);
        else
            g.Triangle(centre, a, b);
    }
}

// Radius 0.5, height 2, centred.
Geometry Cylinder(int segments)
{
    Geometry g;
    const uint16_t lower = Ring(g, segments, -1.0f, 0.5f, 0.0f, 0.0f);
    const uint16_t upper = Ring(g, segments, 1.0f, 0.5f, 0.0f, 1.0f);
    Strip(g, segments, lower, upper);
    Cap(g, segments, 1.0f, 0.5f, 1.0f);
    Cap(g, segments, -1.0f, 0.5f, -1.0f);
    return g;
}

// Radius 0.5, height 2 from pole to pole: two hemispheres of `rings` rings each and a straight side.
Geometry Capsule(int segments, int rings)
{
    Geometry g;
    std::vector<uint16_t> ringStarts;
    // From the bottom pole up: the lower hemisphere, then the upper one (the side joins them).
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k <= rings; ++k)
        {
            // The angle goes from -90 to 0 degrees in the lower half and from 0 to 90 in the
            // upper. Both halves include the 0 degree ring, at y = -0.5 and y = 0.5, and the strip
            // between those two is the straight side.
            const float angle = half == 0 ? -kPi / 2.0f + kPi / 2.0f * static_cast<float>(k) / static_cast<float>(rings)
                                           : kPi / 2.0f * static_cast<float>(k) / static_cast<float>(rings);
            const float centreY = half == 0 ? -0.5f : 0.5f;
            const float y = centreY + 0.5f * std::sin(angle);
            // v follows height, not arc length: the straight side covers 0.25 to 0.75.
            ringStarts.push_back(Ring(g, segments, y, 0.5f * std::cos(angle), std::sin(angle), (y + 1.0f) / 2.0f));
        }
    for (size_t k = 0; k + 1 < ringStarts.size(); ++k)
        Strip(g, segments, ringStarts[k], ringStarts[k + 1]);
    return g;
}

// A square of `size` in the XZ plane facing up, `cells` quads a side.
Geometry Plane(float size, int cells)
{
    Geometry g;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
        {
            const float u = static_cast<float>(x) / static_cast<float>(cells), v = static_cast<float>(z) / static_cast<float>(cells);
            // Both axes run from positive to negative as u and v grow: with size 10 the first
            // vertex is (5, 0, 5) at (0, 0) and the last (-5, 0, -5) at (1, 1). Negating both is a
            // half turn and keeps the winding; negating only one would turn the faces downwards.
            g.Add({(0.5f - u) * size, 0.0f, (0.5f - v) * size}, {0, 1, 0}, {u, v});
        }
    const int row = cells + 1;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
        {
            const uint16_t a = static_cast<uint16_t>(z * row + x);
            g.Quad(a, static_cast<uint16_t>(a + row), static_cast<uint16_t>(a + row + 1), static_cast<uint16_t>(a + 1));
        }
    return g;
}

// A square of size 1 in the XY plane, facing -Z (towards a camera that looks along +Z).
Geometry Quad()
{
    Geometry g;
    const Vector3f n(0, 0, -1);
    const uint16_t a = g.Add({-0.5f, -0.5f, 0}, n, {0, 0});
    const uint16_t b = g.Add({-0.5f, 0.5f, 0}, n, {0, 1});
    const uint16_t c = g.Add({0.5f, 0.5f, 0}, n, {1, 1});
    const uint16_t d = g.Add({0.5f, -0.5f, 0}, n, {1, 0});
    g.Quad(a, b, c, d);
    return g;
}

// The twelve corners of an icosahedron on the sphere of radius 0.5, and its twenty faces.
void IcosahedronCorners(std::vector<Vector3f>& corners, std::vector<int>& faces)
{
    // The golden ratio, about 1.618, which makes all edges of the raw corners equally long.
    // Normalizing then sets the radius.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const Vector3f raw[12] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t}, {t, 0, -1},
        {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    corners.clear();
    for (const Vector3f& corner : raw)
        corners.push_back(Normalize(corner) * 0.5f);
    // Three corner numbers a face. Both users pass them through OutwardTriangle, so their winding
    // here does not matter.
    faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3, 9, 4, 3, 4, 2, 3, 2, 6, 3,
        6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
}

// Spherical texture coordinates of a direction.
Vector2f SphereUV(const Vector3f& d)
{
    const Vector3f n = Normalize(d);
    // The clamp keeps a y that rounding pushed past 1 from making asin return NaN. Example: (1, 0,
    // 0) maps to (0.5, 0.5).
    return {0.5f + std::atan2(n.z, n.x) / (2.0f * kPi), 0.5f + std::asin(std::max(-1.0f, std::min(1.0f, n.y))) / kPi};
}

// The faces wound so that they face outwards in the engine's clockwise convention.
void OutwardTriangle(Geometry& g, Vector3f a, Vector3f b, Vector3f c, bool flat)
{
    // a + b + c points from the origin towards the face's middle, so a negative product means the
    // face looks inwards. This holds only for shapes around the origin. The swap comes before the
    // texture coordinates and normals are computed, so they follow their corners.
    if (Dot(Cross(b - a, c - a), a + b + c) < 0.0f)
        std::swap(b, c);
    if (flat)
        g.FlatTriangle(a, b, c, SphereUV(a), SphereUV(b), SphereUV(c));
    else
    {
        // Smooth: normals along the radius.
        g.Triangle(g.Add(a, Normalize(a), SphereUV(a)), g.Add(b, Normalize(b), SphereUV(b)), g.Add(c, Normalize(c), SphereUV(c)));
    }
}

Geometry Icosahedron()
{
    Geometry g;
    std::vector<Vector3f> corners;
    std::vector<int> faces;
    IcosahedronCorners(corners, faces);
    for (size_t f = 0; f < faces.size(); f += 3)
        OutwardTriangle(g, corners[static_cast<size_t>(faces[f])], corners[static_cast<size_t>(faces[f + 1])],
            corners[static_cast<size_t>(faces[f + 2])], true);
    return g;
}

// The icosahedron's faces split twice into four, the new corners pushed onto the sphere.
Geometry Icosphere()
{
    std::vector<Vector3f> corners;
    std::vector<int> faces;
    IcosahedronCorners(corners, faces);
    std::vector<std::array<Vector3f, 3>> triangles;
    for (size_t f = 0; f < faces.size(); f += 3)
        triangles.push_back({corners[static_cast<size_t>(faces[f])], corners[static_cast<size_t>(faces[f + 1])],
            corners[static_cast<size_t>(faces[f + 2])]});
    // Each pass turns one triangle into four: 20, 80, then 320. No vertices are shared, but copies
    // of a corner have the same radial normal, so shading stays smooth.
    for (int level = 0; level < 2; ++level)
    {
        std::vector<std::array<Vector3f, 3>> finer;
        for (const auto& t : triangles)
        {
            // Adding two corners gives the same sum in either order, so two faces sharing an edge
            // compute the same new corner and no gap opens.
            const Vector3f ab = Normalize(t[0] + t[1]) * 0.5f, bc = Normalize(t[1] + t[2]) * 0.5f, ca = Normalize(t[2] + t[0]) * 0.5f;
            finer.push_back({t[0], ab, ca});
            finer.push_back({t[1], bc, ab});
            finer.push_back({t[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        triangles = finer;
    }
    Geometry g;
    for (const auto& t : triangles)
        OutwardTriangle(g, t[0], t[1], t[2], false);
    return g;
}

// A square base of side 1 at y = -0.5 and the apex at y = 0.5, flat faces.
Geometry Pyramid()
{
    Geometry g;
    const Vector3f apex(0, 0.5f, 0);
    const Vector3f base[4] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        // The modulo joins the last base corner back to the first for the fourth side.
        Vector3f a = base[i], b = base[(i + 1) % 4];
        // Wound so that the face's cross product points out, as every face of these meshes.
        Vector3f p = apex, q = a, r = b;
        // The origin lies inside the pyramid, so the face's middle serves as the outward
        // direction. For i = 0 the cross product is (0, -0.5, 1) and the middle has a negative z;
        // the product is negative and q and r are swapped.
        if (Dot(Cross(q - p, r - p), (p + q + r) * (1.0f / 3.0f)) < 0.0f)
            std::swap(q, r);
        // Coordinates go by position after the swap, so the texture runs the same way on all four
        // sides.
        g.FlatTriangle(p, q, r, {0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f});
    }
    const Vector3f down(0, -1, 0);
    const uint16_t a = g.Add(base[0], down, {0, 0}), b = g.Add(base[1], down, {1, 0}), c = g.Add(base[2], down, {1, 1}),
                   d = g.Add(base[3], down, {0, 1});
    g.Quad(a, b, c, d);
    return g;
}

// The names are the lookup keys for BuildBuiltinMesh, and the order here is the order
// GetBuiltinMeshNames reports. Entries with similar names can differ in detail: New-Sphere.fbx has
// 32 longitudes, Sphere.fbx 24.
const std::vector<std::pair<std::string, std::function<Geometry()>>>& Generators()
{
    static const std::vector<std::pair<std::string, std::function<Geometry()>>> generators = {
        {"Cube.fbx", [] { return Cube(); }},
        {"New-Cylinder.fbx", [] { return Cylinder(32); }},
        {"New-Sphere.fbx", [] { return Sphere(32, 16); }},
        {"New-Capsule.fbx", [] { return Capsule(32, 8); }},
        {"New-Plane.fbx", [] { return Plane(10.0f, 10); }},
        {"Quad.fbx", [] { return Quad(); }},
        {"icosphere.fbx", [] { return Icosphere(); }},
        {"icosahedron.fbx", [] { return Icosahedron(); }},
        {"pyramid.fbx", [] { return Pyramid(); }},
        {"Sphere.fbx", [] { return Sphere(24, 16); }},
        {"Cylinder.fbx", [] { return Cylinder(20); }},
        {"Plane.fbx", [] { return Plane(10.0f, 10); }},
        {"Capsule.fbx", [] { return Capsule(24, 6); }},
    };
    return generators;
}
} // namespace BuiltinMeshesDetail

// The list is built from the table on the first call and kept for the rest of the run, so the
// reference may be held. Every name in it is one BuildBuiltinMesh recognises.
const std::vector<std::string>& GetBuiltinMeshNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& generator : BuiltinMeshesDetail::Generators())
            out.push_back(generator.first);
        return out;
    }();
    return names;
}

// The name must match exactly, including case. An unknown name returns false with the mesh
// untouched; if SetIndices refuses, the result is also false, but the name and vertices have
// already been set.
bool BuildBuiltinMesh(const std::string& name, Mesh& mesh)
{
    using namespace BuiltinMeshesDetail;
    for (const auto& [generatorName, generate] : Generators())
    {
        if (generatorName != name)
            continue;
        const Geometry g = generate();
        const std::vector<Vector4f> tangents = ComputeTangents(g);
        const uint32_t count = static_cast<uint32_t>(g.positions.size());
        mesh.SetName(name.c_str());
        // Has to come before the iterators are made, as they point into the storage sized here.
        // The vertex and normal constants are already masks, while the other two are channel
        // numbers and need the shift.
        mesh.ResizeVertices(count, kShaderChannelMaskVertex | kShaderChannelMaskNormal | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTangent));
        const VertexData& vertices = mesh.GetWritableSharedData().m_VertexData;
        StrideIterator<Vector3f> positions = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        StrideIterator<Vector3f> normals = vertices.MakeStrideIterator<Vector3f>(kShaderChannelNormal);
        StrideIterator<Vector2f> uvs = vertices.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        StrideIterator<Vector4f> tangentOut = vertices.MakeStrideIterator<Vector4f>(kShaderChannelTangent);
        for (uint32_t i = 0; i < count; ++i)
        {
            positions[i] = g.positions[i];
            normals[i] = g.normals[i];
            uvs[i] = g.uvs[i];
            tangentOut[i] = tangents[i];
        }
        mesh.SetChannelsDirty(mesh.GetAvailableChannels(), false);
        if (!mesh.SetIndices(g.indices.data(), static_cast<uint32_t>(g.indices.size()), true, 0, kPrimitiveTriangles, 0))
            return false;
        // Done last, once both vertices and indices are in place.
        mesh.RecalculateBounds(false);
        return true;
    }
    return false;
}
