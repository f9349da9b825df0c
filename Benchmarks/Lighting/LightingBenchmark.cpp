// The lighting paths that run per camera and per renderer, each beside the plain loop that does
// the same work:
// - light culling of 1,024 point and spot lights for one camera on one thread (the culling job
//   over blocks of 16 with the camera's shared data, screen rectangles of the lights that reach the view included) against a
//   loop of sphere-versus-six-plane tests over the same spheres writing the same two index lists;
// - the forward lights block of 1,000 renderers with 8 candidate lights each (4 per pixel)
//   against a loop that splits each sorted list into the first four and the rest and writes the
//   same pointers into a std::vector;
// - the per-renderer light lists of 10,000 renderers and 64 point lights on 4 workers against
//   one thread doing the same box-sphere tests and a std::sort per renderer.
// The culling and block cases have floor cases beside them: the least work any culling or block
// building must do for the same lights, on plain structures, which bounds the engine's ratio from
// below (the culling's second floor also finds and clips the hulls that reach behind the eye).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Platform/Simd/Simd4.h"
#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/Lighting/ForwardLights.h"
#include "Runtime/Camera/Lighting/LightCulling.h"
#include "Runtime/Camera/Lighting/RendererLightLists.h"
#include "Runtime/Geometry/FrustumGeometry.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr int kCulledLightCount = 1024;
constexpr int kBlockRendererCount = 1000;
constexpr int kCandidateLightCount = 8;
constexpr int kListRendererCount = 10000;
constexpr int kListLightCount = 64;

struct LightingWorld
{
    LightCullingContext context;
    std::vector<SharedLightData*> records;
    std::vector<Vector4f> spheres;

    LightingWorld()
    {
        InitializeMemory();
        SetMainThreadID();
        SetProcessorCountOverride(5); // 4 workers
        CreateJobSystem();
        // A camera at the origin looking along +z, 60 degrees, near 0.3, far 200.
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 200.0f);
        view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f worldToClip = projection;
        worldToClip *= view;
        ExtractProjectionPlanes(worldToClip, context.planes);
        context.eyeWorldToClip[0] = context.eyeWorldToClip[1] = worldToClip;
        context.farPlane = 200.0f;
        // Lights on a grid around the camera: about a sixth reach the view.
        for (int i = 0; i < kCulledLightCount; ++i)
        {
            SharedLightData* d = SharedLightData::Create(kMemDefault);
            d->m_Type = i % 2 == 0 ? kLightPoint : kLightSpot;
            d->m_Range = 4.0f;
            const Vector3f p(float(i % 16) * 20.0f - 160.0f, float((i / 16) % 4) * 10.0f - 20.0f, float(i / 64) * 20.0f - 160.0f);
            d->m_LocalToWorld.SetTranslate(p);
            d->m_WorldToLocal.SetTranslate(-p);
            records.push_back(d);
            const float radius = d->m_Type == kLightSpot ? d->m_Range * d->m_InvCosHalfSpotAngle : d->m_Range;
            spheres.push_back(Vector4f(p.x, p.y, p.z, radius));
        }
    }
};

LightingWorld& World()
{
    static LightingWorld world;
    return world;
}

void BM_CullLights_Engine(benchmark::State& state)
{
    LightingWorld& world = World();
    std::vector<Rectf> rects(size_t(kCulledLightCount) * 2);
    std::vector<uint8_t> eyeMasks(kCulledLightCount);
    size_t visible = 0, offScreen = 0;
    for (auto _ : state)
    {
        // As the frame's culling does it: the lists sized for every light, the camera's shared
        // data made once, then the blocks.
        LightCullingBlockOutput out;
        out.Reserve(kCulledLightCount);
        const LightCullingJobData job(world.context);
        for (int begin = 0; begin < kCulledLightCount; begin += 16)
            CullLightsJob(job, world.records.data(), world.spheres.data(), begin, begin + 16, rects.data(), eyeMasks.data(), out);
        benchmark::DoNotOptimize(out.visible.size() + out.offScreen.size());
        visible = out.visible.size();
        offScreen = out.offScreen.size();
    }
    state.counters["visible"] = double(visible);
    state.counters["offScreen"] = double(offScreen);
    state.counters["rectangles"] = double(std::count_if(eyeMasks.begin(), eyeMasks.end(), [](uint8_t mask) { return mask != 0; }));
    state.SetItemsProcessed(state.iterations() * kCulledLightCount);
}
BENCHMARK(BM_CullLights_Engine);

