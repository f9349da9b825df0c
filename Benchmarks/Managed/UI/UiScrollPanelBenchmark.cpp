// The scroll view's frame update while it coasts, its content holding 100 children and no layout
// change: "LateUpdate" of a ScrollPanel (the boxes in view space from the content's world corners,
// the limits, the speed's decay, the move and the change report with the normalised position)
// against a plain C++ function doing the same box, corner-transform and decay arithmetic on
// plain structs. The engine case counts the collector's bytes in the loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Platform/Simd/Simd4.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using namespace OndrelEngine::UI;
using OndrelEngine::Vector2;
using ScrollBenchRect = mr::Ref<OndrelEngine::RectTransform>;

// At 40 units each, 100 rows add up to the content's height of 4000. The floor also sizes its
// level and mask arrays from this.
constexpr int kScrollChildren = 100;
// A fixed step in seconds, fed to all three cases, so the decay and the distance covered do not
// depend on how fast the benchmark itself runs.
constexpr float kScrollFrame = 1.0f / 60.0f;

// Builds panel, viewport, content and rows, with a ScrollPanel ready to coast. The harness is
// declared before the time fake and the references, so it is constructed first and destroyed after
// them.
struct UiScrollBenchWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};
    ScriptingTestHarness::FakeInternalCall frameTime{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return kScrollFrame; }};
    mr::Ref<ScrollPanel> panel;
    ScrollBenchRect content;

    static ScrollBenchRect Rect(GameObject& object)
    {
        auto wrapper = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&object)));
        return mr::As<OndrelEngine::RectTransform>(wrapper->get_transform());
    }
    // The RectTransform goes on before activation, since Rect() casts the object's transform to
    // that type. Parenting happens before the size is set, so the size is written against the
    // final parent.
    GameObject& Node(const char* name, GameObject* parent, float width, float height)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        Rect(*made)->set_sizeDelta(Vector2(width, height));
        return *made;
    }
    UiScrollBenchWorld()
    {
        GameObject& panelObject = Node("Panel", nullptr, 300, 400);
        GameObject& viewport = Node("Viewport", &panelObject, 300, 400);
        GameObject& contentObject = Node("Content", &viewport, 300, 4000);
        content = Rect(contentObject);
        // Anchors and pivot at the top-left corner put the content's top edge on the viewport's
        // top edge at anchored position (0, 0). A positive y then moves the content up and shows
        // lower rows.
        content->set_anchorMin(Vector2(0, 1));
        content->set_anchorMax(Vector2(0, 1));
        content->set_pivot(Vector2(0, 1));
        for (int i = 0; i < kScrollChildren; ++i)
            Node("Row", &contentObject, 300, 40);
        // Added disabled, because the panel needs its content, viewport and movement settings in
        // place before it is enabled.
        MonoBehaviour* script = harness.AddScript<ScrollPanel>(panelObject, false);
        panel = mr::Ref<ScrollPanel>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
        panel->contentRect = content;
        panel->viewportRect = Rect(viewport);
        panel->movementKind = MovementKind::Unbounded;
        panel->allowHorizontal = false;
        script->SetEnabled(true);
        panel->LateUpdate(); // the one forced canvas update
    }
    // The queue is shared, so its entries are dropped before the objects they may refer to are
    // destroyed. The reapply event is static as well, and the layout task's handler would stay
    // subscribed after this world if it were not removed here.
    ~UiScrollBenchWorld()
    {
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        harness.DestroyAllObjects();
        OndrelEngine::RectTransform::remove_reapplyDrivenProperties(LayoutRebuildTask::S().reapplyHandler);
    }
};

