// The canvas module's managed logic: the render event (order, removal, a throwing subscriber,
// a foreign delegate class, adds from several threads), the material-and-texture setter's writes,
// and the vertex-stream helpers' forwarding, on recording natives and then through the engine.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace CanvasApiTests
{
using OndrelEngine::Canvas;
using OndrelEngine::CanvasRenderer;
using Handler = Canvas::WillRenderCanvasesHandler;
using Fake = ScriptingTestHarness::FakeInternalCall;
template <class T>
using List = System::Collections::Generic::List<T>;
using ObjectRef = mr::Ref<mr::Object>;

// These records are globals because the fakes below are lambdas without captures, turned into
// plain function pointers, and cannot reach a case's locals.
std::string g_Calls;
std::vector<std::string> g_Writes;
int32_t g_MaterialCount = 0;
// Bare addresses, used only to compare identity with lists that the case itself still holds.
std::vector<mr::Object*> g_Forwarded;

// Starts a case with no subscriber on the render event and with empty records, and puts the
// earlier subscribers back at the end. Handlers made through Subscribe are removed by the fixture;
// a case that adds others directly must remove them itself.
class CanvasApi : public ::testing::Test
{
protected:
    // Declared first, so it is set up before the managed references in added and outlives them.
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly}};
    std::vector<mr::Ref<Handler>> added;

    // Subscribers other tests left (the UI library's rebuild queue stays for the program's life)
    // are set aside under a handle, so that each case starts with no subscriber.
    uint32_t savedHandle = 0;

    CanvasApi()
    {
        g_Calls.clear();
        g_Writes.clear();
        g_Forwarded.clear();
        auto& event = Canvas::StaticsStorage().onWillRenderCanvases;
        // The handle is taken before the event is emptied. After that nothing else may refer to
        // the old delegate, and the collector could take it.
        savedHandle = mirrak_gchandle_new(event.Get().ObjectStart(), false);
        event.Set(nullptr);
    }
    ~CanvasApi() override
    {
        for (mr::Ref<Handler>& handler : added)
            Canvas::remove_onWillRenderCanvases(handler);
        // The target must be read before the handle is freed, and the handle is freed only once
        // the event holds the delegate again.
        Canvas::StaticsStorage().onWillRenderCanvases.Set(mr::Ref<Handler>::FromObject(mirrak_gchandle_get_target(savedHandle)));
        mirrak_gchandle_free(savedHandle);
    }
    // label: a string literal.
    mr::Ref<Handler> Subscribe(const char* label, bool throws = false)
    {
        mr::Ref<Handler> handler = mr::New<Handler>(mr::FromLambda([label, throws] {
            // The label is logged before the throw, so a failing subscriber still shows up as
            // called.
            g_Calls += label;
            if (throws)
                mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("subscriber broke"));
        }));
        Canvas::add_onWillRenderCanvases(handler);
        added.push_back(handler);
        return handler;
    }
};

TEST_F(CanvasApi, TheRenderEventCallsSubscribersInOrder)
{
    Canvas::SendWillRenderCanvases(); // none: nothing happens
    EXPECT_EQ(g_Calls, "");
    mr::Ref<Handler> a = Subscribe("A");
    Subscribe("B");
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(g_Calls, "AB");
    Canvas::remove_onWillRenderCanvases(a);
    g_Calls.clear();
    // The direct update raises the same event as the sender does, and with A removed only B
    // answers.
    Canvas::UpdateCanvasesNow();
    EXPECT_EQ(g_Calls, "B");
}

TEST_F(CanvasApi, AThrowingSubscriberStopsTheChainAndReachesTheSender)
{
    Subscribe("A", true);
    Subscribe("B");
    // A logs and throws, so B is not reached, and the exception comes out of the send call with
    // its class and text intact.
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([] { Canvas::SendWillRenderCanvases(); }), "InvalidOperationException: subscriber broke");
    EXPECT_EQ(g_Calls, "A");
    g_Calls.clear();
    // Sending again gives the same result: the failure did not unsubscribe A, which still runs
    // first and throws.
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([] { Canvas::UpdateCanvasesNow(); }), "InvalidOperationException");
    EXPECT_EQ(g_Calls, "A"); // the subscriptions stay
}