void BM_CullLights_Baseline(benchmark::State& state)
{
    LightingWorld& world = World();
    std::vector<int> visible, offScreen;
    std::vector<float> fades;
    for (auto _ : state)
    {
        visible.clear();
        offScreen.clear();
        fades.clear();
        for (int i = 0; i < kCulledLightCount; ++i)
        {
            const Vector4f& s = world.spheres[size_t(i)];
            float outside = 0.0f;
            for (const Plane& plane : world.context.planes)
                outside = std::max(outside, -plane.GetDistanceToPoint(Vector3f(s.x, s.y, s.z)));
            if (outside < s.w)
                visible.push_back(i);
            else if (outside < 2.0f * s.w)
            {
                offScreen.push_back(i);
                fades.push_back(1.0f - (outside - s.w) / s.w);
            }
        }
        benchmark::DoNotOptimize(visible.size() + offScreen.size());
    }
    // The loop measures a sphere by its farthest violated plane, the culling job by its nearest
    // one, so the two lists differ: the counters show by how much.
    state.counters["visible"] = double(visible.size());
    state.counters["offScreen"] = double(offScreen.size());
    state.SetItemsProcessed(state.iterations() * kCulledLightCount);
}
BENCHMARK(BM_CullLights_Baseline);

#if ONDREL_SIMD_SSE2
// The screen rectangle of a light's hull in one eye, the least way: the hull's corners (a point
// light's cube, centre ± range; a spot light's apex and far corners, centre + forward·range ±
// right·b ± up·b) each as the clip x, y and w of the corner (the centre's clip position plus the
// axes' clip offsets), four corners to a vector, divided by w, and the bounds of those points.
// Clipping the hull against the view, which the culling job must also do for a hull that reaches
// behind the eye, is left out.
Rectf FloorScreenRect4(const Matrix4x4f& m, const SharedLightData& light)
{
    const Matrix4x4f& l = light.m_LocalToWorld;
    const Vector3f p = l.GetPosition();
    const int rows[3] = {0, 1, 3};
    float base[3];
    for (int k = 0; k < 3; ++k)
        base[k] = m[rows[k]] * p.x + m[4 + rows[k]] * p.y + m[8 + rows[k]] * p.z + m[12 + rows[k]];
    __m128 minX, maxX, minY, maxY;
    if (light.m_Type == kLightSpot)
    {
        const float b = light.m_Range / light.m_CotanHalfSpotAngle;
        const Vector3f f = l.GetAxisZ() * light.m_Range, r = l.GetAxisX() * b, u = l.GetAxisY() * b;
        const __m128 sr = _mm_setr_ps(-1.0f, 1.0f, 1.0f, -1.0f), su = _mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f);
        __m128 c[3];
        for (int k = 0; k < 3; ++k)
        {
            const float fk = m[rows[k]] * f.x + m[4 + rows[k]] * f.y + m[8 + rows[k]] * f.z;
            const float rk = m[rows[k]] * r.x + m[4 + rows[k]] * r.y + m[8 + rows[k]] * r.z;
            const float uk = m[rows[k]] * u.x + m[4 + rows[k]] * u.y + m[8 + rows[k]] * u.z;
            c[k] = _mm_add_ps(_mm_set1_ps(base[k] + fk), _mm_add_ps(_mm_mul_ps(sr, _mm_set1_ps(rk)), _mm_mul_ps(su, _mm_set1_ps(uk))));
        }
        // The four far corners, then the apex folded into the lanes' bounds.
        const __m128 x = _mm_div_ps(c[0], c[2]), y = _mm_div_ps(c[1], c[2]);
        const __m128 apexX = _mm_set1_ps(base[0] / base[2]), apexY = _mm_set1_ps(base[1] / base[2]);
        minX = _mm_min_ps(x, apexX);
        maxX = _mm_max_ps(x, apexX);
        minY = _mm_min_ps(y, apexY);
        maxY = _mm_max_ps(y, apexY);
    }
    else
    {
        const float range = light.m_Range;
        const __m128 sx = _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f), sy = _mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f);
        __m128 low[3], high[3];
        for (int k = 0; k < 3; ++k)
        {
            const __m128 side = _mm_add_ps(_mm_set1_ps(base[k]),
                _mm_add_ps(_mm_mul_ps(sx, _mm_set1_ps(range * m[rows[k]])), _mm_mul_ps(sy, _mm_set1_ps(range * m[4 + rows[k]]))));
            const __m128 z = _mm_set1_ps(range * m[8 + rows[k]]);
            low[k] = _mm_sub_ps(side, z);
            high[k] = _mm_add_ps(side, z);
        }
        const __m128 x0 = _mm_div_ps(low[0], low[2]), x1 = _mm_div_ps(high[0], high[2]);
        const __m128 y0 = _mm_div_ps(low[1], low[2]), y1 = _mm_div_ps(high[1], high[2]);
        minX = _mm_min_ps(x0, x1);
        maxX = _mm_max_ps(x0, x1);
        minY = _mm_min_ps(y0, y1);
        maxY = _mm_max_ps(y0, y1);
    }
    // Across the lanes: x bounds and y bounds side by side.
    __m128 lo = _mm_min_ps(_mm_unpacklo_ps(minX, minY), _mm_unpackhi_ps(minX, minY));
    __m128 hi = _mm_max_ps(_mm_unpacklo_ps(maxX, maxY), _mm_unpackhi_ps(maxX, maxY));
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    float low2[4], high2[4];
    _mm_storeu_ps(low2, lo);
    _mm_storeu_ps(high2, hi);
    if (low2[0] < high2[0] && low2[1] < high2[1])
        return Rectf{(low2[0] + 1.0f) * 0.5f, (low2[1] + 1.0f) * 0.5f, (high2[0] - low2[0]) * 0.5f, (high2[1] - low2[1]) * 0.5f};
    return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
}

