// Particle geometry: per-camera size factors, the settings copy and the sort keys; billboard
// corners for alignments, pivots, emitter scale, roll, flips and sheet tiles; the geometry job's
// shared quad indices, generator choice, storage-order walk and its release of the storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/ParticleSystem/BillboardGeometry.h"
#include "Runtime/ParticleSystem/MeshParticleGeometry.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleGeometryParams.h"
#include "Runtime/ParticleSystem/BoundedRangeWriter.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace ParticleRendererTest;

namespace
{
// The tests cast the generators' raw bytes to this struct, so its field order has to follow the
// default stream order: position 12 bytes, normal 12, colour 4, UV 8, which makes 36. A reordered
// or padded field would still compile but would read one stream as another. The size assertion
// below catches padding, not a swap.
struct Vertex
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(Vertex) == 36, "the default particle vertex is 36 bytes");

// An absolute tolerance for positions of a few units up to some tens. It doesn't grow with the
// coordinate, so far from the origin it amounts to demanding the exact float.
constexpr float kEpsilon = 1e-4f;

// A camera at the origin looking down −z (world-to-camera identity) unless given.
ParticleGeometryParams MakeParams(const Matrix4x4f* worldToCamera = nullptr)
{
    // Builds the parameters by hand instead of from a renderer, so that a billboard test depends
    // only on the values it sets. Tests then overwrite single fields such as the emitter scale,
    // the flags or the size limit on the returned copy.
    ParticleGeometryParams params;
    Matrix4x4f w2c, identity;
    identity.SetIdentity();
    if (worldToCamera != nullptr)
        w2c = *worldToCamera;
    else
        w2c.SetIdentity();
    params.SetMatrices(w2c, identity, identity);
    // Elements 2, 6, 10 and 14 are the third row of the column-major matrix, so the dot product
    // with (x, y, z, 1) is the camera-space z. With the identity camera the plane is (0, 0, 1, 0)
    // and a particle at z = -5 has depth -5: negative means in front. It must come from the same
    // matrix that SetMatrices received.
    params.depthPlane[0] = w2c[2];
    params.depthPlane[1] = w2c[6];
    params.depthPlane[2] = w2c[10];
    params.depthPlane[3] = w2c[14];
    params.orthoMax = -1.0f; // no maximum
    return params;
}

class ParticleGeometryTest : public ParticleRendererFixture
{
public:
    void SetUp() override
    {
        ParticleRendererFixture::SetUp();
        // The modules and the particle storage are made outside any particle system, so a test can
        // change them without a system updating them. They live for the whole test, which means a
        // loop over cases sees what the previous case left in them unless it sets the value again.
        m_Modules = ParticleSystemModules::Create(kMemDefault);
        m_Particles = new ParticleSystemParticles(kMemDefault);
    }
    void TearDown() override
    {
        // The particles and modules go before the base fixture is torn down, the reverse of the
        // order they were made in.
        delete m_Particles;
        ParticleSystemModules::Destroy(m_Modules, kMemDefault);
        ParticleRendererFixture::TearDown();
    }

    // The billboard family for the settings, into vertices of the default layout.
    std::vector<Vertex> Billboards(const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
        const ParticleGeometryScratch* scratch = nullptr)
    {
        const size_t n = m_Particles->GetParticleCount();
        // The generator writes quads in groups of four, so the buffer is rounded up to whole
        // groups: 1 particle gives 4 quads or 16 vertices, 5 particles give 8 quads or 32
        // vertices. A buffer of just n * 4 vertices would be too short for any count that isn't a
        // multiple of four.
        std::vector<Vertex> out(((n + 3) & ~size_t(3)) * 4);
        ParticleGeometryScratch none;
        // The size passed is a number of vertices, not bytes. When the caller has no scratch, the
        // local default one stands in for it and outlives the call.
        GenerateBillboards(reinterpret_cast<uint8_t*>(out.data()), out.size(), params, settings, *m_Modules, *m_Particles,
            scratch != nullptr ? *scratch : none);
        return out;
    }
    static void ExpectAt(const Vertex& v, float x, float y, float z, const char* what)
    {
        EXPECT_NEAR(v.position[0], x, kEpsilon) << what;
        EXPECT_NEAR(v.position[1], y, kEpsilon) << what;
        EXPECT_NEAR(v.position[2], z, kEpsilon) << what;
    }

    ParticleSystemModules* m_Modules = nullptr;
    ParticleSystemParticles* m_Particles = nullptr;
};
} // namespace

// ---- per-camera parameters and sorting -----------------------------------------------------------

TEST_F(ParticleGeometryTest, SizeFactorsPerCameraKindAndTheSettingsCopy)
{
    ParticleSystemRenderer* renderer = nullptr;
    ParticleSystem* system = MakeSystem(&renderer);
    renderer->SetMinParticleSize(0.1f);
    renderer->SetMaxParticleSize(0.5f);
    struct Case
    {
        bool orthographic;
        float farClip;
        float wantPerspMin, wantPerspMax, wantOrthoMin, wantOrthoMax;
    };
    // With minimum 0.1, maximum 0.5 and the size argument 20, the orthographic limits are 0.1 * 20
    // = 2 and 0.5 * 20 = 10. The perspective ones are also divided by the far clip of 100 and
    // negated: -0.02 and -0.1. The minus sign suits a camera-space z that is negative in front of
    // the camera. A far clip of 0 can't be divided by, and the row expects no minimum and -1 as
    // the maximum.
    const Case cases[] = {{false, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f}, {false, 100.0f, -0.02f, -0.1f, 0.0f, 0.0f},
        {true, 100.0f, 0.0f, 0.0f, 2.0f, 10.0f}};
    for (const Case& c : cases)
    {
        // The camera, parameters and settings are made anew for each case, so a factor that the
        // set-up forgot to write could not pass on the value of the case before.
        ParticleCameraRecord camera;
        camera.orthographic = c.orthographic;
        camera.farClip = c.farClip;
        ParticleGeometryParams params;
        ParticleRendererSettings settings;
        SetupParticleGeometryParams(*renderer, *system, camera, camera.worldToCamera, params, settings, 20.0f);
        EXPECT_FLOAT_EQ(params.perspectiveMin, c.wantPerspMin) << c.farClip;
        EXPECT_FLOAT_EQ(params.perspectiveMax, c.wantPerspMax) << c.farClip;
        EXPECT_FLOAT_EQ(params.orthoMin, c.wantOrthoMin);
        EXPECT_FLOAT_EQ(params.orthoMax, c.wantOrthoMax);
        EXPECT_EQ(params.TilesX(), 1);
        EXPECT_EQ(params.TilesY(), 1);
    }

    // "alignToDirection" makes the copy align locally; the renderer keeps its own value.
    system->GetModules().shape.enabled = true;
    // The flag is set together with the shape module's enabled switch, and the renderer's
    // alignment is left at its default. The two checks below then tell the copy apart from its
    // source: only the copy may change, since the renderer's value is what the user set.
    system->GetModules().shape.alignToDirection = true;
    ParticleCameraRecord camera;
    ParticleGeometryParams params;
    ParticleRendererSettings settings;
    SetupParticleGeometryParams(*renderer, *system, camera, camera.worldToCamera, params, settings, 20.0f);
    EXPECT_EQ(settings.renderAlignment, kParticleAlignLocal);
    EXPECT_EQ(renderer->GetRenderAlignment(), kParticleAlignView);
}

TEST_F(ParticleGeometryTest, SortKeysOrderByDistanceAndRemainingLifetime)
{
    Fill(*m_Particles, 5);
    // Depths and ages are chosen so that the three modes give three different orders. Along -z
    // particle 1 is farthest at 5 and particle 2, at z = 2, lies behind the camera. Particle 1 is
    // also the one past its lifetime, at 120 percent.
    const float z[5] = {-1.0f, -5.0f, 2.0f, -3.0f, -2.0f};
    const float age[5] = {10.0f, 120.0f, 50.0f, 90.0f, 0.0f};
    for (size_t i = 0; i < 5; ++i)
    {
        m_Particles->position[2][i] = z[i];
        m_Particles->agePercent[i] = age[i];
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        int mode;
        uint32_t want[5];
    };
    // Distance: farthest first, the particle behind the camera last. Oldest in front: the one past
    // its lifetime (a negative remaining lifetime) first; youngest in front: it comes last.
    const Case cases[] = {{1, {1, 3, 4, 0, 2}}, {2, {1, 4, 0, 2, 3}}, {3, {3, 2, 0, 4, 1}}};
    for (const Case& c : cases)
    {
        // The sort pads its output to a whole group of four for the quad generator, so five
        // particles need room for eight records. An array of five would be overrun.
        ParticleSortRecord order[8];
        SortParticles(identity, identity, *m_Particles, c.mode, order);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(order[i].index, c.want[i]) << "mode " << c.mode << " position " << i;
        for (int i = 5; i < 8; ++i)
        {
            EXPECT_EQ(order[i].index, order[4].index) << "padding repeats the last record";
            EXPECT_EQ(order[i].key, order[4].key);
        }
        if (c.mode == 1)
        {
            // The particle at z = 2 gets this fixed key in place of one made from its distance,
            // which puts it after those in front of the camera. The comparison is exact because
            // the key is a constant, not a computed value.
            EXPECT_EQ(order[4].key, -0.000001f) << "behind the camera";
        }
    }
}

// ---- billboards -------------------------------------------------------------------------------------