void BM_ScrollPanelCoast_Engine(benchmark::State& state)
{
    UiScrollBenchWorld world;
    // Read after the constructor has run its first LateUpdate, so the cost of building the tree
    // and of that first forced update is not counted.
    const size_t collectorBefore = GC_get_total_bytes();
    int frame = 0;
    for (auto _ : state)
    {
        // A fresh fling every 60 frames and back to the start, so that it always coasts.
        if (frame++ % 60 == 0)
        {
            // Starting at 1000 units per second, 60 frames of decay leave about 135, far above the
            // speed of 1 at which the baseline and the floor stop. The content covers roughly 425
            // units in that time, well inside its 3600 of travel.
            world.content->set_anchoredPosition(Vector2(0, 0));
            world.panel->set_scrollVelocity(Vector2(0, 1000));
        }
        world.panel->LateUpdate();
    }
    state.counters["collectorBytes"] = static_cast<double>(GC_get_total_bytes() - collectorBefore);
}
BENCHMARK(BM_ScrollPanelCoast_Engine);

// The same frame on plain structs: four rectangle corners through a 4 x 4 world matrix and a
// view's inverse, the box and its growth, the limits (none, as unbounded), the decay and the move,
// the box again for the move, the change test and the two normalised positions.
struct ScrollBenchBox
{
    // Centre and half sizes: a box from (0, 0) to (300, 400) is stored as 150, 200, 150, 200. Full
    // sizes are therefore doubled wherever they are needed.
    float cx, cy, ex, ey;
};
// Everything one frame reads or writes. Matrices are stored by columns, with the translation at
// indices 12 to 14. The reported fields hold the state at the last change report, and the next
// frame is compared with them.
struct ScrollBenchState
{
    float world[16];
    float toView[16];
    float posX, posY, velX, velY;
    float width, height, pivotX, pivotY;
    ScrollBenchBox view, content, reportedContent;
    float reportedX, reportedY;
    float fractionX, fractionY;
};