// The floors' pass: four spheres at a time against the six planes by the nearest violated plane
// (the rule that decides which lights are visible), the two index lists with the fades, and
// `rectOf` each visible light's screen rectangle. Plain vectors, one pass, one eye, no blocks.
// Gives the number of non-empty rectangles of the last pass.
template<class RectOf>
int RunCullLightsFloor(benchmark::State& state, LightingWorld& world, RectOf rectOf)
{
    std::vector<int> visible, offScreen;
    std::vector<float> fades;
    std::vector<Rectf> rects(kCulledLightCount);
    __m128 nx[6], ny[6], nz[6], nd[6];
    for (int k = 0; k < 6; ++k)
    {
        const Plane& plane = world.context.planes[k];
        nx[k] = _mm_set1_ps(plane.m_Normal.x);
        ny[k] = _mm_set1_ps(plane.m_Normal.y);
        nz[k] = _mm_set1_ps(plane.m_Normal.z);
        nd[k] = _mm_set1_ps(plane.m_Distance);
    }
    const __m128 infinity = _mm_set1_ps(INFINITY);
    int nonEmpty = 0;
    for (auto _ : state)
    {
        visible.clear();
        offScreen.clear();
        fades.clear();
        nonEmpty = 0;
        for (int i = 0; i < kCulledLightCount; i += 4)
        {
            __m128 x = _mm_loadu_ps(&world.spheres[size_t(i)].x), y = _mm_loadu_ps(&world.spheres[size_t(i) + 1].x);
            __m128 z = _mm_loadu_ps(&world.spheres[size_t(i) + 2].x), r = _mm_loadu_ps(&world.spheres[size_t(i) + 3].x);
            _MM_TRANSPOSE4_PS(x, y, z, r);
            __m128 outside = infinity;
            for (int k = 0; k < 6; ++k)
            {
                const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx[k], x), _mm_mul_ps(ny[k], y)), _mm_add_ps(_mm_mul_ps(nz[k], z), nd[k]));
                const __m128 negative = _mm_cmplt_ps(d, _mm_setzero_ps());
                outside = _mm_min_ps(outside, _mm_or_ps(_mm_and_ps(negative, _mm_sub_ps(_mm_setzero_ps(), d)), _mm_andnot_ps(negative, infinity)));
            }
            outside = _mm_and_ps(outside, _mm_cmpneq_ps(outside, infinity)); // inside every plane: 0
            const int inView = _mm_movemask_ps(_mm_cmplt_ps(outside, r));
            const int nearView = _mm_movemask_ps(_mm_cmplt_ps(outside, _mm_add_ps(r, r))) & ~inView;
            if ((inView | nearView) == 0)
                continue;
            float o[4], radius[4];
            _mm_storeu_ps(o, outside);
            _mm_storeu_ps(radius, r);
            for (int lane = 0; lane < 4; ++lane)
            {
                if (inView & (1 << lane))
                {
                    visible.push_back(i + lane);
                    rects[size_t(i + lane)] = rectOf(*world.records[size_t(i + lane)]);
                    nonEmpty += rects[size_t(i + lane)].width > 0.0f;
                }
                else if (nearView & (1 << lane))
                {
                    offScreen.push_back(i + lane);
                    fades.push_back(1.0f - (o[lane] - radius[lane]) / radius[lane]);
                }
            }
        }
        benchmark::DoNotOptimize(visible.size() + offScreen.size());
        benchmark::DoNotOptimize(rects.data());
        benchmark::DoNotOptimize(fades.data());
    }
    state.counters["visible"] = double(visible.size());
    state.counters["offScreen"] = double(offScreen.size());
    state.SetItemsProcessed(state.iterations() * kCulledLightCount);
    return nonEmpty;
}

