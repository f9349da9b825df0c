// The sprite and text graphics' mesh generation beside plain C++ doing the same work: a
// nine-slice and a tiled mesh of a 1,000 x 1,000 rect with a 10-unit tile into the shared vertex
// helper (against the same loops writing std::vectors), a full radial fill at 0.6 (against the
// same cut in plain C++), and a 1,000-character text regenerated from a cached generator result
// (against a loop copying the 4,000 76-byte records with the same scaling). The sprite and the
// generator answer from fakes registered by name. Each engine case counts the collector's bytes.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <cmath>
#include <vector>

#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Rect;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using OndrelEngine::Vector4;
using Fake = ScriptingTestHarness::FakeInternalCall;

// One made-up handle goes into the cachedPtr of both the sprite and the canvas. No native object
// stands behind it, so nothing may follow it; the lambdas below can share it because each of them
// ignores its object argument.
constexpr intptr_t kSpriteBenchNative = 0x5EED;
constexpr float kSide = 1000.0f;
constexpr int kGlyphs = 1000;
// A 12 x 12 sprite with 1-pixel borders at one pixel per unit: a 10-unit tile.
const Rect kSpriteRect(0, 0, 12, 12);
const Vector4 kBorder(1, 1, 1, 1);
const Vector4 kOuter(0, 0, 1, 1);
// The border expressed as uvs: 1 of 12 pixels in from each side gives 1/12 and 11/12. These values
// must follow kSpriteRect and kBorder, or the uvs would no longer meet the border lines.
const Vector4 kInner(1.0f / 12, 1.0f / 12, 11.0f / 12, 11.0f / 12);

// Member order matters here. The harness is built before the fakes and, as members are destroyed
// in reverse, outlives them; the sprite, canvas and builder references at the end go first.
struct SpriteBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly}};
    // The unary plus turns each lambda into a plain function pointer. That works only without
    // captures, which is why the returned values are constants at namespace scope.
    Fake rect{"OndrelEngine.Sprite::INTERNAL_get_rect", +[](ScriptingObjectPtr, Rect* out) { *out = kSpriteRect; }};
    Fake border{"OndrelEngine.Sprite::INTERNAL_get_border", +[](ScriptingObjectPtr, Vector4* out) { *out = kBorder; }};
    // The sprite's 100 pixels per unit match the canvas's 100 reference pixels below, so their
    // ratio is 1 and borders keep their pixel size in units. Changing one of the two alone would
    // part the engine mesh from the plain loops, which apply no ratio.
    Fake ppu{"OndrelEngine.Sprite::get_pixelsPerUnit", +[](ScriptingObjectPtr) { return 100.0f; }};
    Fake packed{"OndrelEngine.Sprite::get_packed", +[](ScriptingObjectPtr) { return false; }};
    Fake texture{"OndrelEngine.Sprite::get_texture", +[](ScriptingObjectPtr) -> ScriptingObjectPtr { return nullptr; }};
    Fake outer{"OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", +[](ScriptingObjectPtr, Vector4& out) { out = kOuter; }};
    Fake inner{"OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", +[](ScriptingObjectPtr, Vector4& out) { out = kInner; }};
    Fake padding{"OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", +[](ScriptingObjectPtr, Vector4& out) { out = Vector4(); }};
    // The graphics sit on an overlay canvas at scale 1 that does not snap to pixels.
    Fake renderMode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake scaleFactor{"OndrelEngine.Canvas::get_scaleFactor", +[](ScriptingObjectPtr) { return 1.0f; }};
    Fake pixelPerfect{"OndrelEngine.Canvas::get_pixelPerfect", +[](ScriptingObjectPtr) { return false; }};
    Fake referencePixels{"OndrelEngine.Canvas::get_referencePixelsPerUnit", +[](ScriptingObjectPtr) { return 100.0f; }};
    FakeTextGenerator::Natives generator;
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();
    mr::Ref<OndrelEngine::Sprite> sprite;
    mr::Ref<OndrelEngine::Canvas> canvas;

    SpriteBenchWorld()
    {
        sprite = mr::New<OndrelEngine::Sprite>();
        sprite->cachedPtr.m_Value = kSpriteBenchNative;
        canvas = mr::New<OndrelEngine::Canvas>();
        canvas->cachedPtr.m_Value = kSpriteBenchNative;
    }
    // The made-up handles are zeroed before any object is destroyed, so teardown cannot meet a
    // number that points at nothing.
    ~SpriteBenchWorld()
    {
        sprite->cachedPtr.m_Value = 0;
        canvas->cachedPtr.m_Value = 0;
        builder->Dispose();
        harness.DestroyAllObjects();
        // This list is reached without an instance and so outlives the world. Clearing it keeps
        // graphics of this run from being carried into the next benchmark.
        SpriteGraphic::S().graphicsAwaitingAtlas->Clear();
    }
    // Builds a native object with a rect transform, activates it, sizes it through its managed
    // wrapper and only then adds the script, so the graphic starts out on an object that already
    // has its rect.
    template <class T>
    mr::Ref<T> Graphic(float w, float h)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName("graphic");
        Object* r = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        r->Reset();
        made->AddComponentInternal(static_cast<Component*>(r));
        made->Activate();
        auto wrapper = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(made)));
        mr::Ref<OndrelEngine::RectTransform> managed = mr::As<OndrelEngine::RectTransform>(wrapper->get_transform());
        // With the pivot at the lower left corner the rect starts at 0, 0 and ends at w, h, the
        // same coordinates the plain loops write.
        managed->set_pivot(Vector2(0, 0));
        managed->set_sizeDelta(Vector2(w, h));
        mr::Ref<T> graphic = mr::Ref<T>::FromObject(static_cast<mr::Object*>(harness.AddScript<T>(*made, false)->GetInstance()));
        // The object made here has no canvas above it, so the world's canvas is handed over
        // directly.
        graphic->cachedCanvas = canvas;
        return graphic;
    }
};