// The content's corners (local x and y) taken to world space and into the view's space, their
// bounding box, widened to the view's size about the pivot where the content is smaller.
ScrollBenchBox ScrollBenchBoxOfCorners(const float (&xs)[4], const float (&ys)[4], const float* w, const float* m, const ScrollBenchBox& view,
    float pivotX, float pivotY)
{
    // Starting values close to the largest floats, so the first corner replaces all four.
    float minX = 3.4e38f, minY = 3.4e38f, maxX = -3.4e38f, maxY = -3.4e38f;
    for (int i = 0; i < 4; ++i)
    {
        // The corners lie at local z = 0, so the matrix's third column drops out here. wz is still
        // needed below, because the view's matrix may mix it into x and y; the view-space z is not
        // used and is not computed.
        const float wx = w[0] * xs[i] + w[4] * ys[i] + w[12];
        const float wy = w[1] * xs[i] + w[5] * ys[i] + w[13];
        const float wz = w[2] * xs[i] + w[6] * ys[i] + w[14];
        const float vx = m[0] * wx + m[4] * wy + m[8] * wz + m[12];
        const float vy = m[1] * wx + m[5] * wy + m[9] * wz + m[13];
        minX = std::min(minX, vx);
        minY = std::min(minY, vy);
        maxX = std::max(maxX, vx);
        maxY = std::max(maxY, vy);
    }
    ScrollBenchBox box{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
    // Both sizes are full sizes. When the content is at least as wide as the view the excess is
    // zero or less and the box stays as it is, which is the case here with 300 against 300.
    const float excessX = view.ex * 2 - box.ex * 2;
    if (excessX > 0)
    {
        box.cx -= excessX * (pivotX - 0.5f);
        box.ex = view.ex;
    }
    // Growth keeps the pivot's edge in place. Take content 100 high with its top at 200, pivot 1,
    // in a view 400 high: the excess is 300, the centre drops from 150 to 0 and the half height
    // becomes 200, so the top is still at 200.
    const float excessY = view.ey * 2 - box.ey * 2;
    if (excessY > 0)
    {
        box.cy -= excessY * (pivotY - 0.5f);
        box.ey = view.ey;
    }
    return box;
}

ScrollBenchBox ScrollBenchContentBox(const ScrollBenchState& s)
{
    // The position is folded into the corners here, since the world matrix stays constant during
    // the run. With pivotY 1, height 4000 and position 0 the content spans y from -4000 to 0.
    const float lx = s.posX - s.pivotX * s.width;
    const float ly = s.posY - s.pivotY * s.height;
    const float xs[4] = {lx, lx, lx + s.width, lx + s.width};
    const float ys[4] = {ly, ly + s.height, ly + s.height, ly};
    return ScrollBenchBoxOfCorners(xs, ys, s.world, s.toView, s.view, s.pivotX, s.pivotY);
}

// Position along one axis: 0 when the lower edges meet, 1 when the upper edges meet. Unbounded
// movement can take it outside that range, as nothing here clamps it.
float ScrollBenchFraction(const ScrollBenchBox& content, const ScrollBenchBox& view, bool vertical)
{
    const float cs = (vertical ? content.ey : content.ex) * 2;
    const float vs = (vertical ? view.ey : view.ex) * 2;
    const float cmin = vertical ? content.cy - content.ey : content.cx - content.ex;
    const float vmin = vertical ? view.cy - view.ey : view.cx - view.ex;
    // Content no larger than the view has no travel, so this branch answers with one end or the
    // other and also keeps the division below away from zero.
    if (cs <= vs)
        return vmin > cmin ? 1.0f : 0.0f;
    // With a 400-high view and 4000-high content whose lower edge lies 1800 below the view's, this
    // gives 1800 / 3600 = 0.5.
    return (vmin - cmin) / (cs - vs);
}

// One frame in the panel's order: box, decay, move, box again, change report. The steps depend on
// each other, as the report compares the box left by the move.
void ScrollBenchFrame(ScrollBenchState& s, float dt)
{
    s.content = ScrollBenchContentBox(s);
    // Compares the squared length with 1e-10, a length of 1e-5, which saves a square root. At rest
    // the frame goes straight to the change test.
    if (s.velX * s.velX + s.velY * s.velY >= 1e-10f)
    {
        float nx = s.posX, ny = s.posY;
        // Raising the factor to the power of the time step makes the decay depend on elapsed time
        // and not on the number of frames: after one full second 13.5% of the speed is left, so
        // 1000 becomes 135.
        s.velY *= std::pow(0.135f, dt);
        // An exponential decay does not reach zero by itself, so speeds under 1 unit per second
        // are cut off.
        if (std::fabs(s.velY) < 1.0f)
            s.velY = 0.0f;
        // Moves with the speed already decayed: the first frame after a fling has about 967 left
        // and moves about 16.1 units.
        ny += s.velY * dt;
        s.velX = 0.0f;
        if ((nx - s.posX) * (nx - s.posX) + (ny - s.posY) * (ny - s.posY) >= 1e-10f)
        {
            s.posX = nx;
            s.posY = ny;
            // The box computed at the top of the frame belongs to the old position; without this
            // second pass the report would lag one frame behind.
            s.content = ScrollBenchContentBox(s);
        }
    }
    const float dx = s.posX - s.reportedX, dy = s.posY - s.reportedY;
    const float bc = (s.content.cx - s.reportedContent.cx) * (s.content.cx - s.reportedContent.cx) + (s.content.cy - s.reportedContent.cy) * (s.content.cy - s.reportedContent.cy);
    if (dx * dx + dy * dy >= 1e-10f || bc >= 1e-10f)
    {
        // Fractions are worked out just when something moved, and the reported state is stored
        // with them. A frame at rest then finds no difference and skips both divisions.
        s.fractionX = ScrollBenchFraction(s.content, s.view, false);
        s.fractionY = ScrollBenchFraction(s.content, s.view, true);
        s.reportedX = s.posX;
        s.reportedY = s.posY;
        s.reportedContent = s.content;
    }
}

void BM_ScrollPanelCoast_Baseline(benchmark::State& state)
{
    ScrollBenchState s{};
    // In a 4 x 4 array the diagonal sits at indices 0, 5, 10 and 15, so this writes two identity
    // matrices. Index 13, set below, is the y translation.
    for (int i = 0; i < 16; ++i)
        s.world[i] = s.toView[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    s.world[13] = 400.0f;
    s.toView[13] = -200.0f;
    s.width = 300;
    s.height = 4000;
    s.pivotY = 1;
    s.view = ScrollBenchBox{150, 200, 150, 200};
    int frame = 0;
    for (auto _ : state)
    {
        if (frame++ % 60 == 0)
        {
            s.posX = s.posY = 0;
            s.velY = 1000;
        }
        // The matrices do not change during the run, so the compiler could fold them into the
        // arithmetic; exposing the array makes it load the values each frame.
        benchmark::DoNotOptimize(s.world);
        ScrollBenchFrame(s, kScrollFrame);
        benchmark::DoNotOptimize(s.fractionY);
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_ScrollPanelCoast_Baseline);
// The least the engine frame must do besides the baseline's arithmetic. The panel's frame reads
// the view's and the content's rectangles, the content's world matrix and pivot and the view's
// world-to-local matrix for each of its two box computations (before and after the move), the
// unscaled frame time, and the content's anchored position where its steps name it (the coast,
// the move's comparison, the move itself and the change report): fifteen calls through the
// engine's own bindings (their exact types, so each is one direct call). The natives do only what
// the transform's rules ask of them on plain records: the world matrices composed level by level
// from the local position, rotation and scale of each level (nothing cached), the position write
// with its approximate comparison, the local position from the parent's rectangle, the marking
// of the content's 101 slots and the rectangle's comparison; the other natives read one field.
// The box, limit, decay and fraction arithmetic is the baseline's own. A lower bound of the
// engine case: no pending-move pull, no managed corner array, no event, no bar visibility.
struct ScrollFloorLevel
{
    // Local position, rotation and scale relative to the parent level. parent is an index into the
    // scene's levels, and -1 marks the root and ends the upward walks.
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    int32_t parent;
};
// The record behind a faked RectTransform: cachedPtr holds its address, and level links it to its
// entry in the scene's hierarchy.
struct ScrollFloorRect
{
    int32_t level;
    Rectf rect;
    Vector2f anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
};
// Slot 0 is the panel, 1 the viewport, 2 the content, and the rows follow from 3. The marking loop
// relies on that order: the content and all its descendants sit in one unbroken run up to the end
// of the arrays.
struct ScrollFloorScene
{
    ScrollFloorLevel levels[3 + kScrollChildren];
    uint64_t changed[3 + kScrollChildren];
    uint64_t interested[3 + kScrollChildren];
    uint64_t pending = 0;
    uint64_t translationSystems = 0x5;
    bool queued = false;
    ScrollFloorRect view{1, {}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 400}, {0.5f, 0.5f}};
    ScrollFloorRect content{2, {}, {0, 1}, {0, 1}, {0, 0}, {300, 4000}, {0, 1}};
};
// The fakes are plain function pointers and cannot capture anything, so they reach the scene
// through this pointer. It is set for the length of the floor benchmark and null otherwise.
ScrollFloorScene* g_ScrollFloor = nullptr;

struct ScrollFloorColumns
{
    simd::float4 c0, c1, c2, c3;
};
// [R·S | T] of a level: the quaternion's rotation matrix with its columns scaled.
ScrollFloorColumns ScrollFloorAffine(const ScrollFloorLevel& l)
{
    // Expects a unit quaternion, since nothing here normalises it. For the identity (0, 0, 0, 1)
    // the products vanish and the columns are the axes times the scale.
    const Quaternionf& q = l.rotation;
    const float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {simd::Mul(simd::Set(1 - (yy + zz), xy + wz, xz - wy, 0), simd::Splat(l.scale.x)),
        simd::Mul(simd::Set(xy - wz, 1 - (xx + zz), yz + wx, 0), simd::Splat(l.scale.y)),
        simd::Mul(simd::Set(xz + wy, yz - wx, 1 - (xx + yy), 0), simd::Splat(l.scale.z)), simd::Set(l.position.x, l.position.y, l.position.z, 0)};
}
// Multiplies two affine matrices whose bottom row is taken as 0, 0, 0, 1. That is why the column
// helper ignores lane 3 and a's translation is added to the last column alone.
ScrollFloorColumns ScrollFloorProduct(const ScrollFloorColumns& a, const ScrollFloorColumns& b)
{
    auto column = [&a](simd::float4 v) {
        return simd::Add(simd::Add(simd::Mul(a.c0, simd::SplatLane<0>(v)), simd::Mul(a.c1, simd::SplatLane<1>(v))), simd::Mul(a.c2, simd::SplatLane<2>(v)));
    };
    return {column(b.c0), column(b.c1), column(b.c2), simd::Add(a.c3, column(b.c3))};
}
// Lane 3 was left loose during the products, so the bottom row 0, 0, 0, 1 is written here. The
// store treats the matrix as 16 consecutive floats in column order, starting at m00.
void ScrollFloorStore(const ScrollFloorColumns& m, OndrelEngine::Matrix4x4& out)
{
    float* p = &out.m00;
    simd::Store(p, simd::SetLane3(m.c0, 0));
    simd::Store(p + 4, simd::SetLane3(m.c1, 0));
    simd::Store(p + 8, simd::SetLane3(m.c2, 0));
    simd::Store(p + 12, simd::SetLane3(m.c3, 1));
}
const ScrollFloorRect& ScrollFloorRectOf(mr::Ref<OndrelEngine::RectTransform> self)
{
    return *reinterpret_cast<const ScrollFloorRect*>(self->cachedPtr.m_Value);
}
// Compares bit patterns, so the tolerance is 10 neighbouring float values and scales with
// magnitude. Across a sign change the patterns are far apart, so plain equality decides, which
// also makes 0 and -0 equal.
bool ScrollFloorNear(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return (ia < 0) != (ib < 0) ? a == b : std::abs(int64_t(ia) - int64_t(ib)) <= 10;
}

void ScrollFloorGetRect(mr::Ref<OndrelEngine::RectTransform> self, OndrelEngine::Rect& out)
{
    const Rectf& r = ScrollFloorRectOf(self).rect;
    out = OndrelEngine::Rect(r.x, r.y, r.width, r.height);
}
void ScrollFloorGetPivot(mr::Ref<OndrelEngine::RectTransform> self, Vector2& out)
{
    const Vector2f& v = ScrollFloorRectOf(self).pivot;
    out = Vector2(v.x, v.y);
}
void ScrollFloorGetAnchored(mr::Ref<OndrelEngine::RectTransform> self, Vector2& out)
{
    const Vector2f& v = ScrollFloorRectOf(self).anchoredPosition;
    out = Vector2(v.x, v.y);
}
void ScrollFloorLocalToWorld(mr::Ref<OndrelEngine::Transform> self, OndrelEngine::Matrix4x4& out)
{
    const ScrollFloorScene& scene = *g_ScrollFloor;
    int32_t level = reinterpret_cast<const ScrollFloorRect*>(self->cachedPtr.m_Value)->level;
    ScrollFloorColumns m = ScrollFloorAffine(scene.levels[level]);
    // Walks up to the root, multiplying each parent on the left. For the content that is three
    // level matrices and two products on each call, as no result is kept.
    for (int32_t a = scene.levels[level].parent; a != -1; a = scene.levels[a].parent)
        m = ScrollFloorProduct(ScrollFloorAffine(scene.levels[a]), m);
    ScrollFloorStore(m, out);
}
void ScrollFloorWorldToLocal(mr::Ref<OndrelEngine::Transform> self, OndrelEngine::Matrix4x4& out)
{
    const ScrollFloorScene& scene = *g_ScrollFloor;
    // Filled from the level up to the root and read back from the end, because the inverse has to
    // apply the root's inverse first. Eight entries are enough for this tree, where the longest
    // chain, from a row, has four levels.
    int32_t chain[8];
    int32_t depth = 0;
    for (int32_t a = reinterpret_cast<const ScrollFloorRect*>(self->cachedPtr.m_Value)->level; a != -1; a = scene.levels[a].parent)
        chain[depth++] = a;
    ScrollFloorColumns m{simd::Set(1, 0, 0, 0), simd::Set(0, 1, 0, 0), simd::Set(0, 0, 1, 0), simd::Set(0, 0, 0, 1)};
    while (depth > 0)
    {
        const ScrollFloorLevel& l = scene.levels[chain[--depth]];
        // Zero position and unit scale leave the pure rotation, whose inverse is its transpose.
        // The extra vector w only makes up the fourth column that the transpose needs.
        ScrollFloorColumns r = ScrollFloorAffine(ScrollFloorLevel{{0, 0, 0}, l.rotation, {1, 1, 1}, -1});
        simd::float4 w = simd::Zero();
        simd::Transpose(r.c0, r.c1, r.c2, w);
        // A scale of practically zero has no usable inverse; returning 0 keeps infinities out of
        // the matrix.
        auto reciprocal = [](float v) { return std::fabs(v) < 1e-9f ? 0.0f : 1.0f / v; };
        const simd::float4 inverseScale = simd::Set(reciprocal(l.scale.x), reciprocal(l.scale.y), reciprocal(l.scale.z), 0);
        // Multiplying each column by the lanes of the inverse scale scales the rows, which is the
        // order the inverse of rotation times scale needs: undo the rotation first, then the
        // scale.
        ScrollFloorColumns inverse{simd::Mul(r.c0, inverseScale), simd::Mul(r.c1, inverseScale), simd::Mul(r.c2, inverseScale), simd::Zero()};
        // The inverse translation is the negated position taken through the inverse linear part. A
        // level at (-150, 200) without rotation or scale gives (150, -200).
        inverse.c3 = simd::Neg(simd::Add(simd::Add(simd::Mul(inverse.c0, simd::Splat(l.position.x)), simd::Mul(inverse.c1, simd::Splat(l.position.y))),
            simd::Mul(inverse.c2, simd::Splat(l.position.z))));
        m = ScrollFloorProduct(inverse, m);
    }
    ScrollFloorStore(m, out);
}
void ScrollFloorSetAnchored(mr::Ref<OndrelEngine::RectTransform> self, Vector2& value)
{
    ScrollFloorScene& scene = *g_ScrollFloor;
    ScrollFloorRect& r = *reinterpret_cast<ScrollFloorRect*>(self->cachedPtr.m_Value);
    // A write that changes nothing ends here, before any marking. The first reset to (0, 0) takes
    // this exit, because the record already holds zero.
    if (ScrollFloorNear(value.x, r.anchoredPosition.x) && ScrollFloorNear(value.y, r.anchoredPosition.y))
        return;
    r.anchoredPosition = Vector2f(value.x, value.y);
    // The anchors' reference points in the parent's rectangle, the local position and the rectangle.
    const Rectf& parent = scene.view.rect;
    // The anchor (0, 1) in the parent rectangle from (-150, -200), size 300 x 400, lands at (-150,
    // 200). Both anchors are the same, so the two points coincide and the local position is (-150,
    // 200 + y).
    const Vector2f minRef(parent.x + parent.width * r.anchorMin.x, parent.y + parent.height * r.anchorMin.y);
    const Vector2f maxRef(parent.x + parent.width * r.anchorMax.x, parent.y + parent.height * r.anchorMax.y);
    Vector3f& local = scene.levels[r.level].position;
    const Vector3f target(minRef.x + (maxRef.x - minRef.x) * r.pivot.x + r.anchoredPosition.x, minRef.y + (maxRef.y - minRef.y) * r.pivot.y + r.anchoredPosition.y, local.z);
    if (!(target.x == local.x && target.y == local.y && target.z == local.z))
    {
        local = target;
        uint64_t added = 0;
        const uint64_t systems = scene.translationSystems;
        // Covers the content and its 100 rows, 101 slots. Each slot takes just the bits it is
        // interested in, here 0x5 & 0x7 = 0x5, and their union goes into pending.
        for (int32_t slot = r.level; slot < 3 + kScrollChildren; ++slot)
        {
            const uint64_t bits = systems & scene.interested[slot];
            scene.changed[slot] |= bits;
            added |= bits;
        }
        scene.pending |= added;
        scene.queued = true;
    }
    // The size is sizeDelta plus the distance between the anchor points, which is zero here,
    // giving 300 x 4000. The rectangle does not depend on the position, so while coasting the
    // comparison below finds it unchanged.
    const float width = r.sizeDelta.x + (maxRef.x - minRef.x), height = r.sizeDelta.y + (maxRef.y - minRef.y);
    const Rectf rect{-width * r.pivot.x, -height * r.pivot.y, width, height};
    if (!(rect.x == r.rect.x && rect.y == r.rect.y && rect.width == r.rect.width && rect.height == r.rect.height))
        r.rect = rect;
}

struct ScrollFloorFrame
{
    mr::Ref<OndrelEngine::RectTransform> view, content;
    ScrollBenchBox viewBox, contentBox, reportedContent;
    Vector2 reported;
    float fractionX = 0, fractionY = 0;

    // Five binding calls: two rectangles, two matrices and the pivot. Unlike in the baseline, the
    // content's position comes in through its world matrix, so this must run again after a move.
    void Boxes()
    {
        const OndrelEngine::Rect v = view->get_rect();
        viewBox = ScrollBenchBox{v.get_x() + v.get_width() * 0.5f, v.get_y() + v.get_height() * 0.5f, v.get_width() * 0.5f, v.get_height() * 0.5f};
        const OndrelEngine::Rect c = content->get_rect();
        const OndrelEngine::Matrix4x4 world = content->get_localToWorldMatrix();
        const OndrelEngine::Matrix4x4 toView = view->get_worldToLocalMatrix();
        const Vector2 pivot = content->get_pivot();
        const float* w = &world.m00;
        const float* m = &toView.m00;
        const float xs[4] = {c.get_x(), c.get_x(), c.get_x() + c.get_width(), c.get_x() + c.get_width()};
        const float ys[4] = {c.get_y(), c.get_y() + c.get_height(), c.get_y() + c.get_height(), c.get_y()};
        contentBox = ScrollBenchBoxOfCorners(xs, ys, w, m, viewBox, pivot.x, pivot.y);
    }
    // A moving frame makes fifteen calls: the time, five for the boxes, two position reads, the
    // write, five for the boxes again and the read for the report. At rest it makes seven. The
    // velocity is taken by reference so that its decay carries over to the next frame.
    void Run(Vector2& velocity)
    {
        const float dt = OndrelEngine::Time::get_unscaledDeltaTime();
        Boxes();
        if (velocity.x * velocity.x + velocity.y * velocity.y >= 1e-10f)
        {
            Vector2 position = content->get_anchoredPosition();
            velocity.y *= std::pow(0.135f, dt);
            if (std::fabs(velocity.y) < 1.0f)
                velocity.y = 0.0f;
            position.y += velocity.y * dt;
            velocity.x = 0.0f;
            // Read again on purpose although position was fetched a moment ago: the floor counts a
            // call at each step that names the position.
            const Vector2 current = content->get_anchoredPosition();
            if ((position.x - current.x) * (position.x - current.x) + (position.y - current.y) * (position.y - current.y) >= 1e-10f)
            {
                content->set_anchoredPosition(position);
                Boxes();
            }
        }
        const Vector2 now = content->get_anchoredPosition();
        const float dx = now.x - reported.x, dy = now.y - reported.y;
        const float bc = (contentBox.cx - reportedContent.cx) * (contentBox.cx - reportedContent.cx) + (contentBox.cy - reportedContent.cy) * (contentBox.cy - reportedContent.cy);
        if (dx * dx + dy * dy >= 1e-10f || bc >= 1e-10f)
        {
            fractionX = ScrollBenchFraction(contentBox, viewBox, false);
            fractionY = ScrollBenchFraction(contentBox, viewBox, true);
            reported = now;
            reportedContent = contentBox;
        }
    }
};

void BM_ScrollPanelCoast_Floor(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly}};
    using Fake = ScriptingTestHarness::FakeInternalCall;
    Fake frameTime{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return kScrollFrame; }};
    Fake rect{"OndrelEngine.RectTransform::INTERNAL_get_rect(OndrelEngine.Rect&)", &ScrollFloorGetRect};
    Fake pivot{"OndrelEngine.RectTransform::INTERNAL_get_pivot(OndrelEngine.Vector2&)", &ScrollFloorGetPivot};
    Fake anchored{"OndrelEngine.RectTransform::INTERNAL_get_anchoredPosition(OndrelEngine.Vector2&)", &ScrollFloorGetAnchored};
    Fake setAnchored{"OndrelEngine.RectTransform::INTERNAL_set_anchoredPosition(OndrelEngine.Vector2&)", &ScrollFloorSetAnchored};
    Fake localToWorld{"OndrelEngine.Transform::INTERNAL_get_localToWorldMatrix(OndrelEngine.Matrix4x4&)", &ScrollFloorLocalToWorld};
    Fake worldToLocal{"OndrelEngine.Transform::INTERNAL_get_worldToLocalMatrix(OndrelEngine.Matrix4x4&)", &ScrollFloorWorldToLocal};
    // The engine case's tree: a 300 x 400 panel at the origin, its viewport filling it, the
    // content (300 x 4000, top-left anchors and pivot) and its 100 rows.
    ScrollFloorScene scene;
    g_ScrollFloor = &scene;
    for (int32_t i = 0; i < 3 + kScrollChildren; ++i)
    {
        // The first three levels form a chain with parents -1, 0 and 1; every row hangs under
        // level 2, the content.
        scene.levels[i] = ScrollFloorLevel{{0, 0, 0}, Quaternionf(0, 0, 0, 1), {1, 1, 1}, i < 3 ? i - 1 : 2};
        scene.changed[i] = 0;
        scene.interested[i] = 0x7;
    }
    scene.view.rect = Rectf{-150, -200, 300, 400};
    scene.content.rect = Rectf{0, -4000, 300, 4000};
    // Has to equal what the position write would compute for (0, 0). The first reset returns early
    // as unchanged and would not correct a wrong start value.
    scene.levels[2].position = Vector3f(-150, 200, 0);
    ScrollFloorFrame frame;
    frame.view = mr::New<OndrelEngine::RectTransform>();
    frame.content = mr::New<OndrelEngine::RectTransform>();
    // From here on the scene must stay where it is, because both transforms hold addresses inside
    // it.
    frame.view->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&scene.view);
    frame.content->cachedPtr.m_Value = reinterpret_cast<intptr_t>(&scene.content);
    Vector2 velocity(0, 0);
    int n = 0;
    for (auto _ : state)
    {
        if (n++ % 60 == 0)
        {
            frame.content->set_anchoredPosition(Vector2(0, 0));
            velocity = Vector2(0, 1000);
        }
        frame.Run(velocity);
        benchmark::DoNotOptimize(frame.fractionY);
    }
    // Nothing reads the change masks, so without this the compiler might drop the marking loop
    // that the floor is meant to pay for.
    benchmark::DoNotOptimize(scene.changed);
    // The last frame must leave the content between its two ends; a full fling of 425 units brings
    // the fraction from 1 down to about 0.88. Runs of 60 frames or fewer are not checked.
    if (!(frame.fractionY > 0.0f && frame.fractionY < 1.0f) && n > 60)
        state.SkipWithError("the floor's content should have coasted partway");
    // The scene is a local, while the two managed transforms may remain until a collection, so
    // they must not keep its address.
    frame.view->cachedPtr.m_Value = 0;
    frame.content->cachedPtr.m_Value = 0;
    g_ScrollFloor = nullptr;
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_ScrollPanelCoast_Floor);
} // namespace