TEST_F(ParticleGeometryTest, BillboardCornersForAlignmentsPivotsScalesAndRoll)
{
    // A camera turned 90° about y: right is world −z... camera-to-world columns (0,0,-1),(0,1,0),(1,0,0).
    Matrix4x4f cameraToWorld;
    // With this basis the camera looks along world -x, so a view-aligned quad lies in the y-z
    // plane. An alignment that wrongly used the world axes would spread the corners along x and be
    // seen at once, which an identity camera could not show.
    cameraToWorld.SetIdentity();
    cameraToWorld.SetBasis(Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
    Matrix4x4f worldToCamera;
    InvertMatrix4x4Affine(cameraToWorld, worldToCamera);
    struct Case
    {
        const char* what;
        int alignment;
        float pivot[3];
        float scale[3];
        float roll;
        float age;
        // corner 0 and corner 2 as offsets from the centre
        float c0[3], c2[3];
    };
    // The first number of an offset means world z in the view rows and world x in the world rows.
    // Emitter scale (2, 3, 4) on a size of 1 gives a half width of 0.5 * 2 = 1 and a half height
    // of 0.5 * 4 = 2, so the height follows the 4 and not the 3. A pivot of 1 moves the quad by
    // one whole size: x runs from -0.5 + 1 = 0.5 to 0.5 + 1 = 1.5.
    const Case cases[] = {
        {"view", 0, {0, 0, 0}, {1, 1, 1}, 0.0f, 0.0f, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}},
        {"tiny pivot ignored", 0, {0, 0.001f, 0}, {1, 1, 1}, 0.0f, 0.0f, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}},
        {"world with emitter scale", 1, {0, 0, 0}, {2, 3, 4}, 0.0f, 0.0f, {-1.0f, 2.0f, 0}, {1.0f, -2.0f, 0}},
        {"roll +90° turns clockwise", 0, {0, 0, 0}, {1, 1, 1}, 1.5707964f, 0.0f, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}},
        {"end of life", 0, {0, 0, 0}, {1, 1, 1}, 0.0f, 100.0f, {0, 0, 0}, {0, 0, 0}},
        {"pivot in sizes", 1, {1, 0, 0}, {1, 1, 1}, 0.0f, 0.0f, {0.5f, 0.5f, 0}, {1.5f, -0.5f, 0}},
    };
    for (const Case& c : cases)
    {
        // The centre (1, 2, 3) has three different coordinates, so a swapped axis can't cancel
        // out. View row, no roll: corner 0 is the centre minus half of right (0, 0, -1) plus half
        // of up, which is (1, 2.5, 3.5).
        Fill(*m_Particles, 1);
        m_Particles->position[0][0] = 1.0f;
        m_Particles->position[1][0] = 2.0f;
        m_Particles->position[2][0] = 3.0f;
        m_Particles->rotation[2][0] = c.roll;
        m_Particles->agePercent[0] = c.age;
        ParticleGeometryParams params = MakeParams(&worldToCamera);
        for (int k = 0; k < 3; ++k)
            params.emitterScale[k] = c.scale[k];
        ParticleRendererSettings settings;
        settings.renderAlignment = c.alignment;
        std::memcpy(settings.pivot, c.pivot, sizeof(settings.pivot));
        // Only the row with a pivot of 1 on x may select the pivot family. The row with 0.001 on y
        // must not, since so small a pivot is treated as zero and the plain quads are used.
        EXPECT_EQ(UsesParticlePivotFamily(settings, *m_Particles, *m_Modules), c.pivot[0] != 0.0f) << c.what;
        const std::vector<Vertex> v = Billboards(params, settings);
        if (c.alignment == 0)
        {
            // View alignment: right is world −z, up world y; c ∓ 0.5 r ± 0.5 u.
            const float sign = c.roll == 0.0f ? 1.0f : -1.0f;
            // The sign mirrors the z offset for the rolled row. A quarter turn clockwise takes
            // corner 0 from z = 3.5 to z = 2.5 at the same height, and corner 2 from 2.5 to 3.5.
            ExpectAt(v[0], 1.0f, 2.0f + c.c0[1], 3.0f + sign * c.c0[0], c.what);
            ExpectAt(v[2], 1.0f, 2.0f + c.c2[1], 3.0f + sign * c.c2[0], c.what);
            if (c.roll != 0.0f)
            {
                // Corner 0 sits where the unrotated corner 1 was: top-right on screen.
                ExpectAt(v[0], 1.0f, 2.5f, 2.5f, c.what);
            }
        }
        else
        {
            ExpectAt(v[0], 1.0f + c.c0[0], 2.0f + c.c0[1], 3.0f, c.what);
            ExpectAt(v[2], 1.0f + c.c2[0], 2.0f + c.c2[1], 3.0f, c.what);
        }
        // Corners run clockwise on the screen from the top left, and v grows upwards, so corner 0
        // has (0, 1). Neither roll nor a collapse to zero size changes the texture coordinates or
        // the colour, which is why these checks apply to the end-of-life row too.
        const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(v[j].uv[0], uvs[j][0]) << c.what << " vertex " << j;
            EXPECT_EQ(v[j].uv[1], uvs[j][1]) << c.what << " vertex " << j;
            EXPECT_EQ(v[j].color, 0xFFFFFFFFu);
        }
    }
}