TEST_F(CanvasApi, ADelegateOfAnotherClassIsRefused)
{
    using Other = System::Action<>;
    // This delegate also takes no arguments and returns nothing, so only its class sets it apart
    // from a Handler.
    mr::Ref<Other> other = mr::New<Other>(mr::FromLambda([] {}));
    EXPECT_EQ(ObjectModelTestSupport::ThrownClass([&] { Canvas::add_onWillRenderCanvases(mr::Ref<Handler>::FromObject(other.ObjectStart())); }),
        "InvalidCastException");
    // Nothing may have been stored by the refused add; this send would otherwise try to call the
    // foreign delegate.
    Canvas::SendWillRenderCanvases();
}

TEST_F(CanvasApi, AddsFromFourThreadsAtOnceLoseNone)
{
    constexpr int kThreads = 4, kEach = 50;
    std::atomic<int> calls{0};
    std::vector<mr::Ref<Handler>> handlers;
    // The 200 delegates are made up front on this thread, so the threads below do nothing but add,
    // and a single lost one changes the count.
    for (int i = 0; i < kThreads * kEach; ++i)
        handlers.push_back(mr::New<Handler>(mr::FromLambda([&calls] { calls.fetch_add(1); })));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // A thread has to be attached to the managed runtime before it touches managed
            // objects.
            mirrak_thread_attach(mirrak_domain_get());
            // Holds the threads back until they have been created, so that their adds overlap
            // instead of running one thread after the other.
            while (!go.load())
                std::this_thread::yield();
            // The slices do not overlap: thread 0 adds handlers 0 to 49 and thread 3 adds 150 to
            // 199.
            for (int i = 0; i < kEach; ++i)
                Canvas::add_onWillRenderCanvases(handlers[t * kEach + i]);
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    Canvas::SendWillRenderCanvases();
    // If two threads read the same old delegate chain and both stored their own result, one add
    // would vanish and the count would fall below 200.
    EXPECT_EQ(calls.load(), kThreads * kEach);
    // The handlers refer to the local counter and are not in added, so they must be off the event
    // before this case ends.
    for (mr::Ref<Handler>& handler : handlers)
        Canvas::remove_onWillRenderCanvases(handler);
    calls = 0;
    Canvas::SendWillRenderCanvases();
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(CanvasApi, SetMaterialWithATextureWritesCountSlotThenTexture)
{
    // The fakes replace the renderer's engine calls by name. Reading the count returns whatever
    // the case put in g_MaterialCount, and the three setters log their order.
    Fake getCount{"OndrelEngine.CanvasRenderer::get_materialCount", +[](mr::Ref<CanvasRenderer>) { return g_MaterialCount; }};
    Fake setCount{"OndrelEngine.CanvasRenderer::set_materialCount",
        +[](mr::Ref<CanvasRenderer>, int32_t n) { g_Writes.push_back("count " + std::to_string(n)); }};
    Fake setMaterial{"OndrelEngine.CanvasRenderer::SetMaterial", +[](mr::Ref<CanvasRenderer>, mr::Ref<OndrelEngine::Material>, int32_t slot) {
                         g_Writes.push_back("slot " + std::to_string(slot));
                     }};
    Fake setTexture{"OndrelEngine.CanvasRenderer::SetTexture",
        +[](mr::Ref<CanvasRenderer>, mr::Ref<OndrelEngine::Texture> t) { g_Writes.push_back(t.ObjectStart() ? "texture" : "no texture"); }};
    mr::Ref<CanvasRenderer> renderer = mr::New<CanvasRenderer>();
    g_MaterialCount = 0;
    renderer->SetMaterial(nullptr, mr::Ref<OndrelEngine::Texture>());
    // The count is raised from 0 to 1 first, since slot 0 must exist before a material is put
    // there. A null texture is still written.
    EXPECT_EQ(g_Writes, (std::vector<std::string>{"count 1", "slot 0", "no texture"}));
    g_Writes.clear();
    g_MaterialCount = 3;
    renderer->SetMaterial(nullptr, mr::Ref<OndrelEngine::Texture>());
    // A count above 1 is written back unchanged; lowering it to 1 would lose the other slots.
    EXPECT_EQ(g_Writes, (std::vector<std::string>{"count 3", "slot 0", "no texture"}));
}

TEST_F(CanvasApi, StreamHelpersForwardTheListsInOrderAndUntouched)
{
    // The fakes note the address of each list in parameter order and leave the lists alone, so any
    // difference found later comes from the helper.
    Fake split{"OndrelEngine.CanvasRenderer::SplitUIVertexStreamsInternal",
        +[](ObjectRef v, ObjectRef p, ObjectRef c, ObjectRef u0, ObjectRef u1, ObjectRef u2, ObjectRef u3, ObjectRef n, ObjectRef t) {
            g_Calls += "split ";
            for (ObjectRef list : {v, p, c, u0, u1, u2, u3, n, t})
                g_Forwarded.push_back(list.ObjectStart());
        }};
    Fake indices{"OndrelEngine.CanvasRenderer::SplitIndicesStreamsInternal", +[](ObjectRef v, ObjectRef i) {
                     g_Calls += "indices ";
                     g_Forwarded.push_back(v.ObjectStart());
                     g_Forwarded.push_back(i.ObjectStart());
                 }};
    Fake create{"OndrelEngine.CanvasRenderer::CreateUIVertexStreamInternal", +[](ObjectRef v, ObjectRef p, ObjectRef c, ObjectRef u0, ObjectRef u1,
                                                                                 ObjectRef u2, ObjectRef u3, ObjectRef n, ObjectRef t, ObjectRef i) {
        g_Calls += "create ";
        for (ObjectRef list : {v, p, c, u0, u1, u2, u3, n, t, i})
            g_Forwarded.push_back(list.ObjectStart());
    }};
    auto verts = mr::New<List<OndrelEngine::UIVertex>>();
    auto positions = mr::New<List<OndrelEngine::Vector3>>(), normals = mr::New<List<OndrelEngine::Vector3>>();
    auto colors = mr::New<List<OndrelEngine::Color32>>();
    auto uv0 = mr::New<List<OndrelEngine::Vector2>>(), uv1 = mr::New<List<OndrelEngine::Vector2>>(), uv2 = mr::New<List<OndrelEngine::Vector2>>(),
         uv3 = mr::New<List<OndrelEngine::Vector2>>();
    auto tangents = mr::New<List<OndrelEngine::Vector4>>();
    auto index = mr::New<List<int32_t>>();
    // Indices past the streams go to the engine as they are; the helper neither checks nor copies.
    index->Add(7);
    index->Add(-1);
    // The order in which the engine calls take the lists, with normals and tangents after the four
    // uv sets. The variables above are declared in a different order.
    const std::vector<mr::Object*> nine = {verts.ObjectStart(), positions.ObjectStart(), colors.ObjectStart(), uv0.ObjectStart(), uv1.ObjectStart(),
        uv2.ObjectStart(), uv3.ObjectStart(), normals.ObjectStart(), tangents.ObjectStart()};
    std::vector<mr::Object*> ten = nine;
    ten.push_back(index.ObjectStart());

    // One call becomes two engine calls, the streams first and then the indices. The second
    // receives the vertex list again, which makes 9 + 2 = 11 addresses.
    CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, index);
    std::vector<mr::Object*> expected = nine;
    expected.push_back(verts.ObjectStart());
    expected.push_back(index.ObjectStart());
    EXPECT_EQ(g_Calls, "split indices ");
    EXPECT_EQ(g_Forwarded, expected);

    g_Calls.clear();
    g_Forwarded.clear();
    // Building goes through a single engine call that takes the index list as its tenth argument.
    CanvasRenderer::CreateUIVertexStream(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, index);
    EXPECT_EQ(g_Calls, "create ");
    EXPECT_EQ(g_Forwarded, ten);

    g_Calls.clear();
    g_Forwarded.clear();
    CanvasRenderer::SplitUIVertexStreamsOnly(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
    EXPECT_EQ(g_Calls, "split ");
    EXPECT_EQ(g_Forwarded, nine);
    // After three helper calls the index list still holds 7 and -1, neither of which is a valid
    // position in the empty streams.
    EXPECT_EQ(index->get_Count(), 2);
    EXPECT_EQ(index->get_Item(0), 7);
    EXPECT_EQ(index->get_Item(1), -1);
}

TEST_F(CanvasApi, StreamsThroughTheEngine)
{
    using OndrelEngine::UIVertex;
    auto verts = mr::New<List<UIVertex>>();
    auto positions = mr::New<List<OndrelEngine::Vector3>>(), normals = mr::New<List<OndrelEngine::Vector3>>();
    auto colors = mr::New<List<OndrelEngine::Color32>>();
    auto uv0 = mr::New<List<OndrelEngine::Vector2>>(), uv1 = mr::New<List<OndrelEngine::Vector2>>(), uv2 = mr::New<List<OndrelEngine::Vector2>>(),
         uv3 = mr::New<List<OndrelEngine::Vector2>>();
    auto tangents = mr::New<List<OndrelEngine::Vector4>>();
    auto index = mr::New<List<int32_t>>();
    // A leftover index, to show that splitting an empty vertex list empties the index list too.
    index->Add(9);
    CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, index);
    // Counts cannot be negative, so a sum of 0 proves that each of these lists is empty.
    EXPECT_EQ(positions->get_Count() + colors->get_Count() + uv0->get_Count() + uv3->get_Count() + normals->get_Count() + tangents->get_Count(), 0);
    EXPECT_EQ(index->get_Count(), 0);

    for (int i = 0; i < 4; ++i)
    {
        // The plain vertex supplies the channels not set here, such as the normal with z = -1
        // checked below. Vertex 3 gets position (3, 6, 0) and uv0 (0.75, 1).
        UIVertex v = UIVertex::get_plainVertex();
        v.position = OndrelEngine::Vector3(float(i), float(i * 2), 0);
        v.uv0 = OndrelEngine::Vector2(float(i) / 4, 1);
        verts->Add(v);
    }
    CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, index);
    ASSERT_EQ(index->get_Count(), 4);
    // Splitting does not look for shared vertices: it numbers the four records 0 to 3 in order.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(index->get_Item(i), i);
    EXPECT_EQ(positions->get_Item(3).y, 6.0f);
    EXPECT_EQ(normals->get_Item(2).z, -1.0f);

    // The split left four indices here; without clearing them the rebuilt stream would have ten
    // records and not six.
    index->Clear();
    for (int32_t i : {0, 1, 2, 2, 3, 0})
        index->Add(i);
    auto rebuilt = mr::New<List<UIVertex>>();
    CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, index);
    ASSERT_EQ(rebuilt->get_Count(), 6);
    const UIVertex third = rebuilt->get_Item(2), fourth = rebuilt->get_Item(3);
    // Entries 2 and 3 of the index list both name vertex 2, so the two rebuilt records must match
    // byte for byte.
    EXPECT_EQ(std::memcmp(&third, &fourth, sizeof(UIVertex)), 0);
    // Entry 4 names vertex 3, hence x = 3; entry 5 returns to vertex 0, whose uv0 starts at 0.
    EXPECT_EQ(rebuilt->get_Item(4).position.x, 3.0f);
    EXPECT_EQ(rebuilt->get_Item(5).uv0.x, 0.0f);
}
} // namespace CanvasApiTests
