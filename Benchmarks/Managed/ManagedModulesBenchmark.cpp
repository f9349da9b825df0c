// The feature modules' hot managed paths beside the plain work they stand for: a resolved canvas
// renderer binding (a recording native) beside an indirect call through a function pointer with
// the same arguments; a text generator population that hits its cache beside a field-by-field
// comparison of the same 96-byte record with the same tolerance; and a screen point's local
// position in a real rect transform's plane beside the same plane and inverse-transform math on
// the engine's matrices (both read the transform's pose each time); and a vertex list split into
// the canvas renderer's channel lists beside a plain split of a vector. Collector bytes are counted
// over the loops that must not allocate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include <gc/gc.h>

#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using OndrelEngine::TextGenerationSettings;
using OndrelEngine::TextGenerator;

// Only the address matters: the cache-hit engine case stores it in a font's cachedPtr, giving that
// font a non-zero native pointer with no native font behind it.
alignas(16) uint8_t g_ModulesBenchNative[512];
bool g_ModulesBenchCull = true;

// The one function both cull cases end in, the engine case through the binding and the baseline
// through a pointer, so their difference is the cost of getting here. It looks at self, so the
// wrapper reference has to be passed for real.
bool ModulesBenchGetCull(mr::Ref<OndrelEngine::CanvasRenderer> self)
{
    return g_ModulesBenchCull && self.ObjectStart() != nullptr;
}

// Members are constructed in declaration order, so the harness exists before the fakes register
// natives under their names. Keep the fakes below it.
struct ModulesBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly}};
    ScriptingTestHarness::FakeInternalCall cull{"OndrelEngine.CanvasRenderer::get_cull", &ModulesBenchGetCull};
    // Init and Internal_CreateFont do nothing under these fakes, so neither creates a native
    // object. The text case therefore gives its font a pointer by hand.
    ScriptingTestHarness::FakeInternalCall init{"OndrelEngine.TextGenerator::Init", +[](mr::Ref<TextGenerator>) {}};
    ScriptingTestHarness::FakeInternalCall create{"OndrelEngine.Font::Internal_CreateFont", +[](mr::Ref<OndrelEngine::Font>, mr::String) {}};
    ScriptingTestHarness::FakeInternalCall dynamic{"OndrelEngine.Font::get_dynamic", +[](mr::Ref<OndrelEngine::Font>) { return true; }};
    // Reports success with error 0 and generates no text. The engine text case reaches it at most
    // on a cache miss, so a loop that measures hits doesn't depend on what it costs.
    ScriptingTestHarness::FakeInternalCall populate{"OndrelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
        +[](mr::Ref<TextGenerator>, mr::String, mr::Ref<OndrelEngine::Font>, OndrelEngine::Color&, int32_t, float, float, OndrelEngine::FontStyle,
             bool, bool, int32_t, int32_t, int32_t, int32_t, bool, OndrelEngine::TextAnchor, float, float, float, float, bool, bool, uint32_t& error) {
            error = 0;
            return true;
        }};
};

// Built on the first call and kept for the life of the process: the pointer is never deleted, so
// the fakes stay registered from one benchmark to the next and no harness teardown runs at exit.
ModulesBenchWorld& ModulesWorld()
{
    static ModulesBenchWorld* world = new ModulesBenchWorld();
    return *world;
}

static void BM_CanvasRendererGetCull_Engine(benchmark::State& state)
{
    // Called for its effect, not its result: the harness and the fakes must be in place before the
    // first managed object is created.
    ModulesWorld();
    mr::Ref<OndrelEngine::CanvasRenderer> renderer = mr::New<OndrelEngine::CanvasRenderer>();
    renderer->get_cull(); // resolves the binding
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer->get_cull());
}
BENCHMARK(BM_CanvasRendererGetCull_Engine);

static void BM_CanvasRendererGetCull_Baseline(benchmark::State& state)
{
    ModulesWorld();
    mr::Ref<OndrelEngine::CanvasRenderer> renderer = mr::New<OndrelEngine::CanvasRenderer>();
    // The pointer itself is volatile, so each iteration loads it again and the compiler can't
    // assume its target and inline the call. Without that the loop could shrink to the body of
    // ModulesBenchGetCull.
    bool (*volatile function)(mr::Ref<OndrelEngine::CanvasRenderer>) = &ModulesBenchGetCull;
    for (auto _ : state)
        benchmark::DoNotOptimize(function(renderer));
}
BENCHMARK(BM_CanvasRendererGetCull_Baseline);