TEST_F(ParticleGeometryTest, StretchedQuadsRunBackAlongTheMotionRelativeToTheCamera)
{
    struct Case
    {
        const char* what;
        float velocityScale, lengthScale;
        float velocity[3];
        float cameraVelocity[3]; // camera space
        float age;
        float length, width;
    };
    // The length is the speed relative to the camera times the velocity scale, plus the size times
    // the length scale. Speed 4 at scale 0.5 gives 2; length scale 1 alone gives 1 whatever the
    // speed. Without relative motion there is no direction to stretch along, and the quad
    // collapses in both directions although the length scale is 1. At the end of life only the
    // width goes to 0, which leaves no area.
    const Case cases[] = {
        {"length scale alone", 0.0f, 1.0f, {3, 0, 0}, {0, 0, 0}, 0.0f, 1.0f, 1.0f},
        {"velocity scale at speed 4", 0.5f, 0.0f, {0, 4, 0}, {0, 0, 0}, 0.0f, 2.0f, 1.0f},
        {"camera moving with the particle", 0.5f, 1.0f, {3, 0, 0}, {3, 0, 0}, 0.0f, 0.0f, 0.0f},
        {"at rest", 0.5f, 1.0f, {0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, 0.0f},
        {"end of life", 0.0f, 1.0f, {3, 0, 0}, {0, 0, 0}, 100.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The particle sits at (0, 0, -5), straight in front of an identity camera, so camera
        // space and world space agree and both velocities in the table can be compared as they
        // are.
        Fill(*m_Particles, 1);
        m_Particles->position[2][0] = -5.0f;
        for (int k = 0; k < 3; ++k)
            m_Particles->velocity[k][0] = c.velocity[k];
        m_Particles->agePercent[0] = c.age;
        ParticleGeometryParams params = MakeParams();
        std::memcpy(params.cameraVelocity, c.cameraVelocity, sizeof(params.cameraVelocity));
        ParticleRendererSettings settings;
        settings.renderMode = kParticleRenderStretch;
        settings.velocityScale = c.velocityScale;
        settings.lengthScale = c.lengthScale;
        // At 1 the whole camera velocity is taken off the particle's. In the third row 3 - 3
        // leaves 0, which is what makes that quad collapse.
        settings.cameraVelocityScale = 1.0f;
        // One particle still fills a group of four quads, hence 16 vertices. Only the first four
        // are checked.
        std::vector<Vertex> v(16);
        GenerateStretchedBillboards(reinterpret_cast<uint8_t*>(v.data()), v.size(), params, settings, *m_Modules, *m_Particles,
            ParticleGeometryScratch());
        auto at = [&](int j) { return Vector3f(v[j].position[0], v[j].position[1], v[j].position[2]); };
        // Corners 0 and 3 are the head's edges, 1 and 2 the tail's.
        const Vector3f head = (at(0) + at(3)) * 0.5f, tail = (at(1) + at(2)) * 0.5f;
        EXPECT_NEAR(Magnitude(head - Vector3f(0, 0, -5)), 0.0f, kEpsilon) << c.what << ": the head is at the particle";
        EXPECT_NEAR(Magnitude(tail - head), c.length, 3e-3f) << c.what;
        EXPECT_NEAR(Magnitude(at(0) - at(3)), c.width, kEpsilon) << c.what;
        // A collapsed quad has head and tail in one point, and normalising their zero difference
        // would give no usable direction, so the check is made only for rows with a length.
        if (c.length > 0.0f)
        {
            const Vector3f along = Normalize(tail - head);
            // The expected direction uses the particle's velocity without the camera's. That holds
            // because the one row with a moving camera has length 0 and never gets here. A new row
            // with both a camera velocity and a length would need the difference of the two.
            const Vector3f back = -Normalize(Vector3f(c.velocity[0], c.velocity[1], c.velocity[2]));
            EXPECT_NEAR(Dot(along, back), 1.0f, kEpsilon) << c.what << ": the tail trails the motion";
        }
        EXPECT_EQ(v[0].uv[0], 0.0f) << "u runs from the head";
        EXPECT_EQ(v[1].uv[0], 1.0f) << "to the tail";
    }
}

TEST_F(ParticleGeometryTest, FlatQuadsLieInTheirWorldPlane)
{
    // Camera-to-world bases: looking down −z, looking along +z, looking straight down.
    auto camera = [](Vector3f right, Vector3f up, Vector3f back) {
        Matrix4x4f cameraToWorld, worldToCamera;
        // The translation stays zero, so these cameras differ only in where they look. The third
        // axis is the backward one, because a camera looks down its own -z.
        cameraToWorld.SetIdentity();
        cameraToWorld.SetBasis(right, up, back);
        InvertMatrix4x4Affine(cameraToWorld, worldToCamera);
        return worldToCamera;
    };
    const Matrix4x4f ahead = camera(Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    const Matrix4x4f behind = camera(Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    const Matrix4x4f above = camera(Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    // A corner at (h, h) lies sqrt(0.125 + 0.125) = 0.5 from the centre. For flat quads a size of
    // 1 is therefore the diagonal and the side is 0.7071, while the view and world quads of the
    // billboard test have a side of 1.
    const float h = 0.35355339f; // 0.5 × 0.70710677
    struct Case
    {
        const char* what;
        int mode;
        const Matrix4x4f* worldToCamera;
        float roll;
        float c0[3], c1[3]; // corners 0 and 1 from the centre
    };
    // Rolling the horizontal quad by 45 degrees turns corner 0 from (-h, h) in x and z to (0,
    // 0.5), and corner 1 to (0.5, 0). Seen from straight above, the vertical quad has no
    // horizontal direction to face, so its width is zero and corners 0 and 1 meet at (0, h, 0).
    const Case cases[] = {
        {"horizontal", kParticleRenderHorizontalBillboard, &ahead, 0.0f, {-h, 0, h}, {h, 0, h}},
        {"horizontal, roll 45° makes a diamond", kParticleRenderHorizontalBillboard, &ahead, 0.78539816f, {0, 0, 0.5f}, {0.5f, 0, 0}},
        {"vertical, camera along +z", kParticleRenderVerticalBillboard, &behind, 0.0f, {-h, h, 0}, {h, h, 0}},
        {"vertical, seen from above", kParticleRenderVerticalBillboard, &above, 0.0f, {0, h, 0}, {0, h, 0}},
    };
    for (const Case& c : cases)
    {
        Fill(*m_Particles, 1);
        m_Particles->position[0][0] = 1.0f;
        m_Particles->position[1][0] = 2.0f;
        m_Particles->position[2][0] = 3.0f;
        m_Particles->rotation[2][0] = c.roll;
        ParticleGeometryParams params = MakeParams(c.worldToCamera);
        ParticleRendererSettings settings;
        settings.renderMode = static_cast<uint16_t>(c.mode);
        ParticleGeometryScratch none;
        PrepareParticleRenderValues(*m_Modules, none, *m_Particles, params, settings);
        std::vector<Vertex> v(16);
        GenerateFlatBillboards(reinterpret_cast<uint8_t*>(v.data()), v.size(), params, settings, *m_Modules, *m_Particles, none);
        ExpectAt(v[0], 1.0f + c.c0[0], 2.0f + c.c0[1], 3.0f + c.c0[2], c.what);
        ExpectAt(v[1], 1.0f + c.c1[0], 2.0f + c.c1[1], 3.0f + c.c1[2], c.what);
        // Without a pivot a quad is symmetric about its centre, so corners 2 and 3 are corners 0
        // and 1 mirrored through it. That is why the table holds only two corners.
        ExpectAt(v[2], 1.0f - c.c0[0], 2.0f - c.c0[1], 3.0f - c.c0[2], c.what);
        ExpectAt(v[3], 1.0f - c.c1[0], 2.0f - c.c1[1], 3.0f - c.c1[2], c.what);
    }
}

TEST_F(ParticleGeometryTest, GroupsFlipsAndSheetTiles)
{
    // Five particles: two groups, eight quads written; sorted, the spare lanes repeat the last.
    Fill(*m_Particles, 5);
    // The x positions are 10 apart and the quads 1 wide, so one vertex is enough to tell which
    // particle was written to a place.
    for (size_t i = 0; i < 5; ++i)
        m_Particles->position[0][i] = static_cast<float>(10 * i);
    ParticleGeometryParams params = MakeParams();
    ParticleRendererSettings settings;
    ParticleGeometryScratch scratch;
    // Everything the scratch needs is allocated here: the draw order, the colours and the frame
    // fractions used further down. The arrays are the test's to free, at the end.
    ParticleGeometryScratch::Allocate(scratch, 5, true, true);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Depth grows with the index, so particle 4, at z = -5 and x = 40, is the farthest and must be
    // drawn first. Its left edge is at 39.5. Storage order would put particle 0 there.
    for (size_t i = 0; i < 5; ++i)
        m_Particles->position[2][i] = -static_cast<float>(i) - 1.0f;
    SortParticles(identity, identity, *m_Particles, kParticleSortByDistance, scratch.drawOrder);
    // The scratch carries its own colour array, and it must be filled before the generator runs.
    // Otherwise the quads could take whatever the allocation held, and the byte comparison of the
    // spare lanes would mean nothing.
    std::memcpy(scratch.colors, m_Particles->color.data(), 5 * 4);
    std::vector<Vertex> v = Billboards(params, settings, &scratch);
    ASSERT_EQ(v.size(), 32u);
    EXPECT_NEAR(v[0].position[0], 40.0f - 0.5f, kEpsilon) << "the farthest first";
    // Lanes 5 to 7 have no particle. The sort padded its order with the last record, so their
    // quads must equal quad 4, which begins at vertex 16, in all 144 bytes. A spare lane with
    // stray contents would show up as a wild quad.
    for (int lane = 5; lane < 8; ++lane)
        EXPECT_EQ(std::memcmp(&v[lane * 4], &v[16], 4 * sizeof(Vertex)), 0) << "spare lane " << lane;

    // "flipU" 1 with the flip active: every quad maps corners 1, 0, 3, 2.
    m_Modules->uv.enabled = true;
    m_Modules->uv.flipU = 1.0f;
    params.flags |= kParticleFlagRandomFlip | (0x3Fu << kParticleFlagUVMaskShift);
    // No scratch is passed, so the quads come in storage order. The check doesn't depend on it,
    // since the same flip applies to the five particles.
    v = Billboards(params, settings);
    const float flipped[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int q = 0; q < 5; ++q)
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(v[q * 4 + j].uv[0], flipped[j][0]) << q << " " << j;
            EXPECT_EQ(v[q * 4 + j].uv[1], flipped[j][1]) << q << " " << j;
        }

    // A 4 × 2 grid at frame fraction 0.5 (frame 4): the first tile of the second row.
    m_Modules->uv.flipU = 0.0f;
    // The flags are assigned here, not added, which also clears the random flip of the previous
    // part. Without that the tile's corners could come out mirrored.
    params.flags = 4u | (2u << kParticleFlagTilesYShift) | (0x3Fu << kParticleFlagUVMaskShift) | kParticleFlagFrameArray;
    // Fraction 0.5 of 8 frames is frame 4. With 4 columns that is row 4 / 4 = 1 and column 4 mod 4
    // = 0. Rows count from the top while v grows upwards, so row 1 of 2 covers v from 0 to 0.5,
    // and column 0 covers u from 0 to 0.25.
    params.frameCount = 8.0f;
    params.invTilesX = 0.25f;
    params.invTilesY = 0.5f;
    for (size_t i = 0; i < 5; ++i)
        scratch.frameFractions[i] = 0.5f;
    // This is a shallow copy that shares the arrays with the first scratch, so just one of the two
    // may be freed. The draw order is cleared in the copy alone, and the original keeps the
    // pointer that Free needs.
    ParticleGeometryScratch unsorted = scratch;
    unsorted.drawOrder = nullptr;
    v = Billboards(params, settings, &unsorted);
    const float tile[4][2] = {{0, 0.5f}, {0.25f, 0.5f}, {0.25f, 0}, {0, 0}};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_FLOAT_EQ(v[j].uv[0], tile[j][0]) << j;
        EXPECT_FLOAT_EQ(v[j].uv[1], tile[j][1]) << j;
    }
    ParticleGeometryScratch::Free(scratch);
}

TEST_F(ParticleGeometryTest, TheFourLaneQuadsMatchTheGeneralPath)
{
    // Eleven particles (a short last group), turned, sized and aged apart, one at the end of its
    // life, one of size 0 and one of negative size, seen by a turned camera with bent normals and
    // a size limit. A uniform emitter scale gives the four-lane quads an even basis (bends without
    // a square root); a non-uniform one takes their normalising form. Where the processor has AVX
    // the first eight particles go eight at a time and the last three four at a time. 30,001
    // particles (over 4 MiB of quads) are written past the caches, in the same layout.
    for (const size_t n : {size_t(11), size_t(30001)})
    {
        // The trace names the count, since both runs share the assertions below and a vertex
        // number alone would not tell which of them failed.
        SCOPED_TRACE(testing::Message() << n << " particles");
        Fill(*m_Particles, n);
        for (size_t i = 0; i < n; ++i)
        {
            // The remainder keeps 30,001 particles within the same range as a few dozen: z stays
            // between -3 and -51. Unbounded values would lose float precision and make the quads
            // of late particles meaningless to compare.
            const float k = static_cast<float>(i % 97);
            m_Particles->position[0][i] = 0.37f * k - 2.0f;
            m_Particles->position[1][i] = 0.11f * static_cast<float>(i * i % 7);
            m_Particles->position[2][i] = -3.0f - 0.5f * k;
            m_Particles->rotation[2][i] = -3.0f + 0.71f * k;
            m_Particles->startSize[0][i] = 0.2f + 0.15f * static_cast<float>(i % 5);
            // The pattern gives at most 9 * 11 = 99 percent, so particle 4, set by hand below, is
            // the only one at the end of its life.
            m_Particles->agePercent[i] = 9.0f * static_cast<float>(i % 12);
            // The high byte is forced on, so the product only varies the lower three bytes.
            // Neighbours have different colours, which reveals a lane written to the wrong quad.
            m_Particles->color[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x10204u);
        }
        // These three stand at indices 4, 7 and 9, so they fall into different lanes, and the last
        // one also lands in the short final group of the eleven-particle run. They must come after
        // the loop, which would otherwise overwrite them.
        m_Particles->agePercent[4] = 100.0f;
        m_Particles->startSize[0][7] = 0.0f;
        m_Particles->startSize[0][9] = -0.3f;
        Matrix4x4f cameraToWorld, worldToCamera;
        cameraToWorld.SetIdentity();
        cameraToWorld.SetBasis(Vector3f(0.8f, 0.0f, -0.6f), Vector3f(0, 1, 0), Vector3f(0.6f, 0.0f, 0.8f));
        InvertMatrix4x4Affine(cameraToWorld, worldToCamera);
        const float scales[][3] = {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, {1.0f, 3.0f, 0.5f}};
        for (const auto& scale : scales)
        {
            SCOPED_TRACE(testing::Message() << "emitter scale " << scale[0] << ", " << scale[1] << ", " << scale[2]);
            ParticleGeometryParams params = MakeParams(&worldToCamera);
            // The base normal's z of 0.5 is what a quad without a bend should show unchanged. The
            // bend factor isn't 0, so a missing bend on the other particles can be noticed.
            params.baseNormal[2] = 0.5f;
            params.normalBendFactor = 0.7f;
            params.orthoMax = 0.5f; // a size limit that the larger particles meet
            std::copy(scale, scale + 3, params.emitterScale);
            ParticleRendererSettings settings;
            const std::vector<Vertex> fast = Billboards(params, settings);
            // The random flip with flip chances of 0 takes the general path and flips nothing.
            params.flags |= kParticleFlagRandomFlip;
            const std::vector<Vertex> general = Billboards(params, settings);
            ASSERT_EQ(fast.size(), general.size());
            // The loop stops after ten bad vertices. With 30,001 particles a systematic difference
            // would otherwise print over a hundred thousand messages.
            size_t mismatches = 0;
            for (size_t k = 0; k < fast.size() && mismatches < 10; ++k)
            {
                // Colours, texture coordinates and positions must be equal to the bit, because
                // both paths compute them alike. Normals may differ by 1e-5, since the four-lane
                // form reaches the bend by a different calculation, without a square root where
                // the basis is even.
                bool same = fast[k].color == general[k].color && fast[k].uv[0] == general[k].uv[0] && fast[k].uv[1] == general[k].uv[1];
                for (int c = 0; c < 3; ++c)
                    same = same && fast[k].position[c] == general[k].position[c] && std::fabs(fast[k].normal[c] - general[k].normal[c]) <= 1e-5f;
                if (!same)
                {
                    ++mismatches;
                    ADD_FAILURE() << "vertex " << k << ": position (" << fast[k].position[0] << ", " << fast[k].position[1] << ", "
                                  << fast[k].position[2] << ") against (" << general[k].position[0] << ", " << general[k].position[1] << ", "
                                  << general[k].position[2] << "), normal z " << fast[k].normal[2] << " against " << general[k].normal[2]
                                  << ", colour " << fast[k].color << " against " << general[k].color << ", uv (" << fast[k].uv[0] << ", "
                                  << fast[k].uv[1] << ") against (" << general[k].uv[0] << ", " << general[k].uv[1] << ")";
                }
            }
            // Vertices 16 and 18 are opposite corners of quad 4, the expired particle, so an equal
            // x shows that it collapsed. Vertices 36 and 38 further down belong to quad 9, the
            // particle with the negative size.
            EXPECT_EQ(fast[16].position[0], fast[18].position[0]) << "a particle at the end of its life gives a zero-size quad";
            EXPECT_EQ(fast[16].normal[2], 0.5f) << "and no bend";
            EXPECT_NE(fast[36].normal[0], fast[38].normal[0]) << "a negative size still bends";
        }
    }
}

TEST_F(ParticleGeometryTest, AReserveShortOfTheRoundedCountIsReportedAndLeftUntouched)
{
    // Five particles need eight quads (32 vertices): a reserve of 20 is refused whole.
    Fill(*m_Particles, 5);
    // The buffer really holds the 32 vertices needed, although the generator is told 20. If it
    // wrote too far anyway, the bytes would land in memory the test owns and the pattern check
    // would find them.
    std::vector<Vertex> out(32);
    std::memset(out.data(), 0xAB, out.size() * sizeof(Vertex));
    ParticleGeometryScratch none;
    // The capture has to exist before the call, because it can only count messages logged while it
    // is alive.
    LogCapture log;
    GenerateBillboards(reinterpret_cast<uint8_t*>(out.data()), 20, MakeParams(), ParticleRendererSettings(), *m_Modules, *m_Particles, none);
    EXPECT_EQ(log.Count("particle quads overrun the reserved vertices"), 1u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + out.size() * sizeof(Vertex), [](uint8_t b) { return b == 0xAB; }));
}

TEST_F(ParticleGeometryTest, CustomStreamsWriteZerosIntoUnusedTextureCoordinates)
{
    Fill(*m_Particles, 2);
    ParticleGeometryParams params = MakeParams();
    ParticleRendererSettings settings;
    settings.useCustomVertexStreams = true;
    // The eight terms of the stride checked below belong to the first eight entries in this order:
    // 12 for the position, 4 for the colour, three pairs of 8, then 4, 12 and 4. The last entry,
    // 45, adds no bytes.
    const uint8_t custom[] = {0, 3, 4, 6, 7, 11, 10, 21, 45};
    std::memcpy(settings.customStreams, custom, sizeof(custom));
    // The order matters: the resolved stream list is what the layout is computed from, and the
    // layout gives the packed size that the settings need before the generator runs.
    ResolveParticleStreamList(true, settings.customStreams, 0, nullptr, settings.activeStreams);
    ParticleVertexLayout layout;
    ComputeParticleVertexLayout(settings.activeStreams, true, 0, layout);
    settings.packedSize = layout.packedSize;
    ASSERT_EQ(layout.stride, 12 + 4 + 8 * 3 + 4 + 12 + 4);
    // The buffer starts as 0xAB, so a coordinate that is 0 afterwards was really written as zero
    // and not just left alone.
    std::vector<uint8_t> out(8 * 4 * layout.stride, 0xAB);
    ParticleGeometryScratch none;
    m_Particles->position[1][1] = 7.0f;
    m_Particles->agePercent[1] = 50.0f;
    GenerateBillboards(out.data(), 32, params, settings, *m_Modules, *m_Particles, none);
    for (int j = 0; j < 4; ++j)
    {
        // Particle 1 owns vertices 4 to 7. Position and colour take the first 16 bytes, so the
        // eleven floats begin there: 0 and 1 are the first UV pair, 2 to 5 the unused ones, 6 the
        // corner index, 7 to 9 the centre and 10 the age. They end at 16 + 44 = 60, the stride.
        const uint8_t* vertex = out.data() + (4 + j) * layout.stride; // particle 1
        float values[11];
        std::memcpy(values, vertex + 16, sizeof(values));
        EXPECT_EQ(values[2], 0.0f) << "TexCoord2";
        EXPECT_EQ(values[3], 0.0f);
        EXPECT_EQ(values[4], 0.0f) << "TexCoord3";
        EXPECT_EQ(values[5], 0.0f);
        EXPECT_EQ(values[6], static_cast<float>(j)) << "corner index";
        EXPECT_EQ(values[8], 7.0f) << "centre y";
        EXPECT_EQ(values[10], 0.5f) << "age fraction";
    }
}

// ---- geometry job ------------------------------------------------------------------------------------

TEST_F(ParticleGeometryTest, SharedQuadIndicesAndGeneratorChoice)
{
    struct Case
    {
        uint32_t indices;
        size_t wantWritten;
    };
    // Only whole quads are written: 11 indices hold one quad of 6 and the other 5 stay untouched,
    // while 5 indices hold none. 72 indices are 12 quads.
    for (Case c : {Case{72, 72}, Case{5, 0}, Case{6, 6}, Case{11, 6}})
    {
        // The array is longer than the longest case and filled with 0xFFFF. The highest index
        // written is 47, so the first 0xFFFF marks where the job stopped.
        std::vector<uint16_t> out(80, 0xFFFF);
        DynamicVBOJobRecord record;
        // The record has an index range but no vertex pointer, and the job data names no
        // particles. What remains for the job is filling the shared quad indices.
        record.indexWritePointer = out.data();
        record.indexCount = c.indices;
        ParticleRenderJobData data;
        ParticleGeometryJobBatch batch{&record, &data, 1};
        ParticleGeometryJob(&batch, 0);
        size_t written = 0;
        while (written < out.size() && out[written] != 0xFFFF)
            ++written;
        EXPECT_EQ(written, c.wantWritten) << c.indices;
        if (c.indices == 72)
        {
            // The twelfth quad starts at vertex 11 * 4 = 44 and is split along the diagonal from
            // corner 0 to corner 2.
            const uint16_t last[6] = {44, 45, 46, 44, 46, 47};
            EXPECT_EQ(std::memcmp(&out[66], last, sizeof(last)), 0);
        }
    }

    Fill(*m_Particles, 1);
    ParticleRendererSettings settings;
    // The limit below which a pivot counts as zero lies between 0.002 and 0.004. Testing close to
    // it on both sides catches a changed threshold that a pivot of 1 would miss.
    for (auto [y, pivot] : {std::pair{0.002f, false}, std::pair{0.004f, true}})
    {
        settings.pivot[1] = y;
        EXPECT_EQ(UsesParticlePivotFamily(settings, *m_Particles, *m_Modules), pivot) << y;
    }
    // The pivot is set back to zero first, so that only the 3D sizes can be the reason for the
    // choice. This comes last because the storage keeps the size arrays from then on.
    settings.pivot[1] = 0.0f;
    m_Particles->Ensure3DSize();
    EXPECT_TRUE(UsesParticlePivotFamily(settings, *m_Particles, *m_Modules)) << "3D sizes";
}

TEST_F(ParticleGeometryTest, TheJobWalksStorageOrderAndReleasesTheStorageOnce)
{
    // A system of its own (on no game object), so that deleting it runs only its destructor.
    ParticleSystem* system = Make<ParticleSystem>(ClassType::ParticleSystem);
    ParticleSystemRenderer* renderer = MakeRenderer();
    // 6000 is a multiple of four, so the quads need no rounding and the buffer is exactly n * 4
    // vertices.
    const size_t n = 6000;
    Fill(system->GetParticles(), n);
    for (size_t i = 0; i < n; ++i)
        system->GetParticles().position[0][i] = static_cast<float>(i);
    // The layout is brought up to date before run() copies the settings from the renderer, since
    // the job takes its streams and stride from that copy.
    renderer->UpdateVertexLayout();
    std::vector<Vertex> out(n * 4);
    auto run = [&](bool destroyMeanwhile) {
        DynamicVBOJobRecord record;
        record.vertexWritePointer = out.data();
        record.vertexCount = static_cast<uint32_t>(out.size());
        ParticleRenderJobData data;
        ParticleCameraRecord camera;
        SetupParticleGeometryParams(*renderer, *system, camera, camera.worldToCamera, data.params, data.settings, 10.0f);
        // These two values take the screen-size limits out of the parameters just made from the
        // camera. The quads then keep their size of 1, and the check of x = i - 0.5 holds for a
        // far particle as well as a near one.
        data.params.perspectiveMax = 0.0f;
        data.params.orthoMax = -1.0f;
        data.particles = &system->GetParticles();
        data.modules = &system->GetModules();
        data.label = system->GetMemoryLabel();
        // The job gives back one reference when it ends, so one has to be taken for it beforehand.
        // Without this it would drop the system's own reference and free storage that is still in
        // use.
        data.particles->AddReference();
        ParticleGeometryJobBatch batch{&record, &data, 1};
        if (!destroyMeanwhile)
        {
            ParticleGeometryJob(&batch, 0);
            EXPECT_EQ(system->GetParticles().referenceCount.load(), 1) << "the job's reference is dropped";
        }
        else
        {
            // The system goes on the main thread while its job runs: whichever drops the last
            // reference frees storage and modules, once.
            std::thread job([&] { ParticleGeometryJob(&batch, 0); });
            DeleteObjectInternal(system);
            // The thread uses the batch, record and data of this call by reference, so it must be
            // joined before they go out of scope. The join also makes the reads of the two
            // pointers below free of a race.
            job.join();
        }
        EXPECT_EQ(data.particles, nullptr);
        EXPECT_EQ(data.modules, nullptr);
    };
    // The run that keeps the system must come first, since the second run deletes it and the
    // pointer may not be used afterwards.
    run(false);
    // The step of 997 is one more than a multiple of four, so the samples move through the four
    // lanes. Near 6000 neighbouring floats are about 0.0005 apart, which is more than the
    // tolerance, so the values must in fact be exact.
    for (size_t i = 0; i < n; i += 997)
        EXPECT_NEAR(out[i * 4].position[0], static_cast<float>(i) - 0.5f, kEpsilon) << "storage order, particle " << i;
    run(true);
}

// ---- mesh particles --------------------------------------------------------------------------------

namespace
{
class MeshParticleGeometryTest : public ParticleGeometryTest
{
public:
    void SetUp() override
    {
        ParticleGeometryTest::SetUp();
        // The capability is global and several tests change it. The value is saved here and put
        // back at tear-down, even after a failed assertion, so that later tests see the real
        // device's setting.
        m_Saved32Bit = GetGraphicsCaps().has32BitIndexBuffer;
    }
    void TearDown() override
    {
        // The draw data holds references on mesh data, and they are given back while the base
        // fixture still stands.
        ReleaseParticleMeshDrawData(m_Draw);
        GetGraphicsCaps().has32BitIndexBuffer = m_Saved32Bit;
        ParticleGeometryTest::TearDown();
    }
    // One mesh entry of the draw data with its own reference (released at tear-down).
    void AddMesh(Mesh* mesh, int outputFormat)
    {
        // The entry owns one reference on the shared data, and the index pointer only borrows from
        // it, so the pointer is valid just as long as the reference is held. Each call appends an
        // entry, but the output format is one value for the whole draw and the last call decides
        // it.
        ParticleMeshEntry& e = m_Draw.meshes[m_Draw.meshCount++];
        e.sharedData = mesh->AcquireSharedMeshData();
        e.indices = e.sharedData->m_IndexBuffer.data();
        e.indexCount = static_cast<int32_t>(e.sharedData->GetIndexCount());
        e.indexFormat = e.sharedData->m_IndexFormat;
        m_Draw.indexFormat = outputFormat;
    }
    // The fingerprint tables' k-th mesh of n vertices: a fan of triangles whose last corner is
    // shifted by k, with fixed positions and normals made from the vertex index.
    Mesh* MakePatternMesh(uint32_t n, uint32_t k, bool use32Bit = false)
    {
        // For n = 5 and k = 1 the triangles are (0, 1, 3), (1, 2, 4) and (2, 3, 0): the shift
        // wraps within the mesh and no index leaves it. Meshes of the same size but different k
        // then have different index bytes. The test is written as t + 2 < n because n - 2 would
        // wrap for n below 2.
        std::vector<uint32_t> triangles;
        for (uint32_t t = 0; t + 2 < n; ++t)
            triangles.insert(triangles.end(), {t, t + 1, (t + 2 + k) % n});
        Mesh* mesh = MakeMesh(n, triangles, kPrimitiveTriangles, use32Bit);
        std::vector<Vector3f> positions, normals;
        for (uint32_t v = 0; v < n; ++v)
        {
            // These numbers are part of the recorded fingerprints, so changing a factor here
            // changes the expected values in both tables that use this mesh.
            positions.push_back(Vector3f(0.3f * float(v % 3) - 0.4f, 0.17f * float(v), -0.05f * float(v * v % 7)));
            normals.push_back(Vector3f(0.6f * float(v % 2), 0.8f, 0.01f * float(v)));
        }
        mesh->SetVertices(positions.data(), n);
        mesh->SetNormals(normals.data(), n);
        return mesh;
    }
    // Position and the first UV (20 bytes), or position and two UVs with the blend pair (36).
    static ParticleRendererSettings Layout(int uvStreams)
    {
        // The stream list is first filled with the end marker and then overwritten from the front,
        // so it is always terminated. Strides: 12 + 8 = 20 with one UV, and 12 + 8 + 16 = 36 with
        // two, since the second UV carries the blend pair and takes four floats.
        ParticleRendererSettings s;
        s.renderMode = kParticleRenderMesh;
        s.renderAlignment = kParticleAlignWorld;
        const uint8_t list[] = {kParticleStreamPosition, kParticleStreamTexCoord0, kParticleStreamTexCoord1};
        std::memset(s.activeStreams, kParticleStreamEnd, sizeof(s.activeStreams));
        std::memcpy(s.activeStreams, list, size_t(1 + uvStreams));
        s.uvStreamCount = static_cast<uint16_t>(uvStreams);
        s.vertexStride = static_cast<uint16_t>(uvStreams == 2 ? 36 : 20);
        return s;
    }

    ParticleMeshDrawData m_Draw;
    bool m_Saved32Bit = true;
};
} // namespace

// Layouts without custom streams, tangents or animated UVs are written straight into the range;
// each must give the bytes the staging writer gives for the same streams (here the same list with
// a tangent appended, which the direct writer does not take), and write nothing past the range.
TEST_F(MeshParticleGeometryTest, DirectLayoutsWriteTheStagingWritersBytes)
{
    constexpr uint32_t kVertices = 5;
    const std::vector<uint32_t> triangles = {0, 1, 2, 2, 3, 4};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> streams;
        int uvStreams;
        uint16_t stride;
        int colours; // 0 none, 1 white, 2 tinted
        bool normals;
    };
    // The stride must be the sum of the listed streams. The last row is 12 + 12 + 4 + 8 + 16 = 52.
    // The rows with a normal or colour stream but no such data on the mesh cover the writer's
    // fallback values.
    const Case cases[] = {
        {"position", {kParticleStreamPosition}, 0, 12, 0, false},
        {"position, normal", {kParticleStreamPosition, kParticleStreamNormal}, 0, 24, 0, true},
        {"position, colour", {kParticleStreamPosition, kParticleStreamColor}, 0, 16, 2, false},
        {"position, normal, colour (white mesh)", {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor}, 0, 28, 1, true},
        {"position, normal, colour (tinted mesh)", {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor}, 0, 28, 2, true},
        {"no mesh normals", {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor}, 0, 28, 0, false},
        {"two UVs", {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamTexCoord1}, 2,
            52, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The references of the previous case are released before the struct is overwritten,
        // because the plain assignment would lose them. The reset also brings the mesh count back
        // to 0, so AddMesh fills the first entry again.
        ReleaseParticleMeshDrawData(m_Draw);
        m_Draw = ParticleMeshDrawData();
        Mesh* mesh = MakeMesh(kVertices, triangles);
        std::vector<Vector3f> normals;
        std::vector<ColorRGBA32> colours;
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            normals.push_back(Vector3f(0.6f * float(v % 2), 0.8f, 0.1f * float(v)));
            colours.push_back(c.colours == 1 ? ColorRGBA32(255, 255, 255, 255)
                                             : ColorRGBA32(uint8_t(40 * v), uint8_t(255 - 30 * v), 128, uint8_t(200 + v)));
        }
        if (c.normals)
            mesh->SetNormals(normals.data(), kVertices);
        if (c.colours > 0)
            mesh->SetColors32(colours.data(), kVertices);
        const float uvs[2 * kVertices] = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.25f};
        mesh->SetUv(0, uvs, 2, kVertices);
        mesh->SetUv(1, uvs, 2, kVertices);
        AddMesh(mesh, 0);
        constexpr size_t kCount = 7;
        Fill(*m_Particles, kCount);
        for (size_t i = 0; i < kCount; ++i)
        {
            m_Particles->position[0][i] = 0.7f * float(i) - 2.0f;
            m_Particles->position[1][i] = 0.3f * float(i);
            m_Particles->rotation[2][i] = 0.9f * float(i);
            m_Particles->startSize[0][i] = 0.5f + 0.25f * float(i);
            // The particle colour isn't white, so a tinted mesh must show the product of both
            // colours, while a white or uncoloured one can pass the particle's colour through.
            m_Particles->color[i] = 0xFF80C040u + uint32_t(i);
        }
        m_Particles->agePercent[3] = 100.0f; // collapsed to its position
        const ParticleGeometryParams params = MakeParams();
        ParticleRendererSettings direct;
        direct.renderMode = kParticleRenderMesh;
        direct.renderAlignment = kParticleAlignWorld;
        direct.pivot[0] = 0.25f, direct.pivot[1] = -0.5f, direct.pivot[2] = 0.125f;
        std::memset(direct.activeStreams, kParticleStreamEnd, sizeof(direct.activeStreams));
        std::memcpy(direct.activeStreams, c.streams.data(), c.streams.size());
        direct.uvStreamCount = static_cast<uint16_t>(c.uvStreams);
        direct.vertexStride = c.stride;
        // The staged settings differ by one more stream in the slot after the last. The marker
        // that follows it is still there from the fill. The tangent's four floats add 16 bytes to
        // the stride and force the staging writer.
        ParticleRendererSettings staged = direct;
        staged.activeStreams[c.streams.size()] = kParticleStreamTangent;
        staged.vertexStride = static_cast<uint16_t>(c.stride + 16);

        const uint32_t vertexCount = uint32_t(kCount) * kVertices;
        constexpr size_t kGuard = 32;
        // Only the direct output has a guard, because it is the one under test and the staged one
        // is the reference.
        std::vector<uint8_t> a(size_t(vertexCount) * c.stride + kGuard, 0xCD);
        std::vector<uint8_t> b(size_t(vertexCount) * staged.vertexStride, 0xCD);
        std::vector<uint16_t> ia(kCount * triangles.size()), ib(kCount * triangles.size());
        GenerateSingleMeshParticles(m_Draw, params, *m_Particles, ParticleGeometryScratch(), direct, *m_Modules, a.data(), vertexCount, ia.data(),
            uint32_t(ia.size()));
        GenerateSingleMeshParticles(m_Draw, params, *m_Particles, ParticleGeometryScratch(), staged, *m_Modules, b.data(), vertexCount, ib.data(),
            uint32_t(ib.size()));
        // The tangent is the last stream, so the first c.stride bytes of a staged vertex hold the
        // same streams as a whole direct vertex. The two buffers are therefore walked with
        // different strides and compared over the shorter one.
        for (uint32_t v = 0; v < vertexCount; ++v)
            ASSERT_EQ(std::memcmp(a.data() + size_t(v) * c.stride, b.data() + size_t(v) * staged.vertexStride, c.stride), 0) << "vertex " << v;
        for (size_t k = 0; k < kGuard; ++k)
            ASSERT_EQ(a[size_t(vertexCount) * c.stride + k], 0xCD) << "past the range";
        EXPECT_EQ(ia, ib);
    }
}