// ---- plain C++ baselines: the same loops into std::vectors ----

struct PlainMesh
{
    std::vector<Vector3> positions;
    std::vector<uint32_t> colors;
    std::vector<Vector2> uvs;
    std::vector<int32_t> indices;
    // Clearing a vector keeps its capacity, so once a mesh has been built, building one of the
    // same size again allocates nothing.
    void Clear()
    {
        positions.clear();
        colors.clear();
        uvs.clear();
        indices.clear();
    }
    // Takes two opposite corners and their uvs, and writes the other two from them in the order
    // lower left, upper left, upper right, lower right. The start index is read before the
    // insertions: with one quad already stored it is 4, and the triangles are 4, 5, 6 and 6, 7, 4.
    void Quad(Vector2 a, Vector2 b, Vector2 ua, Vector2 ub)
    {
        const int32_t start = int32_t(positions.size());
        positions.insert(positions.end(), {Vector3(a.x, a.y, 0), Vector3(a.x, b.y, 0), Vector3(b.x, b.y, 0), Vector3(b.x, a.y, 0)});
        uvs.insert(uvs.end(), {Vector2(ua.x, ua.y), Vector2(ua.x, ub.y), Vector2(ub.x, ub.y), Vector2(ub.x, ua.y)});
        colors.insert(colors.end(), 4, 0xFFFFFFFFu);
        indices.insert(indices.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
    }
};

// Four edges per axis give three columns and three rows. For a side of 1,000 the edges are 0, 1,
// 999 and 1,000, so the centre quad is 998 units wide and the mesh has 9 quads, or 36 vertices.
void PlainNineSlice(PlainMesh& m, float w, float h)
{
    const float ex[4] = {0, kBorder.x, w - kBorder.z, w};
    const float ey[4] = {0, kBorder.y, h - kBorder.w, h};
    const float ux[4] = {kOuter.x, kInner.x, kInner.z, kOuter.z};
    const float uy[4] = {kOuter.y, kInner.y, kInner.w, kOuter.w};
    m.Clear();
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            m.Quad(Vector2(ex[x], ey[y]), Vector2(ex[x + 1], ey[y + 1]), Vector2(ux[x], uy[y]), Vector2(ux[x + 1], uy[y + 1]));
}

// Fills the centre first, then the side strips, the bottom and top strips, and the four corners.
// For a side of 1,000 the centre is 998 units, and 998 / 10 rounds up to 100 tiles per axis:
// 10,000 centre quads, 400 strip quads and 4 corners make 41,616 vertices.
void PlainTiles(PlainMesh& m, float w, float h)
{
    const float xMin = kBorder.x, xMax = w - kBorder.z, yMin = kBorder.y, yMax = h - kBorder.w;
    const float tile = kSpriteRect.m_Width - kBorder.x - kBorder.z;
    const int64_t nW = int64_t(std::ceil((xMax - xMin) / tile)), nH = int64_t(std::ceil((yMax - yMin) / tile));
    const Vector2 uvMin(kInner.x, kInner.y), uvMax(kInner.z, kInner.w);
    m.Clear();
    Vector2 clip = uvMax;
    for (int64_t j = 0; j < nH; ++j)
    {
        // Edges come from the index, not from a running sum. Rounding does not build up, and a
        // tile's far edge is exactly the near edge of the next one.
        const float y1 = yMin + float(j) * tile;
        float y2 = yMin + float(j + 1) * tile;
        if (y2 > yMax)
        {
            // A tile that passes the border is cut, and its uv shrinks in proportion. The last row
            // runs from 991 to 1,001 and stops at 999, so 8 of 10 units remain and the uv ends at
            // 1/12 + 10/12 * 0.8 = 0.75.
            clip.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        // The last column of the previous row may have left clip.x shortened, so each row starts
        // again from the full width. clip.y needs no such reset, as only the last row can be cut.
        clip.x = uvMax.x;
        for (int64_t i = 0; i < nW; ++i)
        {
            const float x1 = xMin + float(i) * tile;
            float x2 = xMin + float(i + 1) * tile;
            if (x2 > xMax)
            {
                clip.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                x2 = xMax;
            }
            m.Quad(Vector2(x1, y1), Vector2(x2, y2), uvMin, clip);
        }
    }
    for (int64_t j = 0; j < nH; ++j)
    {
        // The last strip is shortened in position only: it is 8 units long here, while its uvs
        // still span the whole inner range.
        const float y1 = yMin + float(j) * tile, y2 = std::min(yMax, yMin + float(j + 1) * tile);
        m.Quad(Vector2(0, y1), Vector2(xMin, y2), Vector2(kOuter.x, uvMin.y), Vector2(uvMin.x, uvMax.y));
        m.Quad(Vector2(xMax, y1), Vector2(w, y2), Vector2(uvMax.x, uvMin.y), Vector2(kOuter.z, uvMax.y));
    }
    for (int64_t i = 0; i < nW; ++i)
    {
        const float x1 = xMin + float(i) * tile, x2 = std::min(xMax, xMin + float(i + 1) * tile);
        m.Quad(Vector2(x1, 0), Vector2(x2, yMin), Vector2(uvMin.x, kOuter.y), Vector2(uvMax.x, uvMin.y));
        m.Quad(Vector2(x1, yMax), Vector2(x2, h), Vector2(uvMin.x, uvMax.y), Vector2(uvMax.x, kOuter.w));
    }
    m.Quad(Vector2(0, 0), Vector2(xMin, yMin), Vector2(kOuter.x, kOuter.y), uvMin);
    m.Quad(Vector2(xMax, 0), Vector2(w, yMin), Vector2(uvMax.x, kOuter.y), Vector2(kOuter.z, uvMin.y));
    m.Quad(Vector2(0, yMax), Vector2(xMin, h), Vector2(kOuter.x, uvMax.y), Vector2(uvMin.x, kOuter.w));
    m.Quad(Vector2(xMax, yMax), Vector2(w, h), uvMax, Vector2(kOuter.z, kOuter.w));
}

void BM_SpriteSliceAndTiles_Engine(benchmark::State& state)
{
    SpriteBenchWorld world;
    mr::Ref<SpriteGraphic> graphic = world.Graphic<SpriteGraphic>(kSide, kSide);
    graphic->sprite = world.sprite;
    graphic->BuildNineSliceMesh(world.builder);
    graphic->BuildRepeatMesh(world.builder);
    // The collector's total only grows, so the difference counts every byte allocated in between,
    // even if it has been freed since. It is read after one build of each mesh, which leaves
    // first-time costs out; the counter below is the sum over all iterations, not a figure per
    // iteration.
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        graphic->BuildNineSliceMesh(world.builder);
        graphic->BuildRepeatMesh(world.builder);
        benchmark::DoNotOptimize(world.builder->get_VertexCount());
    }
    state.counters["vertices"] = world.builder->get_VertexCount();
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_SpriteSliceAndTiles_Engine)->Unit(benchmark::kMicrosecond);

void BM_SpriteSliceAndTiles_Baseline(benchmark::State& state)
{
    PlainMesh mesh;
    PlainNineSlice(mesh, kSide, kSide);
    PlainTiles(mesh, kSide, kSide);
    for (auto _ : state)
    {
        PlainNineSlice(mesh, kSide, kSide);
        PlainTiles(mesh, kSide, kSide);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    // PlainTiles clears what PlainNineSlice wrote, so this counts the tiled mesh alone.
    state.counters["vertices"] = double(mesh.positions.size());
}
BENCHMARK(BM_SpriteSliceAndTiles_Baseline)->Unit(benchmark::kMicrosecond);

// ---- full radial fill at 0.6 ----

void BM_SpriteRadialFill_Engine(benchmark::State& state)
{
    SpriteBenchWorld world;
    mr::Ref<SpriteGraphic> graphic = world.Graphic<SpriteGraphic>(100, 100);
    graphic->sprite = world.sprite;
    graphic->drawMode = SpriteDrawMode::Fill;
    graphic->fillStyle = FillStyle::FullRadial;
    // At 0.6 the four quarters get 1, 1, 0.4 and 0, so one run covers whole, cut and empty
    // quarters. The baseline must be given the same fraction and the same 100 x 100 rect.
    graphic->fillFraction = 0.6f;
    graphic->BuildFillMesh(world.builder, false);
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        graphic->BuildFillMesh(world.builder, false);
        benchmark::DoNotOptimize(world.builder->get_VertexCount());
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_SpriteRadialFill_Engine);

// The same quarters and corner cut on plain arrays.
void PlainCut(Vector3 (&p)[4], float c, float s, bool invert, int corner)
{
    auto lerp = [](float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); };
    // The cut turns about corner i0, and i2 lies opposite. For an even corner i1 shares its x and
    // i3 its y; for an odd corner it is the other way round, hence the two mirrored branches.
    const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if (corner & 1)
    {
        // Dividing by the larger of the two makes it 1, which stretches the direction until it
        // meets the far side of the rect. The divisor cannot be zero, as it is strictly larger
        // than the other value and an angle within a quarter turn makes neither negative.
        if (s > c)
        {
            c /= s;
            s = 1;
            if (invert)
                p[i2].x = p[i1].x = lerp(p[i0].x, p[i2].x, c);
        }
        else if (c > s)
        {
            s /= c;
            c = 1;
            if (!invert)
                p[i3].y = p[i2].y = lerp(p[i0].y, p[i2].y, s);
        }
        else
            c = s = 1;
        // This last step reads the axis that the step above left alone, so moving p[i2] earlier
        // does not disturb it.
        if (!invert)
            p[i3].x = lerp(p[i0].x, p[i2].x, c);
        else
            p[i1].y = lerp(p[i0].y, p[i2].y, s);
        return;
    }
    if (c > s)
    {
        s /= c;
        c = 1;
        if (!invert)
            p[i2].y = p[i1].y = lerp(p[i0].y, p[i2].y, s);
    }
    else if (s > c)
    {
        c /= s;
        s = 1;
        if (invert)
            p[i3].x = p[i2].x = lerp(p[i0].x, p[i2].x, c);
    }
    else
        c = s = 1;
    if (invert)
        p[i3].y = lerp(p[i0].y, p[i2].y, s);
    else
        p[i1].x = lerp(p[i0].x, p[i2].x, c);
}

void PlainRadial(PlainMesh& m, float fraction)
{
    m.Clear();
    for (int q = 0; q < 4; ++q)
    {
        // The quarters run lower left, upper left, upper right, lower right, which is clockwise
        // from the lower left.
        const float fx0 = q < 2 ? 0 : 0.5f, fx1 = q < 2 ? 0.5f : 1, fy0 = (q == 0 || q == 3) ? 0 : 0.5f, fy1 = (q == 0 || q == 3) ? 0.5f : 1;
        Vector3 p[4] = {Vector3(100 * fx0, 100 * fy0, 0), Vector3(100 * fx0, 100 * fy1, 0), Vector3(100 * fx1, 100 * fy1, 0), Vector3(100 * fx1, 100 * fy0, 0)};
        Vector3 t[4] = {Vector3(fx0, fy0, 0), Vector3(fx0, fy1, 0), Vector3(fx1, fy1, 0), Vector3(fx1, fy0, 0)};
        // Each quarter takes its share of the sweep: 0.6 * 4 = 2.4, less the quarter's index and
        // clamped, gives 1, 1, 0.4 and 0.
        const float value = std::clamp(fraction * 4 - float(q), 0.0f, 1.0f);
        const int corner = (q + 2) % 4;
        bool invert = (corner & 1) ? false : true;
        if (value < 0.001f)
            continue;
        // A full quarter skips the cut only when it is not inverted. A full inverted one goes
        // through with an angle of 0, which leaves its corners where they are.
        if (!(!invert && value > 0.999f))
        {
            // The third quarter has value 0.4 and is inverted, so the angle is 0.6 of a quarter
            // turn, or 54 degrees. Cosine over sine is about 0.727, which puts the cut at x = 50 +
            // 50 * 0.727 = 86.3 on the top edge; two corners meet there and the quad becomes a
            // triangle.
            float a = invert ? 1 - value : value;
            a *= 1.5707964f;
            PlainCut(p, std::cos(a), std::sin(a), invert, corner);
            // The uvs get the same cut as the positions, so the texture is trimmed and not
            // squeezed.
            PlainCut(t, std::cos(a), std::sin(a), invert, corner);
        }
        const int32_t start = int32_t(m.positions.size());
        for (int i = 0; i < 4; ++i)
        {
            m.positions.push_back(p[i]);
            m.uvs.push_back(Vector2(t[i].x, t[i].y));
            m.colors.push_back(0xFFFFFFFFu);
        }
        m.indices.insert(m.indices.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
    }
}

void BM_SpriteRadialFill_Baseline(benchmark::State& state)
{
    PlainMesh mesh;
    PlainRadial(mesh, 0.6f);
    for (auto _ : state)
    {
        PlainRadial(mesh, 0.6f);
        benchmark::DoNotOptimize(mesh.positions.data());
    }
}
BENCHMARK(BM_SpriteRadialFill_Baseline);

// ---- 1,000 characters from a cached generator result ----

void BM_TextCachedRegeneration_Engine(benchmark::State& state)
{
    SpriteBenchWorld world;
    // Glyphs go 80 to a row, with rows stepping down by 14: number 85 sits at x 35, y -14. That
    // makes 13 rows of 560 units, 182 units deep, which fits the 600 x 200 rect.
    for (int i = 0; i < kGlyphs; ++i)
        FakeTextGenerator::g_Script.glyphs.push_back(Rect(float(i % 80) * 7.0f, -float(i / 80) * 14.0f, 6.0f, 12.0f));
    mr::Ref<TextGraphic> text = world.Graphic<TextGraphic>(600, 200);
    text->fontSettings->font = world.generator.LiveFont(world.harness);
    // One letter per scripted glyph; the two counts have to stay equal.
    std::string letters(kGlyphs, 'a');
    text->text = mr::String::FromUtf8(letters.c_str());
    text->OnPopulateMesh(world.builder); // the generator's result is kept from here on
    const size_t collectorBefore = GC_get_total_bytes();
    for (auto _ : state)
    {
        text->OnPopulateMesh(world.builder);
        benchmark::DoNotOptimize(world.builder->get_VertexCount());
    }
    // Shows whether the cached result was used: a number that grows with the iterations means the
    // text was generated again inside the loop.
    state.counters["populates"] = FakeTextGenerator::g_Script.populates;
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_TextCachedRegeneration_Engine)->Unit(benchmark::kMicrosecond);

void BM_TextCachedRegeneration_Baseline(benchmark::State& state)
{
    // Four records beyond the 4,000 are allocated because the loop below leaves out the last four.
    std::vector<OndrelEngine::UIVertex> source(size_t(kGlyphs) * 4 + 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i].position = Vector3(float(i % 97), float(i % 31), 0);
    std::vector<OndrelEngine::UIVertex> out;
    out.reserve(source.size());
    std::vector<int32_t> indices;
    indices.reserve(size_t(kGlyphs) * 6);
    const float unitsPerPixel = 1.0f;
    for (auto _ : state)
    {
        out.clear();
        indices.clear();
        // Adding 4 on the left avoids subtracting from an unsigned size, which would wrap around
        // for fewer than four records.
        for (size_t i = 0; i + 4 < source.size(); ++i)
        {
            // The record is copied before it is scaled, so the source stays the same for every
            // pass.
            OndrelEngine::UIVertex v = source[i];
            v.position.x *= unitsPerPixel;
            v.position.y *= unitsPerPixel;
            v.position.z *= unitsPerPixel;
            out.push_back(v);
            // Every fourth vertex completes a quad. At i = 7 the output holds 8 vertices, so the
            // start is 4.
            if ((i & 3) == 3)
            {
                const int32_t start = int32_t(out.size()) - 4;
                indices.insert(indices.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TextCachedRegeneration_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