TextGenerationSettings ModulesBenchSettings(mr::Ref<OndrelEngine::Font> font)
{
    // Value-initialisation zeroes the fields not set below, such as the best-fit sizes and the
    // flags. Two records built with the same font therefore match in every compared field.
    TextGenerationSettings s{};
    s.font = font;
    s.tintColor = OndrelEngine::Color(1, 1, 1, 1);
    s.pointSize = 16;
    s.lineGap = 1.0f;
    s.pixelScale = 1.0f;
    s.areaSize = OndrelEngine::Vector2(200, 50);
    s.pivotPoint = OndrelEngine::Vector2(0.5f, 0.5f);
    return s;
}

static void BM_TextGeneratorPopulateCacheHit_Engine(benchmark::State& state)
{
    ModulesWorld();
    mr::Ref<OndrelEngine::Font> font = mr::New<OndrelEngine::Font>();
    font->cachedPtr.m_Value = reinterpret_cast<intptr_t>(g_ModulesBenchNative);
    mr::Ref<TextGenerator> generator = mr::New<TextGenerator>();
    const mr::String text = mr::String::FromUtf8("Hello");
    const TextGenerationSettings settings = ModulesBenchSettings(font);
    // The first population fills the generator's cache with this text and these settings. The loop
    // repeats both unchanged, which is what makes its calls hits.
    generator->Populate(text, settings);
    // The collector's running total of allocated bytes doesn't fall when memory is reclaimed, so
    // the later difference counts every allocation in the loop, even if a collection runs
    // meanwhile.
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(generator->Populate(text, settings));
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - before);
    // Cleared before the font is let go, so nothing that handles it later takes the byte array for
    // a native object.
    font->cachedPtr.m_Value = 0;
}
BENCHMARK(BM_TextGeneratorPopulateCacheHit_Engine);

// The plain comparison: every compared field of the record, floats within the same tolerance
// (the managed approximate equality: relative 1e-6, at least eight of the smallest floats).
bool ModulesBenchNear(float a, float b)
{
    // The comparison is strict, so the floor of eight smallest floats is what makes two zeros
    // equal: 0 < 0 would fail, 0 < 8 * denorm_min holds. For 200 and 200.0001 the tolerance is
    // about 0.0002 and the difference about 0.0001, so they match. A NaN on either side never
    // matches.
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
}
bool ModulesBenchSame(const TextGenerationSettings& a, const TextGenerationSettings& b)
{
    // The chain stops at the first difference, so only equal records pay for every comparison, and
    // those are what the baseline passes. Fonts are compared by object identity, so two null fonts
    // are equal.
    return ModulesBenchNear(a.tintColor.r, b.tintColor.r) && ModulesBenchNear(a.tintColor.g, b.tintColor.g) &&
           ModulesBenchNear(a.tintColor.b, b.tintColor.b) && ModulesBenchNear(a.tintColor.a, b.tintColor.a) && a.pointSize == b.pointSize &&
           ModulesBenchNear(a.pixelScale, b.pixelScale) && a.bestFitMinSize == b.bestFitMinSize && a.bestFitMaxSize == b.bestFitMaxSize &&
           ModulesBenchNear(a.lineGap, b.lineGap) && a.styleFlags == b.styleFlags && a.markupEnabled == b.markupEnabled &&
           a.anchorMode == b.anchorMode && a.geometryAlign == b.geometryAlign && a.bestFit == b.bestFit && a.computeBounds == b.computeBounds &&
           a.horizontalMode == b.horizontalMode && a.verticalMode == b.verticalMode && ModulesBenchNear(a.areaSize.x, b.areaSize.x) &&
           ModulesBenchNear(a.areaSize.y, b.areaSize.y) && ModulesBenchNear(a.pivotPoint.x, b.pivotPoint.x) &&
           ModulesBenchNear(a.pivotPoint.y, b.pivotPoint.y) && a.font.ObjectStart() == b.font.ObjectStart();
}

