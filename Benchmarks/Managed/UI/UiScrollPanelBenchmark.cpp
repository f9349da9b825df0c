// The scroll view's frame update while it coasts, its content holding 100 children and no layout
// change: "LateUpdate" of a ScrollPanel (the boxes in view space from the content's world corners,
// the limits, the speed's decay, the move and the change report with the normalised position)
// against a plain C++ function doing the same box, corner-transform and decay arithmetic on
// plain structs. The engine case counts the collector's bytes in the loop.
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <algorithm>
#include <cmath>

#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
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

constexpr int kScrollChildren = 100;
constexpr float kScrollFrame = 1.0f / 60.0f;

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
        content->set_anchorMin(Vector2(0, 1));
        content->set_anchorMax(Vector2(0, 1));
        content->set_pivot(Vector2(0, 1));
        for (int i = 0; i < kScrollChildren; ++i)
            Node("Row", &contentObject, 300, 40);
        MonoBehaviour* script = harness.AddScript<ScrollPanel>(panelObject, false);
        panel = mr::Ref<ScrollPanel>::FromObject(static_cast<mr::Object*>(script->GetInstance()));
        panel->contentRect = content;
        panel->viewportRect = Rect(viewport);
        panel->movementKind = MovementKind::Unbounded;
        panel->allowHorizontal = false;
        script->SetEnabled(true);
        panel->LateUpdate(); // the one forced canvas update
    }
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
    const size_t collectorBefore = GC_get_total_bytes();
    int frame = 0;
    for (auto _ : state)
    {
        // A fresh fling every 60 frames and back to the start, so that it always coasts.
        if (frame++ % 60 == 0)
        {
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
    float cx, cy, ex, ey;
};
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

ScrollBenchBox ScrollBenchContentBox(const ScrollBenchState& s)
{
    const float lx = s.posX - s.pivotX * s.width;
    const float ly = s.posY - s.pivotY * s.height;
    const float xs[4] = {lx, lx, lx + s.width, lx + s.width};
    const float ys[4] = {ly, ly + s.height, ly + s.height, ly};
    float minX = 3.4e38f, minY = 3.4e38f, maxX = -3.4e38f, maxY = -3.4e38f;
    for (int i = 0; i < 4; ++i)
    {
        const float* w = s.world;
        const float wx = w[0] * xs[i] + w[4] * ys[i] + w[12];
        const float wy = w[1] * xs[i] + w[5] * ys[i] + w[13];
        const float wz = w[2] * xs[i] + w[6] * ys[i] + w[14];
        const float* m = s.toView;
        const float vx = m[0] * wx + m[4] * wy + m[8] * wz + m[12];
        const float vy = m[1] * wx + m[5] * wy + m[9] * wz + m[13];
        minX = std::min(minX, vx);
        minY = std::min(minY, vy);
        maxX = std::max(maxX, vx);
        maxY = std::max(maxY, vy);
    }
    ScrollBenchBox box{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f};
    const float excessX = s.view.ex * 2 - box.ex * 2;
    if (excessX > 0)
    {
        box.cx -= excessX * (s.pivotX - 0.5f);
        box.ex = s.view.ex;
    }
    const float excessY = s.view.ey * 2 - box.ey * 2;
    if (excessY > 0)
    {
        box.cy -= excessY * (s.pivotY - 0.5f);
        box.ey = s.view.ey;
    }
    return box;
}

float ScrollBenchFraction(const ScrollBenchBox& content, const ScrollBenchBox& view, bool vertical)
{
    const float cs = (vertical ? content.ey : content.ex) * 2;
    const float vs = (vertical ? view.ey : view.ex) * 2;
    const float cmin = vertical ? content.cy - content.ey : content.cx - content.ex;
    const float vmin = vertical ? view.cy - view.ey : view.cx - view.ex;
    if (cs <= vs)
        return vmin > cmin ? 1.0f : 0.0f;
    return (vmin - cmin) / (cs - vs);
}

void ScrollBenchFrame(ScrollBenchState& s, float dt)
{
    s.content = ScrollBenchContentBox(s);
    if (s.velX * s.velX + s.velY * s.velY >= 1e-10f)
    {
        float nx = s.posX, ny = s.posY;
        s.velY *= std::pow(0.135f, dt);
        if (std::fabs(s.velY) < 1.0f)
            s.velY = 0.0f;
        ny += s.velY * dt;
        s.velX = 0.0f;
        if ((nx - s.posX) * (nx - s.posX) + (ny - s.posY) * (ny - s.posY) >= 1e-10f)
        {
            s.posX = nx;
            s.posY = ny;
            s.content = ScrollBenchContentBox(s);
        }
    }
    const float dx = s.posX - s.reportedX, dy = s.posY - s.reportedY;
    const float bc = (s.content.cx - s.reportedContent.cx) * (s.content.cx - s.reportedContent.cx) + (s.content.cy - s.reportedContent.cy) * (s.content.cy - s.reportedContent.cy);
    if (dx * dx + dy * dy >= 1e-10f || bc >= 1e-10f)
    {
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
        benchmark::DoNotOptimize(s.world);
        ScrollBenchFrame(s, kScrollFrame);
        benchmark::DoNotOptimize(s.fractionY);
    }
    state.counters["collectorBytes"] = 0;
}
BENCHMARK(BM_ScrollPanelCoast_Baseline);
} // namespace