// The least the culling job can do for the same lights, four lanes wide: four spheres at a time
// against the six planes by the nearest violated plane (the rule that decides which lights are
// visible), the two index lists with the fades, and each visible light's screen rectangle the
// least way (above). Plain vectors, one pass, one eye, no blocks.
void BM_CullLights_Floor(benchmark::State& state)
{
    LightingWorld& world = World();
    const Matrix4x4f& eye = world.context.eyeWorldToClip[0];
    RunCullLightsFloor(state, world, [&eye](const SharedLightData& light) { return FloorScreenRect4(eye, light); });
}
BENCHMARK(BM_CullLights_Floor);

// A visible light's rectangle with what the floor above leaves out: the hull's corners get their
// depth row too, so that a hull reaching behind the eye or the near plane is found (the floor
// divides by those corners' w as they are). Such a hull has an empty rectangle when all its
// corners lie beyond one side of the view (x + w < 0 and the like); otherwise it goes through the
// geometry kernel's clipper. Corners four to a vector as above, a cube's two faces sharing their
// x and y terms; the matrix's elements in all lanes made once for the whole run.
struct FloorClipLanes
{
    __m128 m[16];
};

Rectf FloorClippedScreenRect(const FloorClipLanes& lanes, const Matrix4x4f& worldToClip, const SharedLightData& light)
{
    const Matrix4x4f& l = light.m_LocalToWorld;
    const __m128* m = lanes.m;
    __m128 cx[2], cy[2], cz[2], cw[2];
    __m128* rows[4] = {cx, cy, cz, cw};
    if (light.m_Type == kLightSpot)
    {
        const float d = light.m_Range, h = d / light.m_CotanHalfSpotAngle;
        const __m128 farX = _mm_setr_ps(-1.0f, 1.0f, 1.0f, -1.0f), farY = _mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f);
        __m128 p[3], apex[3];
        for (int c = 0; c < 3; ++c)
        {
            apex[c] = _mm_set1_ps(l[12 + c]);
            p[c] = _mm_add_ps(_mm_add_ps(_mm_add_ps(apex[c], _mm_mul_ps(farX, _mm_set1_ps(l[c] * h))), _mm_mul_ps(farY, _mm_set1_ps(l[4 + c] * h))),
                _mm_set1_ps(l[8 + c] * d));
        }
        for (int k = 0; k < 4; ++k)
        {
            rows[k][0] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[k], p[0]), _mm_mul_ps(m[4 + k], p[1])), _mm_mul_ps(m[8 + k], p[2])), m[12 + k]);
            rows[k][1] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[k], apex[0]), _mm_mul_ps(m[4 + k], apex[1])), _mm_mul_ps(m[8 + k], apex[2])), m[12 + k]);
        }
    }
    else
    {
        const float r = light.m_Range;
        const __m128 x = _mm_add_ps(_mm_set1_ps(l[12]), _mm_mul_ps(_mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f), _mm_set1_ps(r)));
        const __m128 y = _mm_add_ps(_mm_set1_ps(l[13]), _mm_mul_ps(_mm_setr_ps(-1.0f, -1.0f, 1.0f, 1.0f), _mm_set1_ps(r)));
        const __m128 z0 = _mm_set1_ps(l[14] - r), z1 = _mm_set1_ps(l[14] + r);
        for (int k = 0; k < 4; ++k)
        {
            const __m128 side = _mm_add_ps(_mm_mul_ps(m[k], x), _mm_mul_ps(m[4 + k], y));
            rows[k][0] = _mm_add_ps(_mm_add_ps(side, _mm_mul_ps(m[8 + k], z0)), m[12 + k]);
            rows[k][1] = _mm_add_ps(_mm_add_ps(side, _mm_mul_ps(m[8 + k], z1)), m[12 + k]);
        }
    }
    const __m128 zero = _mm_setzero_ps();
    const __m128 front = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(cw[0], zero), _mm_cmpge_ps(_mm_add_ps(cz[0], cw[0]), zero)),
        _mm_and_ps(_mm_cmpge_ps(cw[1], zero), _mm_cmpge_ps(_mm_add_ps(cz[1], cw[1]), zero)));
    float low[2], high[2];
    if (_mm_movemask_ps(front) == 0xF)
    {
        const __m128 x0 = _mm_div_ps(cx[0], cw[0]), x1 = _mm_div_ps(cx[1], cw[1]);
        const __m128 y0 = _mm_div_ps(cy[0], cw[0]), y1 = _mm_div_ps(cy[1], cw[1]);
        const __m128 minX = _mm_min_ps(x0, x1), maxX = _mm_max_ps(x0, x1), minY = _mm_min_ps(y0, y1), maxY = _mm_max_ps(y0, y1);
        __m128 lo = _mm_min_ps(_mm_unpacklo_ps(minX, minY), _mm_unpackhi_ps(minX, minY));
        __m128 hi = _mm_max_ps(_mm_unpacklo_ps(maxX, maxY), _mm_unpackhi_ps(maxX, maxY));
        lo = _mm_max_ps(_mm_min_ps(lo, _mm_movehl_ps(lo, lo)), _mm_set1_ps(-1.0f));
        hi = _mm_min_ps(_mm_max_ps(hi, _mm_movehl_ps(hi, hi)), _mm_set1_ps(1.0f));
        float l4[4], h4[4];
        _mm_storeu_ps(l4, lo);
        _mm_storeu_ps(h4, hi);
        low[0] = l4[0];
        low[1] = l4[1];
        high[0] = h4[0];
        high[1] = h4[1];
    }
    else
    {
        // Beyond one side plane with every corner: nothing of the hull reaches the view.
        const int left = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_add_ps(cx[0], cw[0]), zero), _mm_cmplt_ps(_mm_add_ps(cx[1], cw[1]), zero)));
        const int right = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(cw[0], cx[0]), zero), _mm_cmplt_ps(_mm_sub_ps(cw[1], cx[1]), zero)));
        const int bottom = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_add_ps(cy[0], cw[0]), zero), _mm_cmplt_ps(_mm_add_ps(cy[1], cw[1]), zero)));
        const int top = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_sub_ps(cw[0], cy[0]), zero), _mm_cmplt_ps(_mm_sub_ps(cw[1], cy[1]), zero)));
        if (left == 0xF || right == 0xF || bottom == 0xF || top == 0xF)
            return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
        // The clipper over the hull's faces.
        Vector3f points[24];
        uint8_t counts[6];
        int polygons = 0, n = 0;
        if (light.m_Type == kLightSpot)
        {
            Vector3f p[5];
            CalculateSpotLightPyramid(l, light.m_Range, light.m_CotanHalfSpotAngle, p);
            for (int i = 0; i < 4; ++i)
            {
                points[n++] = p[0];
                points[n++] = p[1 + i];
                points[n++] = p[1 + (i + 1) % 4];
                counts[polygons++] = 3;
            }
            for (int i = 1; i < 5; ++i)
                points[n++] = p[i];
            counts[polygons++] = 4;
        }
        else
        {
            static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            const Vector3f o = l.GetPosition();
            const float r = light.m_Range;
            for (const auto& face : kFaces)
            {
                for (int k : face)
                    points[n++] = Vector3f(o.x + ((k & 1) ? r : -r), o.y + ((k & 2) ? r : -r), o.z + ((k & 4) ? r : -r));
                counts[polygons++] = 4;
            }
        }
        MinMaxAABB box;
        CalculateClippedScreenBounds(points, counts, polygons, worldToClip, box);
        low[0] = box.m_Min.x;
        low[1] = box.m_Min.y;
        high[0] = box.m_Max.x;
        high[1] = box.m_Max.y;
    }
    if (low[0] < high[0] && low[1] < high[1])
        return Rectf{(low[0] + 1.0f) * 0.5f, (low[1] + 1.0f) * 0.5f, (high[0] - low[0]) * 0.5f, (high[1] - low[1]) * 0.5f};
    return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
}