// The plain layouts go through a staging buffer streamed into the range, and white or uncoloured
// meshes without UVs are transformed four vertices at a time: meshes of vertex counts around the
// lane width and longer than one staging run, index lists longer than one run, ranges at any
// alignment, every such layout and both output formats must give the staging writer's vertex
// bytes and the offset indices, touching nothing outside the ranges.
TEST_F(MeshParticleGeometryTest, StreamedRangesKeepTheirBytesForLongMeshesAndAnyAlignment)
{
    // The order matters: the value is used below as an index into the table of strides 12, 16, 24
    // and 28.
    enum Layout
    {
        kPosition,
        kPositionColour,
        kPositionNormal,
        kPositionNormalColour,
    };
    struct Case
    {
        uint32_t vertices;
        uint32_t triangles;
        int outputFormat; // 1 = 32-bit
        size_t vertexMisalign;
        size_t indexMisalign;
        Layout layout;
        int colours; // 0 none, 1 white, 2 tinted
        bool normals;
    };
    // The misalignments are in bytes and include 13 for vertices and 1 for indices, where not even
    // a float or a 16-bit index is aligned. The rows also vary colour and normals independently of
    // the layout, so some meshes carry data that the layout doesn't ask for.
    const Case cases[] = {
        {1, 1, 0, 0, 0, kPositionNormalColour, 1, true},
        {3, 1, 0, 4, 2, kPositionNormalColour, 0, true},
        {5, 3, 1, 12, 4, kPositionNormalColour, 1, false},
        {4, 2, 0, 0, 0, kPosition, 1, false},
        {6, 4, 0, 4, 2, kPositionColour, 0, false},
        {7, 2, 0, 13, 1, kPositionNormal, 1, true},
        {9, 5, 0, 8, 0, kPositionNormalColour, 2, true},
        {150, 149, 0, 8, 6, kPositionNormalColour, 1, true},
        {300, 800, 0, 4, 2, kPositionNormalColour, 0, true},
        {300, 800, 1, 0, 12, kPositionNormalColour, 2, true},
        {299, 700, 0, 0, 2, kPositionColour, 1, false},
        {24, 22, 0, 4, 0, kPosition, 1, false},
        {17, 9, 1, 0, 2, kPosition, 0, false},
        {24, 22, 0, 0, 2, kPositionNormal, 1, true},
        {16, 10, 0, 8, 0, kPositionColour, 0, true},
        {300, 800, 1, 4, 12, kPositionNormalColour, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, " << c.triangles << " triangles, format " << c.outputFormat
                                        << ", misaligned " << c.vertexMisalign << "/" << c.indexMisalign << ", layout " << c.layout
                                        << ", colours " << c.colours);
        ReleaseParticleMeshDrawData(m_Draw);
        m_Draw = ParticleMeshDrawData();
        // Indices are taken modulo the vertex count, so a list can be much longer than the mesh:
        // 800 triangles over 300 vertices. For 5 vertices the first triangles are (0, 3, 1) and
        // (2, 0, 3). A mesh of one vertex gets only zeros.
        std::vector<uint32_t> triangles;
        for (uint32_t t = 0; t < c.triangles; ++t)
            for (uint32_t k = 0; k < 3; ++k)
                triangles.push_back((t * 7 + k * 3) % c.vertices);
        Mesh* mesh = MakeMesh(c.vertices, triangles);
        std::vector<Vector3f> normals;
        std::vector<ColorRGBA32> colours;
        for (uint32_t v = 0; v < c.vertices; ++v)
        {
            normals.push_back(Vector3f(0.6f * float(v % 2), 0.8f, 0.01f * float(v)));
            // For meshes above 256 vertices the casts wrap, which is fine here: the colours need
            // to vary, not to be unique.
            colours.push_back(c.colours == 1 ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(uint8_t(v), uint8_t(255 - v), 128, uint8_t(200 + v % 50)));
        }
        if (c.normals)
            mesh->SetNormals(normals.data(), c.vertices);
        if (c.colours > 0)
            mesh->SetColors32(colours.data(), c.vertices);
        AddMesh(mesh, c.outputFormat);
        constexpr size_t kCount = 6;
        Fill(*m_Particles, kCount);
        for (size_t i = 0; i < kCount; ++i)
        {
            m_Particles->position[0][i] = 0.7f * float(i) - 2.0f;
            m_Particles->rotation[2][i] = 0.9f * float(i);
            m_Particles->startSize[0][i] = 0.5f + 0.25f * float(i);
            m_Particles->color[i] = 0xFF80C040u + uint32_t(i);
        }
        m_Particles->agePercent[2] = 100.0f; // collapsed to its position
        const ParticleGeometryParams params = MakeParams();
        ParticleRendererSettings direct;
        direct.renderMode = kParticleRenderMesh;
        direct.renderAlignment = kParticleAlignWorld;
        direct.pivot[0] = 0.25f, direct.pivot[1] = -0.5f, direct.pivot[2] = 0.125f;
        std::vector<uint8_t> list = {kParticleStreamPosition};
        if (c.layout == kPositionNormal || c.layout == kPositionNormalColour)
            list.push_back(kParticleStreamNormal);
        if (c.layout == kPositionColour || c.layout == kPositionNormalColour)
            list.push_back(kParticleStreamColor);
        const uint16_t strides[] = {12, 16, 24, 28};
        std::memset(direct.activeStreams, kParticleStreamEnd, sizeof(direct.activeStreams));
        std::memcpy(direct.activeStreams, list.data(), list.size());
        direct.vertexStride = strides[c.layout];
        ParticleRendererSettings staged = direct;
        // As in the test before, the tangent appended after the last stream sends the same data
        // through the staging writer, which gives the reference bytes.
        staged.activeStreams[list.size()] = kParticleStreamTangent;
        staged.vertexStride = static_cast<uint16_t>(direct.vertexStride + 16);
        const size_t stride = direct.vertexStride, stagedStride = staged.vertexStride;

        const uint32_t vertexCount = uint32_t(kCount) * c.vertices;
        const uint32_t indexCount = uint32_t(kCount * triangles.size());
        const size_t indexSize = c.outputFormat == 1 ? 4 : 2;
        constexpr size_t kGuard = 32;
        // The range under test begins after the misalignment and is followed by 32 guard bytes.
        // Both sides keep the fill value, so a wide store that starts too early or ends too late
        // is found.
        std::vector<uint8_t> a(c.vertexMisalign + size_t(vertexCount) * stride + kGuard, 0xCD);
        std::vector<uint8_t> b(size_t(vertexCount) * stagedStride, 0xCD);
        std::vector<uint8_t> ia(c.indexMisalign + indexCount * indexSize + kGuard, 0xCD), ib(indexCount * indexSize);
        GenerateSingleMeshParticles(m_Draw, params, *m_Particles, ParticleGeometryScratch(), direct, *m_Modules, a.data() + c.vertexMisalign,
            vertexCount, ia.data() + c.indexMisalign, indexCount);
        GenerateSingleMeshParticles(m_Draw, params, *m_Particles, ParticleGeometryScratch(), staged, *m_Modules, b.data(), vertexCount, ib.data(),
            indexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            ASSERT_EQ(std::memcmp(a.data() + c.vertexMisalign + size_t(v) * stride, b.data() + size_t(v) * stagedStride, stride), 0) << "vertex " << v;
        for (size_t k = 0; k < c.vertexMisalign; ++k)
            ASSERT_EQ(a[k], 0xCD) << "before the vertex range";
        for (size_t k = 0; k < kGuard; ++k)
            ASSERT_EQ(a[c.vertexMisalign + size_t(vertexCount) * stride + k], 0xCD) << "past the vertex range";
        for (size_t k = 0; k < c.indexMisalign; ++k)
            ASSERT_EQ(ia[k], 0xCD) << "before the index range";
        for (size_t k = 0; k < kGuard; ++k)
            ASSERT_EQ(ia[c.indexMisalign + indexCount * indexSize + k], 0xCD) << "past the index range";
        for (uint32_t k = 0; k < indexCount; ++k)
        {
            // The copy number k / size shifts the mesh's own index by that many vertex counts. For
            // the mesh of 5 vertices and 9 indices, k = 10 is the second index of copy 1: 3 + 1 *
            // 5 = 8.
            const uint32_t expected = triangles[k % triangles.size()] + uint32_t(k / triangles.size()) * c.vertices;
            // The value is copied out bytewise because the index range may start at an odd
            // address, where reading through a typed pointer would not be allowed.
            uint32_t got = 0;
            if (indexSize == 4)
                std::memcpy(&got, ia.data() + c.indexMisalign + k * 4, 4);
            else
            {
                uint16_t small;
                std::memcpy(&small, ia.data() + c.indexMisalign + k * 2, 2);
                got = small;
            }
            ASSERT_EQ(got, expected) << "index " << k;
        }
        ASSERT_EQ(std::memcmp(ia.data() + c.indexMisalign, ib.data(), ib.size()), 0) << "both layouts write the same indices";
    }
}

// The range writer keeps exactly the bytes committed, in order, for blocks that reserve more than
// they keep (up to the largest block), and never writes past the range's end, at any alignment.
TEST(BoundedRangeWriter, KeepsTheCommittedBytesAndNothingPastTheRange)
{
    // The lengths mix tiny blocks with ones of 4080 and 4095 bytes, so commits end at many offsets
    // and large blocks meet a buffer that is already partly filled.
    const size_t runs[] = {1, 3, 16, 17, 100, 4080, 4095, 2, 904, 64, 5};
    for (size_t misalign = 0; misalign < 16; misalign += 3)
        for (size_t slack : {size_t(0), size_t(16), size_t(200)})
        {
            SCOPED_TRACE(testing::Message() << "misaligned " << misalign << ", slack " << slack);
            std::vector<uint8_t> expected;
            uint8_t next = 1;
            // Every byte is made from the one before, starting 48, 251, so a lost, repeated or
            // shifted block can't match by accident. The conversion to 8 bits keeps the wrap
            // defined.
            for (size_t run : runs)
                for (size_t k = 0; k < run; ++k)
                    expected.push_back(next = uint8_t(next * 37 + 11));
            // The guard of 256 bytes is longer than the largest slack of 200, so a last block
            // written with its whole reserve would still end inside the array and be seen.
            constexpr size_t kGuard = 256;
            std::vector<uint8_t> out(misalign + expected.size() + kGuard, 0xCD);
            BoundedRangeWriter writer(out.data() + misalign, expected.size());
            size_t at = 0;
            for (size_t run : runs)
            {
                // More is reserved than kept, up to the writer's limit. None of the lengths above
                // may exceed that limit, or the room would be smaller than the run copied into it.
                const size_t room = std::min(run + slack, BoundedRangeWriter::kMaxReserve);
                uint8_t* block = writer.Reserve(room);
                std::memset(block, 0xEE, room); // what a wide store past the kept bytes leaves
                std::memcpy(block, expected.data() + at, run);
                // Only the first run bytes are kept. The rest of the reserve still holds 0xEE, and
                // the next block has to overwrite it or the end of the range has to cut it off.
                writer.Commit(run);
                at += run;
            }
            // The cursor must stand exactly at the end of the range. The contents are compared
            // while the writer is still alive, so the bytes have to be in the range by then and
            // not wait for its destructor.
            EXPECT_EQ(writer.Cursor(), out.data() + misalign + expected.size());
            ASSERT_EQ(std::memcmp(out.data() + misalign, expected.data(), expected.size()), 0);
            for (size_t k = 0; k < misalign; ++k)
                ASSERT_EQ(out[k], 0xCD);
            for (size_t k = 0; k < kGuard; ++k)
                ASSERT_EQ(out[misalign + expected.size() + k], 0xCD) << "past the range, byte " << k;
        }
}

// The bytes the generators write, fingerprinted for every writer they choose between: each
// alignment, both rotation forms, 3D sizes, a pivot, several meshes picked at random (fewer and
// more vertices than a lane block), every plain layout, a staged one, both index widths, and
// particle counts around the blocks particles are set up in. A change to how the work is split
// must keep every byte.
TEST_F(MeshParticleGeometryTest, EveryWriterKeepsItsBytes)
{
    struct Case
    {
        const char* name;
        size_t count;
        int alignment;
        int rotation; // 0 roll, 1 roll about an axis, 2 three axes (negated by the shape's direction)
        bool sizes3D;
        bool randomMesh;
        uint16_t stride; // 12, 16, 24, 28 plain; 44 with a tangent (staged)
        int outputFormat;
        uint64_t expected;
    };
    // The counts 63, 64, 65 and 129 lie around multiples of 64, and the other rows pair the
    // alignments with the rotation forms. The first row has no particles: its fingerprint covers
    // just the fill bytes, so it shows that nothing is written.
    const Case cases[] = {
        {"no particles", 0, kParticleAlignWorld, 0, false, false, 28, 0, 0xac9f707b71fb94full},
        {"one", 1, kParticleAlignWorld, 0, false, false, 28, 0, 0x5f724d94cd2ba3fbull},
        {"three", 3, kParticleAlignWorld, 0, false, false, 28, 0, 0x1adef6284cd92f8eull},
        {"63", 63, kParticleAlignWorld, 0, false, false, 28, 0, 0xa4e8ab80c69029b8ull},
        {"64", 64, kParticleAlignWorld, 0, false, false, 28, 0, 0x11b186316476fb18ull},
        {"65", 65, kParticleAlignWorld, 0, false, false, 28, 1, 0x12f50ab564aa31ccull},
        {"129", 129, kParticleAlignWorld, 1, true, false, 28, 0, 0xdff7e514553cd2e5ull},
        {"local, 3D rotation", 67, kParticleAlignLocal, 2, true, false, 28, 0, 0x3c81461792caec7eull},
        {"view", 33, kParticleAlignView, 0, false, false, 24, 0, 0x10c0b62f76290addull},
        {"velocity", 70, kParticleAlignVelocity, 1, false, false, 16, 0, 0x16502a531010e335ull},
        {"facing", 70, kParticleAlignFacing, 2, false, false, 12, 1, 0x196ae305bfdbfc51ull}, // position only, eight lanes: vertices in store order
        {"random meshes", 131, kParticleAlignWorld, 0, false, true, 28, 0, 0xce4a2d05418bd731ull},
        {"random meshes, staged", 131, kParticleAlignFacing, 2, true, true, 44, 1, 0xa107bda60c478cb6ull},
    };
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetTRS(Vector3f(1.0f, 2.0f, 3.0f), EulerToQuaternion(Vector3f(0.3f, -0.7f, 0.2f), 4), Vector3f(1, 1, 1));
    Matrix4x4f worldToCamera;
    InvertMatrix4x4Full(cameraToWorld, worldToCamera);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReleaseParticleMeshDrawData(m_Draw);
        m_Draw = ParticleMeshDrawData();
        // A row without random meshes uses only the one of 24 vertices. In the random rows the
        // third mesh stores 32-bit indices and the other two 16-bit ones, so both source widths go
        // into a single output format.
        const uint32_t meshVertices[] = {24, 5, 9};
        for (int k = 0; k < (c.randomMesh ? 3 : 1); ++k)
        {
            AddMesh(MakePatternMesh(meshVertices[k], uint32_t(k), k == 2), c.outputFormat);
        }
        delete m_Particles; // a fresh storage: no optional array left on by an earlier case
        m_Particles = new ParticleSystemParticles(kMemDefault);
        Fill(*m_Particles, c.count);
        // The optional arrays exist only after these calls, so they have to come before the loop
        // that writes into them.
        if (c.rotation == 1)
            m_Particles->EnsureRotationAxis();
        if (c.rotation == 2)
            m_Particles->Ensure3DRotation();
        if (c.sizes3D)
            m_Particles->Ensure3DSize();
        for (size_t i = 0; i < c.count; ++i)
        {
            const float f = float(i);
            m_Particles->position[0][i] = 0.7f * f - 2.0f;
            m_Particles->position[1][i] = std::sin(f) * 3.0f;
            m_Particles->position[2][i] = -4.0f - 0.1f * f;
            // Some particles get no y and some no z velocity, and particles 0 and 35 get neither,
            // so their motion lies along x alone. The velocity alignment has to find a second axis
            // for such directions too.
            m_Particles->velocity[0][i] = std::cos(f * 1.3f);
            m_Particles->velocity[1][i] = i % 5 == 0 ? 0.0f : 0.5f;
            m_Particles->velocity[2][i] = i % 7 == 0 ? 0.0f : -1.0f;
            // Without 3D rotation only the roll at index 2 is written; the other two angles are
            // filled just for the cases that asked for them.
            for (int k = c.rotation == 2 ? 0 : 2; k < 3; ++k)
                m_Particles->rotation[k][i] = 0.37f * f * float(k + 1) - 3.0f;
            // Every eleventh particle gets a zero axis, which can't be normalised, and the others
            // are not of unit length. The recorded bytes therefore cover how both are handled.
            if (c.rotation == 1)
                for (int k = 0; k < 3; ++k)
                    m_Particles->rotationAxis[k][i] = i % 11 == 0 ? 0.0f : float((i + k) % 3) - 0.5f;
            m_Particles->startSize[0][i] = 0.5f + 0.25f * float(i % 9);
            if (c.sizes3D)
            {
                m_Particles->startSize[1][i] = 1.5f - 0.1f * float(i % 4);
                m_Particles->startSize[2][i] = 0.25f * float(i % 3);
            }
            m_Particles->agePercent[i] = i % 13 == 4 ? 100.0f : float(i % 90);
            m_Particles->color[i] = 0xFF80C040u + uint32_t(i) * 0x01030507u;
            // The seeds are fixed numbers made from the index, so the random rows pick the same
            // mesh for the same particle on every run. Without that there could be no recorded
            // value.
            m_Particles->randomSeed[i] = uint32_t(i) * 2654435761u + 17u;
        }
        // Both switches are set in every case, also to false, because the modules live as long as
        // the test and would carry the setting into the next row.
        m_Modules->shape.enabled = c.rotation == 2;
        m_Modules->shape.alignToDirection = c.rotation == 2;
        ParticleGeometryParams params = MakeParams(&worldToCamera);
        Matrix4x4f particleToWorld;
        particleToWorld.SetTRS(Vector3f(0.5f, -1.0f, 2.0f), EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f), 4), Vector3f(1, 1, 1));
        params.particleToWorld = particleToWorld;
        params.alignmentRotation = particleToWorld;
        params.emitterScale[0] = 1.5f, params.emitterScale[1] = 0.75f, params.emitterScale[2] = 2.0f;
        ParticleRendererSettings settings;
        settings.renderMode = kParticleRenderMesh;
        settings.renderAlignment = c.alignment;
        settings.pivot[0] = 0.25f, settings.pivot[1] = -0.5f, settings.pivot[2] = 0.125f;
        std::vector<uint8_t> list = {kParticleStreamPosition};
        // The list is derived from the stride: 24 is position and normal, 16 position and colour,
        // 28 all three, and 44 adds a tangent of 16 bytes. A new stride needs these conditions to
        // match it.
        if (c.stride == 24 || c.stride >= 28)
            list.push_back(kParticleStreamNormal);
        if (c.stride == 16 || c.stride >= 28)
            list.push_back(kParticleStreamColor);
        if (c.stride == 44)
            list.push_back(kParticleStreamTangent);
        std::memset(settings.activeStreams, kParticleStreamEnd, sizeof(settings.activeStreams));
        std::memcpy(settings.activeStreams, list.data(), list.size());
        settings.vertexStride = c.stride;

        // Room is reserved for the largest mesh, and somewhat more for the indices: 72 per
        // particle where the 24-vertex mesh has 22 triangles or 66. The unused end is part of the
        // hash, so what the generator does with it is pinned as well.
        const uint32_t vertexCount = uint32_t(c.count) * 24, indexCount = uint32_t(c.count) * 24 * 3;
        const size_t indexSize = c.outputFormat == 1 ? 4 : 2;
        // The extra byte keeps the vectors non-empty when there are no particles, and it puts one
        // byte past each range into the hash, so an overrun changes the result.
        std::vector<uint8_t> vertices(size_t(vertexCount) * c.stride + 1, 0xCD), indices(indexCount * indexSize + 1, 0xCD);
        (c.randomMesh ? GenerateRandomMeshParticles : GenerateSingleMeshParticles)(m_Draw, params, *m_Particles, ParticleGeometryScratch(),
            settings, *m_Modules, vertices.data(), vertexCount, indices.data(), indexCount);
        // Each byte is mixed in and the sum multiplied before the next, so the value depends on
        // the order of the bytes and not just on their set. Vertices go first, then indices.
        // Unsigned overflow wraps and is intended.
        uint64_t hash = 14695981039346656037ull;
        for (const std::vector<uint8_t>* bytes : {&vertices, &indices})
            for (uint8_t b : *bytes)
                hash = (hash ^ b) * 1099511628211ull;
        // The comparison can't say which byte differs. The message prints the new value in
        // hexadecimal, in the form the table uses, for a change of bytes that is meant.
        EXPECT_EQ(hash, c.expected) << "HASH " << c.name << " = 0x" << std::hex << hash;
    }
}