static void BM_TextGeneratorPopulateCacheHit_Baseline(benchmark::State& state)
{
    ModulesWorld();
    TextGenerationSettings a = ModulesBenchSettings(nullptr), b = ModulesBenchSettings(nullptr);
    for (auto _ : state)
    {
        // Handing out both addresses makes the compiler assume the records may have changed, so
        // the comparison is done again in every iteration instead of once before the loop.
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        benchmark::DoNotOptimize(ModulesBenchSame(a, b));
    }
}
BENCHMARK(BM_TextGeneratorPopulateCacheHit_Baseline);

// Owns a game object with a real rect transform for the length of one benchmark. Both plane cases
// build the same one, so they work on the same pose.
struct ModulesBenchRect
{
    GameObject* owner = nullptr;
    UI::RectTransform* rect = nullptr;
    ModulesBenchRect()
    {
        owner = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        owner->Reset();
        rect = static_cast<UI::RectTransform*>(Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
        rect->Reset();
        owner->AddComponentInternal(rect);
        owner->Activate();
        // A position off the origin on every axis gives the plane a non-zero distance and the
        // inverse transform a translation to undo.
        rect->SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    }
    // Only the owner is destroyed explicitly; the rect was added to it as a component and goes
    // with it, so it must not be destroyed a second time.
    ~ModulesBenchRect() { DestroyObjectHighLevel(owner, true); }
};

static void BM_ScreenPointToLocalPoint_Engine(benchmark::State& state)
{
    ModulesWorld();
    ModulesBenchRect node;
    // Obtains the managed wrapper of the native transform once, outside the loop, so wrapper
    // creation is neither timed nor counted.
    mr::Ref<OndrelEngine::RectTransform> rect =
        mr::Ref<OndrelEngine::RectTransform>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(node.rect)));
    OndrelEngine::Vector2 local;
    // An untimed first call, so that any one-time work, such as resolving bindings, falls before
    // the byte count is taken.
    OndrelEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, OndrelEngine::Vector2(10, 20), nullptr, local);
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(OndrelEngine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, OndrelEngine::Vector2(10, 20), nullptr, local));
        benchmark::DoNotOptimize(local);
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - before);
}
BENCHMARK(BM_ScreenPointToLocalPoint_Engine);

static void BM_ScreenPointToLocalPoint_Baseline(benchmark::State& state)
{
    ModulesWorld();
    ModulesBenchRect node;
    for (auto _ : state)
    {
        // The ray for a screen point without a camera: it starts at z = -100 and runs along +z.
        const Vector3f origin(10.0f, 20.0f, -100.0f), direction(0.0f, 0.0f, 1.0f);
        const Matrix4x4f toWorld = node.rect->GetLocalToWorldMatrix();
        const Vector3f normal = Normalize(-toWorld.GetAxisZ());
        // The plane is kept as dot(normal, p) + distance = 0. For an unrotated transform at (3, 4,
        // 5) the normal is (0, 0, -1) and the distance 5.
        const float distance = -Dot(normal, toWorld.GetPosition());
        const float along = Dot(direction, normal);
        // A ray almost parallel to the plane has no usable intersection; the test also keeps the
        // division below away from a divisor near zero.
        bool hit = std::fabs(along) > 1e-6f;
        Vector3f local(0.0f, 0.0f, 0.0f);
        if (hit)
        {
            // With the values above, along is -1 and enter is -(100 + 5) / -1 = 105, so the world
            // point is (10, 20, 5). An unscaled, unrotated transform at (3, 4, 5) turns that into
            // the local point (7, 16, 0).
            const float enter = -(Dot(origin, normal) + distance) / along;
            // A plane behind the ray's start gives a negative enter and counts as a miss, though
            // the local point is still computed.
            hit = enter > 0.0f;
            const Vector3f world = origin + direction * enter;
            const Matrix4x4f toLocal = node.rect->GetWorldToLocalMatrix();
            const float* m = toLocal.GetPtr();
            // The matrix is stored by columns, so a row's factors lie four apart and m[12] to
            // m[14] hold the translation. The bottom row is left out, which is right for an affine
            // transform.
            local = Vector3f(m[0] * world.x + m[4] * world.y + m[8] * world.z + m[12], m[1] * world.x + m[5] * world.y + m[9] * world.z + m[13],
                m[2] * world.x + m[6] * world.y + m[10] * world.z + m[14]);
        }
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(local);
    }
}
BENCHMARK(BM_ScreenPointToLocalPoint_Baseline);