// The floor with every visible light's rectangle as above: all that the culling must do for
// these lights, without its blocks and its own containers.
void BM_CullLights_FloorClipped(benchmark::State& state)
{
    LightingWorld& world = World();
    const Matrix4x4f& eye = world.context.eyeWorldToClip[0];
    FloorClipLanes eyeLanes;
    for (int i = 0; i < 16; ++i)
        eyeLanes.m[i] = _mm_set1_ps(eye[i]);
    const int nonEmpty =
        RunCullLightsFloor(state, world, [&](const SharedLightData& light) { return FloorClippedScreenRect(eyeLanes, eye, light); });
    state.counters["rectangles"] = double(nonEmpty);
}
BENCHMARK(BM_CullLights_FloorClipped);
#endif

// An on-screen point light's entry over a record of the world (which keeps the reference).
ActiveLight PointEntry(const SharedLightData* record, const Vector3f& position, float range, float importance)
{
    ActiveLight entry;
    entry.light = record;
    entry.type = kLightPoint;
    entry.cullingMask = ~0u;
    entry.importance = importance;
    entry.range = range;
    entry.position = position;
    entry.sphere = Vector4f(position.x, position.y, position.z, range);
    return entry;
}

// Eight local lights and their sorted per-renderer lists (importance falling along each list).
struct BlockWorld
{
    ActiveLights lights;
    std::vector<std::vector<LightListEntry>> lists;
    BlockWorld()
    {
        LightingWorld& world = World();
        for (int i = 0; i < kCandidateLightCount; ++i)
            lights.m_Lights.push_back(PointEntry(world.records[size_t(i) * 2], Vector3f(0, 0, 0), 4.0f, 1.0f));
        for (int r = 0; r < kBlockRendererCount; ++r)
        {
            std::vector<LightListEntry> list;
            for (int i = 0; i < kCandidateLightCount; ++i)
                list.push_back({uint32_t((i + r) % kCandidateLightCount), float(kCandidateLightCount - i) + float(r % 7) * 0.01f});
            lists.push_back(list);
        }
    }
    ~BlockWorld()
    {
        for (ActiveLight& a : lights.m_Lights)
            a.light = nullptr; // the records are the world's
    }
};