// Particles of one mesh are written eight at a time where all eight fit, and a particle of the
// previous one's roll angle takes its sine and cosine; every limit that falls
// inside such a group (the 16-bit platform's vertex range, a short vertex or index reserve) must
// stop at the same particle as one by one, and the groups' index copies (16- and 32-bit, a
// trailing partial triangle, meshes too long to keep eight copies of, random picks that mix
// meshes) must keep every byte.
TEST_F(MeshParticleGeometryTest, ParticleGroupsKeepTheirBytesAtEveryLimit)
{
    struct Case
    {
        const char* name;
        size_t count;
        std::vector<uint32_t> meshVertices;
        bool random;
        uint32_t shortBy; // indices the draw entry leaves off its list: a trailing partial triangle
        bool platform32;
        uint32_t vertexReserve, indexReserve; // in particles' worth; 0 for the whole count
        uint16_t stride;
        int outputFormat;
        uint64_t expected;
    };
    // Each limit falls inside a group of eight. With 24 vertices, 2730 copies use 65520 and the
    // next would reach 65544; 2730 is 341 groups and 2 more. A reserve for 19 particles is two
    // groups and 3, and one for 13 is one group and 5. The mesh of 11 vertices has 27 indices, and
    // leaving off 2 makes 8 triangles and one stray index.
    const Case cases[] = {
        {"16-bit platform stops inside a group", 2740, {24}, false, 0, false, 0, 0, 28, 0, 0xc10b5cfb79f65fd0ull},
        {"vertex reserve inside a group", 21, {24}, false, 0, true, 19, 0, 28, 0, 0xdf269907f7bd4c54ull},
        {"index reserve inside a group", 21, {24}, false, 0, true, 0, 13, 24, 1, 0xfa100696bf3e6cf4ull},
        {"partial triangle, 32-bit", 17, {11}, false, 2, true, 0, 0, 28, 1, 0x2f4982b8a2deded3ull},
        {"no eight copies kept", 9, {600}, false, 0, true, 0, 0, 28, 1, 0x20f8ef2c86679720ull},
        {"random picks mix meshes", 75, {24, 8, 13}, true, 1, true, 0, 0, 28, 0, 0xa8290ffbfde50d7aull},
        {"random pick of a single mesh", 16, {9}, true, 0, true, 0, 0, 24, 0, 0x5c46cc9b6ecdc70full},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReleaseParticleMeshDrawData(m_Draw);
        m_Draw = ParticleMeshDrawData();
        // The capability is set for each row, as the rows differ in it. The fixture puts the
        // device's value back afterwards.
        GetGraphicsCaps().has32BitIndexBuffer = c.platform32;
        uint32_t mostIndices = 0;
        for (size_t k = 0; k < c.meshVertices.size(); ++k)
        {
            const uint32_t n = c.meshVertices[k];
            AddMesh(MakePatternMesh(n, uint32_t(k)), c.outputFormat);
            // The count is read before it is shortened, so the index reserve below is based on the
            // full list and a trailing partial triangle never runs into the reserve's limit by
            // itself.
            const int32_t indexCount = m_Draw.meshes[k].indexCount;
            m_Draw.meshes[k].indexCount -= int32_t(c.shortBy);
            mostIndices = std::max(mostIndices, uint32_t(indexCount));
        }
        Fill(*m_Particles, c.count);
        // The roll angle uses i / 2 in whole numbers, so neighbours share an angle: particles 8
        // and 9 both get 0.37 * 4 - 3 = -1.52. Negative and positive zero compare equal but have
        // different sines in the sign bit, so reusing the previous particle's values for them
        // could change bytes.
        for (size_t i = 0; i < c.count; ++i)
        {
            const float f = float(i);
            m_Particles->position[0][i] = 0.7f * f - 2.0f;
            m_Particles->position[1][i] = std::sin(f) * 3.0f;
            // Runs of equal angles, and zeros of both signs.
            m_Particles->rotation[2][i] = i % 7 == 3 ? 0.0f : i % 5 == 1 ? -0.0f : 0.37f * float(i / 2) - 3.0f;
            m_Particles->startSize[0][i] = 0.5f + 0.25f * float(i % 9);
            m_Particles->agePercent[i] = i % 13 == 4 ? 100.0f : float(i % 90);
            m_Particles->color[i] = 0xFF80C040u + uint32_t(i) * 0x01030507u;
            m_Particles->randomSeed[i] = uint32_t(i) * 2654435761u + 17u;
        }
        const ParticleGeometryParams params = MakeParams();
        ParticleRendererSettings settings;
        settings.renderMode = kParticleRenderMesh;
        settings.renderAlignment = kParticleAlignWorld;
        settings.pivot[0] = 0.25f, settings.pivot[1] = -0.5f, settings.pivot[2] = 0.125f;
        const uint8_t list[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor};
        std::memset(settings.activeStreams, kParticleStreamEnd, sizeof(settings.activeStreams));
        // The list holds three streams, and the stride of 24 takes only the first two, position
        // and normal. The rest keeps the end marker.
        std::memcpy(settings.activeStreams, list, c.stride == 28 ? 3 : 2);
        settings.vertexStride = c.stride;
        const uint32_t mostVertices = *std::max_element(c.meshVertices.begin(), c.meshVertices.end());
        // A reserve is given in particles and turned into vertices with the largest mesh: 19 * 24
        // = 456 where 21 particles would need 504. A zero in the table means room for the whole
        // count.
        const uint32_t vertexCount = uint32_t(c.vertexReserve != 0 ? c.vertexReserve : c.count) * mostVertices;
        const uint32_t indexCount = uint32_t(c.indexReserve != 0 ? c.indexReserve : c.count) * mostIndices;
        const size_t indexSize = c.outputFormat == 1 ? 4 : 2;
        std::vector<uint8_t> vertices(size_t(vertexCount) * c.stride + 1, 0xCD), indices(indexCount * indexSize + 1, 0xCD);
        (c.random ? GenerateRandomMeshParticles : GenerateSingleMeshParticles)(m_Draw, params, *m_Particles, ParticleGeometryScratch(), settings,
            *m_Modules, vertices.data(), vertexCount, indices.data(), indexCount);
        // The hash runs over the whole reserve, not just what was drawn, so stopping one particle
        // too early or too late changes it even if the vertices that were written are right.
        uint64_t hash = 14695981039346656037ull;
        for (const std::vector<uint8_t>* bytes : {&vertices, &indices})
            for (uint8_t b : *bytes)
                hash = (hash ^ b) * 1099511628211ull;
        EXPECT_EQ(hash, c.expected) << "HASH " << c.name << " = 0x" << std::hex << hash;
    }
}