// 1,024 vertices split into the canvas renderer's eight channel lists and the index list, the
// lists reused from one split to the next; the baseline splits a vector of the same 76-byte
// records into eight reserved vectors.
constexpr int kModulesBenchVertices = 1024;

OndrelEngine::UIVertex ModulesBenchVertex(int i)
{
    // Starting from the plain vertex gives the channels not set here a defined value. Vertex 9,
    // for example, gets position (9, 2, 0) and uv0 (0.25, 1).
    OndrelEngine::UIVertex v = OndrelEngine::UIVertex::get_plainVertex();
    v.position = OndrelEngine::Vector3(float(i), float(i % 7), 0.0f);
    v.uv0 = OndrelEngine::Vector2(float(i % 4) * 0.25f, 1.0f);
    return v;
}

static void BM_SplitUIVertexStreams_Engine(benchmark::State& state)
{
    ModulesWorld();
    using namespace OndrelEngine;
    auto verts = mr::New<System::Collections::Generic::List<UIVertex>>();
    for (int i = 0; i < kModulesBenchVertices; ++i)
        verts->Add(ModulesBenchVertex(i));
    auto positions = mr::New<System::Collections::Generic::List<Vector3>>(), normals = mr::New<System::Collections::Generic::List<Vector3>>();
    auto colors = mr::New<System::Collections::Generic::List<Color32>>();
    auto uv0 = mr::New<System::Collections::Generic::List<Vector2>>(), uv1 = mr::New<System::Collections::Generic::List<Vector2>>(),
         uv2 = mr::New<System::Collections::Generic::List<Vector2>>(), uv3 = mr::New<System::Collections::Generic::List<Vector2>>();
    auto tangents = mr::New<System::Collections::Generic::List<Vector4>>();
    auto indices = mr::New<System::Collections::Generic::List<int32_t>>();
    CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices); // warm-up
    // Taken after the warm-up split has grown the output lists, so the counter shows what repeated
    // splits into the same lists allocate.
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices);
        benchmark::DoNotOptimize(positions->get_Count());
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - before);
}
BENCHMARK(BM_SplitUIVertexStreams_Engine);

static void BM_SplitUIVertexStreams_Baseline(benchmark::State& state)
{
    ModulesWorld();
    using namespace OndrelEngine;
    std::vector<UIVertex> verts;
    for (int i = 0; i < kModulesBenchVertices; ++i)
        verts.push_back(ModulesBenchVertex(i));
    std::vector<Vector3> positions, normals;
    std::vector<Color32> colors;
    std::vector<Vector2> uv0, uv1, uv2, uv3;
    std::vector<Vector4> tangents;
    // Reserving for every vertex up front means no push_back in the loop has to reallocate. The
    // lists are grouped by element type because a braced list of pointers needs a single type.
    for (auto* list : {&positions, &normals})
        list->reserve(verts.size());
    colors.reserve(verts.size());
    for (auto* list : {&uv0, &uv1, &uv2, &uv3})
        list->reserve(verts.size());
    tangents.reserve(verts.size());
    for (auto _ : state)
    {
        // clear() drops the elements but keeps the capacity, so the reservations made before the
        // loop serve every iteration.
        positions.clear(), normals.clear(), colors.clear(), uv0.clear(), uv1.clear(), uv2.clear(), uv3.clear(), tangents.clear();
        for (const UIVertex& v : verts)
        {
            positions.push_back(v.position);
            normals.push_back(v.normal);
            colors.push_back(v.color);
            uv0.push_back(v.uv0);
            uv1.push_back(v.uv1);
            uv2.push_back(v.uv2);
            uv3.push_back(v.uv3);
            tangents.push_back(v.tangent);
        }
        // Exposes the positions buffer, and the clobber after it then makes the compiler treat the
        // writes to that buffer as observed.
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SplitUIVertexStreams_Baseline);
} // namespace