BlockWorld& Blocks()
{
    static BlockWorld world;
    return world;
}

void BM_ForwardLightsBlock_Engine(benchmark::State& state)
{
    BlockWorld& world = Blocks();
    ForwardLightsSettings settings;
    settings.pixelLightCount = 4;
    settings.flags = kForwardDropNonPixelLights; // the baseline keeps no SH either
    settings.ambientSH.SetZero();
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (auto _ : state)
    {
        buffer.clear();
        for (int r = 0; r < kBlockRendererCount; ++r)
            BuildForwardLightsBlock(buffer, world.lists[size_t(r)].data(), kCandidateLightCount, world.lights, ForwardLightsRenderer{},
                false, settings);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockRendererCount);
}
BENCHMARK(BM_ForwardLightsBlock_Engine);

void BM_ForwardLightsBlock_Baseline(benchmark::State& state)
{
    BlockWorld& world = Blocks();
    std::vector<const ActiveLight*> pointers;
    std::vector<int> counts;
    for (auto _ : state)
    {
        pointers.clear();
        counts.clear();
        for (int r = 0; r < kBlockRendererCount; ++r)
        {
            const std::vector<LightListEntry>& list = world.lists[size_t(r)];
            const int perPixel = std::min<int>(4, int(list.size()));
            for (int i = 0; i < perPixel; ++i)
                pointers.push_back(&world.lights.m_Lights[list[size_t(i)].activeLightIndex]);
            for (size_t i = size_t(perPixel); i < list.size(); ++i)
                pointers.push_back(&world.lights.m_Lights[list[i].activeLightIndex]);
            counts.push_back(perPixel);
        }
        benchmark::DoNotOptimize(pointers.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockRendererCount);
}
BENCHMARK(BM_ForwardLightsBlock_Baseline);

// The required steps of the floor below, each of which one diagnostic case leaves out to show
// what it costs (the floor's time less that case's).
enum ForwardFloorStep : unsigned
{
    kFloorPlacing = 1,   // the placing tests per entry; without them the first four entries are taken
    kFloorHandOver = 2,  // the hand-over blend at the budget (a division)
    kFloorSH = 4,        // the renderer's SH (27 floats) copied into the header
    kFloorOcclusion = 8, // the per-pixel lights' occlusion values
    kFloorAllSteps = 15,
};

// The least each renderer's block can be: per list entry, the tests that place it (the main
// light, a per-pixel light, or dropped beyond the budget), the hand-over blend at the pixel-light
// budget, then one append to a growable byte buffer of the block's header (the renderer's SH,
// the probe mode, the main light, the counts and blends) followed by the per-pixel light
// pointers and their occlusion values (1, no probes). Plain vector, no off-screen filtering, no
// vertex lights (the settings drop them, as in the engine case).
template <unsigned kSteps>
void RunForwardLightsBlockFloor(benchmark::State& state)
{
    BlockWorld& world = Blocks();
    constexpr int kPixelLightCount = 4;
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    const ActiveLight* lights = world.lights.m_Lights.data();
    const ActiveLight* cameraMain = world.lights.m_HasMainLight ? &lights[0] : nullptr;
    std::vector<uint8_t> buffer;
    for (auto _ : state)
    {
        size_t used = 0;
        for (int r = 0; r < kBlockRendererCount; ++r)
        {
            const LightListEntry* list = world.lists[size_t(r)].data();
            const int count = int(world.lists[size_t(r)].size());
            const ActiveLight* mainLight = cameraMain;
            const ActiveLight* perPixel[kCandidateLightCount];
            int additional = 0, boundary = -1;
            if constexpr ((kSteps & kFloorPlacing) != 0)
            {
                for (int i = 0; i < count; ++i)
                {
                    if (mainLight != nullptr && list[i].activeLightIndex == 0)
                        continue;
                    const ActiveLight& light = lights[list[i].activeLightIndex];
                    if (mainLight == nullptr && light.renderMode != 2 && light.type == kLightDirectional && !light.hasCookie)
                        mainLight = &light;
                    else if (light.renderMode == 1 || (light.renderMode != 2 && additional < kPixelLightCount))
                    {
                        perPixel[additional++] = &light;
                        if (additional == kPixelLightCount && light.renderMode != 1)
                            boundary = i;
                    }
                }
            }
            else
            {
                for (; additional < std::min(count, kPixelLightCount); ++additional)
                    perPixel[additional] = &lights[list[additional].activeLightIndex];
                boundary = additional - 1;
            }
            float blend = 1.0f;
            if constexpr ((kSteps & kFloorHandOver) != 0)
                if (boundary > 0 && boundary + 1 < count)
                {
                    const float diff = list[boundary - 1].importance - list[boundary + 1].importance;
                    if (diff < 1000.0f)
                        blend = std::clamp((list[boundary].importance - list[boundary + 1].importance) / (diff + 0.001f), 0.0f, 1.0f);
                }
            const size_t size = sizeof(ForwardLightsBlock) + size_t(additional) * (sizeof(const ActiveLight*) + sizeof(float));
            if (used + size > buffer.size())
                buffer.resize(std::max(buffer.size() * 2, used + size));
            ForwardLightsBlock* block = new (buffer.data() + used) ForwardLightsBlock;
            if constexpr ((kSteps & kFloorSH) != 0)
                std::memcpy(&block->sh, &ambient, sizeof(ambient));
            block->mainLight = mainLight;
            block->additionalLightCount = additional;
            block->lastAdditionalBlend = blend;
            const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(block + 1);
            float* occlusion = reinterpret_cast<float*>(pointers + additional);
            for (int i = 0; i < additional; ++i)
            {
                pointers[i] = perPixel[i];
                if constexpr ((kSteps & kFloorOcclusion) != 0)
                    occlusion[i] = 1.0f;
            }
            used += size;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockRendererCount);
}

void BM_ForwardLightsBlock_Floor(benchmark::State& state)
{
    RunForwardLightsBlockFloor<kFloorAllSteps>(state);
}
BENCHMARK(BM_ForwardLightsBlock_Floor);

// Diagnostics: the floor less one required step each (not faster ways to build a block, as each
// leaves out work the block must do), and less all four (the header, pointers and append alone).
void BM_ForwardLightsBlock_FloorLessPlacing(benchmark::State& state)
{
    RunForwardLightsBlockFloor<kFloorAllSteps & ~kFloorPlacing>(state);
}
BENCHMARK(BM_ForwardLightsBlock_FloorLessPlacing);
void BM_ForwardLightsBlock_FloorLessHandOver(benchmark::State& state)
{
    RunForwardLightsBlockFloor<kFloorAllSteps & ~kFloorHandOver>(state);
}
BENCHMARK(BM_ForwardLightsBlock_FloorLessHandOver);
void BM_ForwardLightsBlock_FloorLessSH(benchmark::State& state)
{
    RunForwardLightsBlockFloor<kFloorAllSteps & ~kFloorSH>(state);
}
BENCHMARK(BM_ForwardLightsBlock_FloorLessSH);
void BM_ForwardLightsBlock_FloorLessOcclusion(benchmark::State& state)
{
    RunForwardLightsBlockFloor<kFloorAllSteps & ~kFloorOcclusion>(state);
}
BENCHMARK(BM_ForwardLightsBlock_FloorLessOcclusion);
void BM_ForwardLightsBlock_FloorHeaderOnly(benchmark::State& state)
{
    RunForwardLightsBlockFloor<0>(state);
}
BENCHMARK(BM_ForwardLightsBlock_FloorHeaderOnly);

// 10,000 renderers on a grid and 64 point lights among them.
struct ListWorld
{
    ActiveLights lights;
    std::vector<LightListRenderer> renderers;
    ListWorld()
    {
        LightingWorld& world = World();
        for (int i = 0; i < kListLightCount; ++i)
            lights.m_Lights.push_back(PointEntry(world.records[size_t(i) * 2], Vector3f(float(i % 8) * 25.0f, 0.0f, float(i / 8) * 25.0f),
                12.0f, 1.0f + float(i % 5)));
        lights.m_OnScreenPointCount = kListLightCount;
        for (int r = 0; r < kListRendererCount; ++r)
        {
            LightListRenderer renderer;
            const Vector3f p(float(r % 100) * 2.0f, 0.0f, float(r / 100) * 2.0f);
            renderer.worldBounds.m_Center = p;
            renderer.worldBounds.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
            renderer.localBounds.m_Center = Vector3f(0.0f, 0.0f, 0.0f);
            renderer.localBounds.m_Extent = Vector3f(0.5f, 0.5f, 0.5f);
            renderer.worldMatrix.SetTranslate(p);
            renderers.push_back(renderer);
        }
    }
    ~ListWorld()
    {
        for (ActiveLight& a : lights.m_Lights)
            a.light = nullptr;
    }
};

ListWorld& Lists()
{
    static ListWorld world;
    return world;
}

void BM_RendererLightLists_Engine(benchmark::State& state)
{
    ListWorld& world = Lists();
    RendererLightLists out;
    for (auto _ : state)
    {
        ScheduleRendererLightLists(kLightListPathForward, world.renderers.data(), kListRendererCount, world.lights, out);
        SyncFence(out.fence);
        benchmark::DoNotOptimize(out.lights.data());
    }
    state.counters["pairs"] = double(out.lights.size());
    state.SetItemsProcessed(state.iterations() * kListRendererCount);
}
BENCHMARK(BM_RendererLightLists_Engine)->UseRealTime();

void BM_RendererLightLists_Baseline(benchmark::State& state)
{
    ListWorld& world = Lists();
    std::vector<LightListEntry> lists;
    std::vector<uint32_t> offsets(kListRendererCount + 1);
    for (auto _ : state)
    {
        lists.clear();
        for (int r = 0; r < kListRendererCount; ++r)
        {
            const LightListRenderer& renderer = world.renderers[size_t(r)];
            const size_t start = lists.size();
            for (int i = 0; i < kListLightCount; ++i)
            {
                const ActiveLight& light = world.lights.m_Lights[size_t(i)];
                const Sphere sphere(light.position, light.range);
                if (!IntersectAABBSphere(renderer.worldBounds, sphere))
                    continue;
                const float d2 = SqrMagnitude(renderer.worldBounds.m_Center - light.position);
                lists.push_back({uint32_t(i), light.importance / (1.0f + 25.0f * d2 / (light.range * light.range))});
            }
            std::sort(lists.begin() + long(start), lists.end(),
                [](const LightListEntry& a, const LightListEntry& b) { return a.importance > b.importance; });
            offsets[size_t(r)] = uint32_t(start);
        }
        offsets[kListRendererCount] = uint32_t(lists.size());
        benchmark::DoNotOptimize(lists.data());
    }
    state.counters["pairs"] = double(lists.size());
    state.SetItemsProcessed(state.iterations() * kListRendererCount);
}
BENCHMARK(BM_RendererLightLists_Baseline)->UseRealTime();
} // namespace