TEST_F(MeshParticleGeometryTest, TheRandomPickStaysInsideTheMeshList)
{
    struct Case
    {
        float x;
        int n;
        int mesh;
    };
    // The pick is x * n rounded down: 0.33 * 3 = 0.99 gives mesh 0 and 0.34 * 3 = 1.02 gives mesh
    // 1. An x of exactly 1 would give n and is held to the last mesh. Values outside the range and
    // NaN fall back to mesh 0, so the result can be used as an index without another check.
    const Case cases[] = {{0.5f, 3, 1}, {0.0f, 3, 0}, {0.33f, 3, 0}, {0.34f, 3, 1}, {1.0f, 3, 2}, {1.0f, 4, 3}, {0.9999999f, 2, 1},
        {std::nanf(""), 3, 0}, {1.5f, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseParticleMesh(c.x, c.n), c.mesh) << c.x << " of " << c.n;
}

TEST_F(MeshParticleGeometryTest, IndexCopiesOffsetWidenAndDropATrailingPartialTriangle)
{
    const uint16_t small[5] = {0, 1, 2, 3, 4};
    uint32_t wide[5] = {};
    // The base of 70000 doesn't fit in 16 bits, so the sum must be made after widening. The
    // returned pointer is past all five indices: the two left over are written too, both as the
    // base, so the count of indices stays what the caller planned for.
    EXPECT_EQ(CopyMeshIndices16To32(wide, small, 5, 70000), wide + 5);
    EXPECT_EQ(wide[0], 70000u);
    EXPECT_EQ(wide[2], 70002u);
    EXPECT_EQ(wide[3], 70000u) << "the incomplete triangle draws nothing";
    EXPECT_EQ(wide[4], 70000u);
    const uint32_t big[3] = {1, 2, 3};
    uint16_t narrow[3] = {};
    CopyMeshIndices32To16(narrow, big, 3, 10);
    EXPECT_EQ(narrow[2], 13);
}

// The copies work several indices at a time: every length around those widths (with and without a
// trailing partial triangle) gives the plain sum, wrapped to the output width, and writes nothing
// past the count.
TEST_F(MeshParticleGeometryTest, IndexCopiesOfAnyLengthMatchThePlainSum)
{
    constexpr uint32_t kBase = 65530u; // 16-bit sums wrap
    // Lengths up to 27 pass through every remainder of 3 and of 2, 4, 8 and 16, so each mix of
    // whole blocks, a tail and a partial triangle occurs. Zero is included and must write nothing.
    for (int32_t count = 0; count <= 27; ++count)
    {
        SCOPED_TRACE(count);
        // One element more than needed keeps the data pointers valid for a count of 0.
        std::vector<uint16_t> source16(size_t(count) + 1);
        std::vector<uint32_t> source32(size_t(count) + 1);
        // The largest value is 26 * 2347 + 11 = 61033, which still fits in 16 bits, so both source
        // arrays hold the same numbers. Added to the base, the first one gives 11 + 65530 = 65541,
        // which a 16-bit output must wrap to 5 and a 32-bit one must keep.
        for (int32_t k = 0; k < count; ++k)
            source16[size_t(k)] = uint16_t(k * 2347 + 11), source32[size_t(k)] = uint32_t(k) * 2347u + 11u;
        const int32_t whole = count - count % 3;
        // With a count of 5 only the first 3 indices form a triangle; indices 3 and 4 are expected
        // to be the bare base. The 16-bit checks cut this sum down themselves.
        auto expected = [&](int32_t k, uint32_t source) { return k < whole ? source + kBase : kBase; };
        std::vector<uint16_t> out16(size_t(count) + 4, 0xABCD);
        std::vector<uint32_t> out32(size_t(count) + 4, 0xABCDABCDu);
        EXPECT_EQ(CopyMeshIndices16To16(out16.data(), source16.data(), count, kBase), out16.data() + count);
        for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(out16[size_t(k)], uint16_t(expected(k, source16[size_t(k)]))) << "16 to 16, index " << k;
        EXPECT_EQ(out16[size_t(count)], 0xABCD);
        // The sentinels are restored before the next copy. Otherwise the results of the first
        // copy, which are the same numbers, would hide a second one that wrote nothing.
        std::fill(out16.begin(), out16.end(), 0xABCD);
        CopyMeshIndices32To16(out16.data(), source32.data(), count, kBase);
        for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(out16[size_t(k)], uint16_t(expected(k, source32[size_t(k)]))) << "32 to 16, index " << k;
        EXPECT_EQ(out16[size_t(count)], 0xABCD);
        EXPECT_EQ(CopyMeshIndices16To32(out32.data(), source16.data(), count, kBase), out32.data() + count);
        for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(out32[size_t(k)], expected(k, source16[size_t(k)])) << "16 to 32, index " << k;
        EXPECT_EQ(out32[size_t(count)], 0xABCDABCDu);
        std::fill(out32.begin(), out32.end(), 0xABCDABCDu);
        CopyMeshIndices32To32(out32.data(), source32.data(), count, kBase);
        for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(out32[size_t(k)], expected(k, source32[size_t(k)])) << "32 to 32, index " << k;
        EXPECT_EQ(out32[size_t(count)], 0xABCDABCDu);
    }
}

TEST_F(MeshParticleGeometryTest, ParticlesPlaceTheirMeshAndStopAtTheIndexRange)
{
    // Two triangles, the second UV channel holding (u, v) = (x, y) of each vertex.
    Mesh* mesh = MakeMesh(4, {0, 1, 2, 0, 2, 3});
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh->SetUv(0, uvs, 2, 4);
    mesh->SetUv(1, uvs, 2, 4);
    AddMesh(mesh, 0);
    Fill(*m_Particles, 2);
    m_Particles->position[0][0] = 10.0f;
    m_Particles->position[0][1] = -10.0f;
    m_Particles->agePercent[1] = 100.0f; // aged out: collapsed to its position
    const ParticleGeometryParams params = MakeParams();
    ParticleRendererSettings settings = Layout(2);
    // This mirrors the 36-byte layout that Layout(2) declares. The second UV has four floats: the
    // coordinates and then the blend pair.
    struct Vertex36
    {
        float position[3];
        float uv0[2];
        float uv1[4];
    };
    // Two particles times four mesh vertices need 8 vertices, and two triangles each need 12
    // indices. The index array starts as 0xFFFF so that an entry never written is recognised.
    std::vector<Vertex36> v(8);
    std::vector<uint16_t> indices(12, 0xFFFF);
    GenerateSingleMeshParticles(m_Draw, params, *m_Particles, ParticleGeometryScratch(), settings, *m_Modules,
        reinterpret_cast<uint8_t*>(v.data()), 8, indices.data(), 12);
    // Mesh vertex k is at (k, k mod 2, 0): particle 0 of size 1 adds its position.
    EXPECT_NEAR(v[3].position[0], 13.0f, kEpsilon);
    EXPECT_NEAR(v[3].position[1], 1.0f, kEpsilon);
    EXPECT_EQ(v[2].uv1[0], 1.0f);
    EXPECT_EQ(v[2].uv1[1], 1.0f);
    EXPECT_EQ(v[2].uv1[2], 0.0f) << "no sheet: the blend pair is zero";
    EXPECT_EQ(v[2].uv1[3], 0.0f);
    for (int k = 4; k < 8; ++k)
    {
        EXPECT_NEAR(v[k].position[0], -10.0f, kEpsilon) << "vertex " << k;
        EXPECT_NEAR(v[k].position[1], 0.0f, kEpsilon) << "vertex " << k;
    }
    // Copy 1 starts at vertex 4, so the mesh indices 0 and 3 become 4 and 7. An aged-out particle
    // still takes its place in both ranges; it is collapsed, not skipped, and the offsets of later
    // copies stay regular.
    EXPECT_EQ(indices[6], 4) << "the second copy's indices follow its vertices";
    EXPECT_EQ(indices[11], 7);

    // A 300-vertex mesh on a 16-bit platform: 218 copies fit (65400 vertices), the 219th would
    // reach 65700.
    GetGraphicsCaps().has32BitIndexBuffer = false;
    ReleaseParticleMeshDrawData(m_Draw);
    m_Draw = ParticleMeshDrawData();
    std::vector<uint32_t> triangle = {0, 1, 2};
    AddMesh(MakeMesh(300, triangle), 0);
    Fill(*m_Particles, 219);
    settings = Layout(1);
    std::vector<uint8_t> many(size_t(219) * 300 * 20, 0xAB);
    std::vector<uint16_t> manyIndices(219 * 3, 0xFFFF);
    GenerateSingleMeshParticles(m_Draw, params, *m_Particles, ParticleGeometryScratch(), settings, *m_Modules, many.data(), 219 * 300,
        manyIndices.data(), 219 * 3);
    // The last copy drawn is number 217, with the highest index 217 * 300 + 2 = 65102. The entries
    // after it must be 0 instead of the fill value, so the draw, which still covers the whole
    // index reserve, gets triangles without area.
    EXPECT_EQ(manyIndices[217 * 3 + 2], 217 * 300 + 2);
    EXPECT_EQ(manyIndices[218 * 3], 0) << "the 219th particle is not drawn";
    EXPECT_EQ(many[size_t(218) * 300 * 20], 0) << "its vertices are cleared, not left as they were";
}

namespace
{
// The geometry job behind a gate: it starts on a worker and waits there until the test has begun
// destroying what the job reads.
struct GatedGeometryJob
{
    // The batch is borrowed, and must be set before the job is scheduled. It has to outlive the
    // job.
    ParticleGeometryJobBatch* batch = nullptr;
    std::atomic<bool> open{false};
    std::atomic<bool> done{false};

    static void Run(void* userData)
    {
        GatedGeometryJob& gated = *static_cast<GatedGeometryJob*>(userData);
        // The worker spins here until the test opens the gate, and would never leave if that
        // didn't happen. The acquire pairs with the test's release store.
        while (!gated.open.load(std::memory_order_acquire))
            std::this_thread::yield();
        ParticleGeometryJob(gated.batch, 0);
        // Set only after the geometry job has returned, so a test that reads true knows that the
        // job no longer touches its inputs.
        gated.done.store(true, std::memory_order_release);
    }
};
} // namespace

// A mesh renderer's job holds its own references on the meshes' data and reads a strip mesh's
// list indices from the renderer. The mesh, the renderer and the system all go on the main thread
// while the job runs (as a script's destroy may do before the next update waits for the render
// jobs): the mesh data lives on until the job drops it, the renderer waits for the render jobs
// before it frees the indices, and the storage is freed once (the sanitizers watch every read).
TEST_F(MeshParticleGeometryTest, TheJobKeepsWhatItReadsWhileItsMeshRendererAndSystemGo)
{
    // A job system of the test's own with one worker, put away at the end.
    ASSERT_EQ(GetJobQueue(), nullptr);
    // The order is fixed: the main thread is named and the processor count is overridden before
    // the job system is created, because it sizes itself from that count. Two processors give the
    // one worker asserted below.
    SetMainThreadID();
    SetProcessorCountOverride(2);
    CreateJobSystem();
    // The destructor also runs when an assertion leaves the test early, so a half-finished test
    // doesn't leave a job system behind for the next one. It shuts the system down first and then
    // lifts the override.
    struct JobSystemScope
    {
        ~JobSystemScope()
        {
            DestroyJobSystem();
            SetProcessorCountOverride(0);
        }
    } jobSystem;
    ASSERT_EQ(GetJobQueueThreadCount(), 1);
    // A system and a renderer of their own (on no game object), so that deleting each runs only
    // its own clean-up.
    ParticleSystem* system = Make<ParticleSystem>(ClassType::ParticleSystem);
    ParticleSystemRenderer* renderer = MakeRenderer();
    // Four vertices as a strip of two triangles: six list indices kept by the renderer.
    Mesh* strip = MakeMesh(4, {0, 1, 2, 3}, kPrimitiveTriangleStrip);
    renderer->SetRenderMode(kParticleRenderMesh);
    renderer->SetMeshReference(0, PPtr<Mesh>(strip->GetInstanceID()));
    // The reference set above is only an instance ID. Resolving finds the mesh and turns its strip
    // into a triangle list, which is why the converted indices can be asserted only after this
    // call.
    renderer->ResolveMeshes();
    ASSERT_EQ(renderer->GetConvertedIndices(0).size(), 6u);
    renderer->UpdateVertexLayout();
    // Enough particles that the job is still writing while the main thread deletes (past 65536
    // vertices: a device with 32-bit indices).
    GetGraphicsCaps().has32BitIndexBuffer = true;
    // 20000 copies of four vertices are 80000, past what 16-bit indices can address, so the
    // capability has to be on or the generator would stop early and the check of the last particle
    // would fail.
    const size_t n = 20000;
    Fill(system->GetParticles(), n);

    ParticleRenderJobData data;
    // This collects the meshes and takes the job's own references on their data, besides computing
    // the totals that size the two output buffers. It must run while the mesh still exists.
    ASSERT_TRUE(CheckParticleMeshes(*renderer, data.meshData, *system, true));
    ASSERT_EQ(data.meshData.vertexTotal, 4 * n);
    ASSERT_EQ(data.meshData.indexTotal, 6 * n);
    ParticleCameraRecord camera;
    SetupParticleGeometryParams(*renderer, *system, camera, camera.worldToCamera, data.params, data.settings, 10.0f);
    std::vector<uint8_t> vertices(size_t(data.meshData.vertexTotal) * renderer->GetVertexStride());
    // The renderer's list indices are 32-bit, and so is the output.
    ASSERT_EQ(data.meshData.indexFormat, kMeshIndexFormat32);
    std::vector<uint32_t> indices(data.meshData.indexTotal, 0xFFFFFFFFu);
    DynamicVBOJobRecord record;
    record.vertexWritePointer = vertices.data();
    record.vertexCount = data.meshData.vertexTotal;
    record.indexWritePointer = indices.data();
    record.indexCount = data.meshData.indexTotal;
    data.particles = &system->GetParticles();
    data.modules = &system->GetModules();
    data.label = system->GetMemoryLabel();
    // The reference is taken on the main thread before the job is scheduled. Taken later, it could
    // come after the system had already freed the storage.
    data.particles->AddReference();
    ParticleGeometryJobBatch batch{&record, &data, 1};

    GatedGeometryJob gated;
    gated.batch = &batch;
    // The job is tied to the manager's own geometry fence, because that is the fence the
    // renderer's and the system's clean-up wait on. With a private fence they would not know of
    // the job.
    ScheduleJob(m_Manager.geometryJobFence, &GatedGeometryJob::Run, &gated);
    // The gate has to open before the renderer is deleted. That delete waits for the job on this
    // same thread, so with the gate still closed neither could go on.
    gated.open.store(true, std::memory_order_release);
    // The renderer goes before the system, whose own clean-up waits for the render jobs too.
    DeleteObjectInternal(strip);
    DeleteObjectInternal(renderer);
    EXPECT_TRUE(gated.done.load(std::memory_order_acquire)) << "the renderer waited for the job before it went";
    DeleteObjectInternal(system);
    // The fence is waited for before the job data is read and before the batch and the gate, which
    // live on this stack, go out of scope.
    SyncFence(m_Manager.geometryJobFence);
    EXPECT_EQ(data.particles, nullptr);
    EXPECT_EQ(data.meshData.meshes[0].sharedData, nullptr) << "the job dropped its mesh data";
    // The last particle's strip: list indices 0 1 2, 2 1 3 of its own four vertices.
    const uint32_t base = 4 * uint32_t(n - 1);
    const uint32_t expected[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(indices[(n - 1) * 6 + k], expected[k]) << k;
}
