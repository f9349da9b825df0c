// The graphic canvas table and the graphic base against a recording canvas renderer and test
// canvases (managed stand-ins whose engine calls the test answers), while the canvas natives are
// not there.
#include <map>
#include <set>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Graphics/GraphicCanvasTable.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/UI/CanvasFakes.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"

namespace
{
using namespace UiTestSupport;
using OndrelEngine::Color;
using OndrelEngine::Vector2;
using UIFixture::TestGraphic;
using Fake = ScriptingTestHarness::FakeInternalCall;
using Strings = std::vector<std::string>;

// A non-zero native pointer for stand-ins that the engine never sees.
constexpr intptr_t kStandInNative = 0x5EED;

// What the faked CanvasRenderer calls record for one managed renderer. The defaults are also what
// the getters answer before a test sets anything: not culled, tinted opaque white.
struct RendererRecord
{
    // Counts SetMesh calls, which tells a rebuild that failed before handing over a mesh (still 0)
    // from one that handed over a mesh without vertices.
    int32_t meshSets = 0;
    // A copy taken at the latest SetMesh, so later writes to the shared recording do not change
    // it.
    UiCanvasFakes::RecordedMesh mesh;
    int32_t materialCount = 0;
    int32_t clears = 0;
    bool cull = false;
    Color color = Color(1, 1, 1, 1);
};

// A test canvas or canvas group.
struct CanvasRecord
{
    mr::Object* owner = nullptr; // the managed game object it sits on, or none
    // True makes the hit test's walk towards the root end at this canvas.
    bool overrideSorting = false;
    // False for a canvas group, which then turns up in the query for all components of an object
    // but not in the search for canvases.
    bool isCanvas = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Keyed by the managed renderer's address. Indexing creates a default record, so a test can set a
// field such as cull before the renderer gets its first call.
std::map<mr::Object*, RendererRecord> g_Renderers;
// Being a key here is enough to be reported as active and enabled, whatever the record holds.
std::map<mr::Object*, CanvasRecord> g_Canvases;

using GetComponentsFunction = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, bool, bool, bool, bool, ScriptingObjectPtr);
using ActiveFunction = bool (*)(ScriptingObjectPtr);
// The registered implementations, saved by the fixture's constructor before the fakes replace
// them, because the fakes pass on the calls they do not answer themselves.
GetComponentsFunction g_RealGetComponents = nullptr;
ActiveFunction g_RealIsActiveAndEnabled = nullptr;

// The test canvases (and, unless only canvases are asked for, canvas groups) on one game object,
// compared by its managed object, which allocates nothing.
void AddCanvasesOn(mr::Object* owner, mr::Ref<mr::Object> results, bool canvasesOnly = true)
{
    auto list = UiCanvasFakes::AsList<mr::Ref<mr::Object>>(results.ObjectStart());
    for (auto& [canvas, record] : g_Canvases)
        if (record.owner == owner && (record.isCanvas || !canvasesOnly))
            list->Add(mr::Ref<mr::Object>::FromObject(canvas));
}

ScriptingObjectPtr GetComponentsWithCanvases(
    ScriptingObjectPtr self, ScriptingObjectPtr type, bool asArray, bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr results)
{
    auto gameObject = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(self));
    // The reversed canvas query is the search towards the root. It is answered from the test
    // canvases only; the real query does not run.
    if (type == mr::TypeOf<OndrelEngine::Canvas>().ObjectStart() && reverse && results != nullptr)
    {
        // The walk begins at the object itself and goes up, so the nearest canvas comes first. For
        // a Quad under a Root that carries the canvas, the Quad adds nothing and the Root adds one
        // entry.
        UiCanvasFakes::AsList<mr::Ref<mr::Object>>(results)->Clear();
        for (mr::Ref<OndrelEngine::Transform> t = gameObject->get_transform(); t.ObjectStart() != nullptr; t = t->get_parent())
            AddCanvasesOn(t->get_gameObject().ObjectStart(), mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(results)));
        // The answer travels in the results list, so there is no array to return.
        return nullptr;
    }
    ScriptingObjectPtr found = g_RealGetComponents(self, type, asArray, recursive, includeInactive, reverse, results);
    if (type == mr::TypeOf<OndrelEngine::Component>().ObjectStart() && !recursive && results != nullptr)
        AddCanvasesOn(gameObject.ObjectStart(), mr::Ref<mr::Object>::FromObject(static_cast<mr::Object*>(results)), false);
    return found;
}

bool IsActiveAndEnabledWithCanvases(ScriptingObjectPtr self)
{
    return g_Canvases.count(static_cast<mr::Object*>(self)) ? true : g_RealIsActiveAndEnabled(self);
}

RendererRecord& RecordOf(ScriptingObjectPtr renderer)
{
    return g_Renderers[static_cast<mr::Object*>(renderer)];
}

// Fixture for graphics whose canvases, groups and renderers are managed objects with a made-up
// native pointer. They pass as live objects, but an engine call on one has to be answered by a
// fake here. The fakes are members, so they still answer while TearDown destroys the objects.
class Graphics : public UiTest
{
protected:
    UiCanvasFakes::CanvasAndMeshFakes meshFakes;
    // Gives a created mesh a non-zero native pointer so that it does not count as destroyed;
    // TearDown sets it back to zero for the shared work mesh.
    Fake meshCreate{"OndrelEngine.Mesh::Internal_Create",
        +[](ScriptingObjectPtr self) { static_cast<OndrelEngine::Object*>(static_cast<mr::Object*>(self))->cachedPtr.m_Value = kStandInNative; }};
    Fake setName{"OndrelEngine.Object::set_name", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake setHideFlags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr, int32_t) {}};
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture", +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake defaultMaterial{"OndrelEngine.Canvas::GetDefaultCanvasMaterial", +[]() -> ScriptingObjectPtr { return nullptr; }};
    Fake renderMode{"OndrelEngine.Canvas::get_renderMode", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake scaleFactor{"OndrelEngine.Canvas::get_scaleFactor", +[](ScriptingObjectPtr) { return 1.0f; }};
    Fake pixelPerfect{"OndrelEngine.Canvas::get_pixelPerfect", +[](ScriptingObjectPtr) { return false; }};
    Fake overrideSorting{"OndrelEngine.Canvas::get_overrideSorting",
        +[](ScriptingObjectPtr self) { return g_Canvases[static_cast<mr::Object*>(self)].overrideSorting; }};
    Fake ignoreParentGroups{"OndrelEngine.CanvasGroup::get_ignoreParentGroups",
        +[](ScriptingObjectPtr self) { return g_Canvases[static_cast<mr::Object*>(self)].ignoreParentGroups; }};
    Fake blocksRaycasts{"OndrelEngine.CanvasGroup::get_blocksRaycasts",
        +[](ScriptingObjectPtr self) { return g_Canvases[static_cast<mr::Object*>(self)].blocksRaycasts; }};
    // The mesh argument is ignored: mesh contents are recorded in the one shared g_Mesh, so what
    // it holds now is what this renderer receives.
    Fake setMesh{"OndrelEngine.CanvasRenderer::SetMesh", +[](ScriptingObjectPtr self, ScriptingObjectPtr) {
                     RendererRecord& r = RecordOf(self);
                     ++r.meshSets;
                     r.mesh = UiCanvasFakes::g_Mesh; // the content at the call
                 }};
    Fake setMaterial{"OndrelEngine.CanvasRenderer::SetMaterial", +[](ScriptingObjectPtr, ScriptingObjectPtr, int32_t) {}};
    Fake materialCount{"OndrelEngine.CanvasRenderer::set_materialCount", +[](ScriptingObjectPtr self, int32_t n) { RecordOf(self).materialCount = n; }};
    Fake setTexture{"OndrelEngine.CanvasRenderer::SetTexture", +[](ScriptingObjectPtr, ScriptingObjectPtr) {}};
    Fake clear{"OndrelEngine.CanvasRenderer::Clear", +[](ScriptingObjectPtr self) { ++RecordOf(self).clears; }};
    Fake getCull{"OndrelEngine.CanvasRenderer::get_cull", +[](ScriptingObjectPtr self) { return RecordOf(self).cull; }};
    Fake depth{"OndrelEngine.CanvasRenderer::get_absoluteDepth", +[](ScriptingObjectPtr) { return int32_t(0); }};
    Fake getColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_GetColor",
        +[](ScriptingObjectPtr self, Color& out) { out = RecordOf(self).color; }};
    // Writes the same field that the GetColor fake reads, so a fade that runs over several frames
    // sees its own earlier steps.
    Fake setColor{"OndrelEngine.CanvasRenderer::INTERNAL_CALL_SetColor",
        +[](ScriptingObjectPtr self, Color& value) { RecordOf(self).color = value; }};
    // These two are created in the constructor body, not by initialisers, because the real
    // functions must be read from the registry before a fake takes their place.
    std::unique_ptr<Fake> components;
    std::unique_ptr<Fake> activeAndEnabled;
    std::vector<mr::Ref<OndrelEngine::Object>> standIns;

    Graphics()
    {
        // The records are globals and outlive a fixture, so each test starts by dropping those of
        // the test before it.
        g_Renderers.clear();
        g_Canvases.clear();
        UIFixture::g_GraphicCalls.clear();
        // Must come before the two fakes below are made; afterwards the lookup could return the
        // fake itself, which would then call itself without end.
        g_RealGetComponents = reinterpret_cast<GetComponentsFunction>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.GameObject::GetComponentsInternal"));
        g_RealIsActiveAndEnabled = reinterpret_cast<ActiveFunction>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.Behaviour::get_isActiveAndEnabled"));
        components = std::make_unique<Fake>("OndrelEngine.GameObject::GetComponentsInternal", &GetComponentsWithCanvases);
        activeAndEnabled = std::make_unique<Fake>("OndrelEngine.Behaviour::get_isActiveAndEnabled", &IsActiveAndEnabledWithCanvases);
    }
    void TearDown() override
    {
        // The queue is a singleton. It is emptied before the objects are destroyed so that no
        // graphic of this test stays queued for the next one.
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        harness.DestroyAllObjects();
        // The table is a singleton too and can still hold entries here: a test may register a
        // disabled graphic by hand, and that graphic has no cached canvas to unregister from.
        GraphicCanvasTable::get_Instance()->graphicsByCanvas->Clear();
        for (mr::Ref<OndrelEngine::Object> standIn : standIns)
            standIn->cachedPtr.m_Value = 0;
        if (mr::Ref<OndrelEngine::Mesh> mesh = UiGraphic::S().workMesh; mesh.ObjectStart() != nullptr)
            mesh->cachedPtr.m_Value = 0;
        // The work mesh is static state shared by all graphics. Dropping it keeps a mesh made
        // under this test's fakes out of the next test.
        UiGraphic::S().workMesh = nullptr;
        UiTest::TearDown();
    }
    // Creates a managed object without an engine object behind it. The pointer must be non-zero,
    // or the object would compare equal to null and be skipped.
    template <class T>
    mr::Ref<T> StandIn()
    {
        mr::Ref<T> object = mr::New<T>();
        object->cachedPtr.m_Value = kStandInNative;
        standIns.push_back(mr::Ref<OndrelEngine::Object>(object));
        return object;
    }
    mr::Ref<OndrelEngine::Canvas> CanvasOn(GameObject* owner, bool overrideSorting = false)
    {
        mr::Ref<OndrelEngine::Canvas> canvas = StandIn<OndrelEngine::Canvas>();
        // With no owner the canvas cannot be found by any search, which suits tests that hand it
        // to the table directly. The fields not listed keep their defaults, so the record is a
        // canvas.
        g_Canvases[canvas.ObjectStart()] = {owner != nullptr ? W(*owner).ObjectStart() : nullptr, overrideSorting};
        return canvas;
    }
    void GroupOn(GameObject& owner, bool blocksRaycasts, bool ignoreParentGroups)
    {
        mr::Ref<OndrelEngine::CanvasGroup> group = StandIn<OndrelEngine::CanvasGroup>();
        CanvasRecord record;
        record.owner = W(owner).ObjectStart();
        record.isCanvas = false;
        record.blocksRaycasts = blocksRaycasts;
        record.ignoreParentGroups = ignoreParentGroups;
        g_Canvases[group.ObjectStart()] = record;
    }
    // A rect-transform object of width x height with its pivot at the lower left corner.
    GameObject& RectNode(const char* name, GameObject* parent = nullptr, float width = 100.0f, float height = 50.0f)
    {
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        // The rect transform is added before the object is activated, and before anything asks for
        // its transform.
        made->AddComponentInternal(static_cast<Component*>(rect));
        made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        mr::Ref<OndrelEngine::RectTransform> managed = mr::As<OndrelEngine::RectTransform>(W(*made)->get_transform());
        // With the pivot at (0, 0) a 100 x 50 rect runs from (0, 0) to (100, 50) in local space,
        // the numbers the expected vertices are written in.
        managed->set_pivot(Vector2(0, 0));
        managed->set_sizeDelta(Vector2(width, height));
        return *made;
    }
    // A graphic on the object with a recording renderer, then enabled.
    mr::Ref<TestGraphic> GraphicOn(GameObject& owner, bool enable = true)
    {
        mr::Ref<TestGraphic> graphic = Add<TestGraphic>(owner, false);
        graphic->cachedCanvasRenderer = StandIn<OndrelEngine::CanvasRenderer>();
        if (enable)
            NativeOf(graphic)->SetEnabled(true);
        return graphic;
    }
    // References into a std::map survive later insertions, so a test may hold the result across
    // rebuilds until the map is cleared.
    RendererRecord& Renderer(mr::Ref<TestGraphic> graphic) { return g_Renderers[graphic->cachedCanvasRenderer.ObjectStart()]; }
    // Runs one before-render pass and returns the calls it caused, in order. Clearing first keeps
    // calls from setup or earlier passes out of the answer.
    Strings Rebuild()
    {
        UIFixture::g_GraphicCalls.clear();
        OndrelEngine::Canvas::SendWillRenderCanvases();
        return UIFixture::g_GraphicCalls;
    }
    static bool Queued(mr::Ref<TestGraphic> graphic)
    {
        return CanvasRebuildQueue::get_Instance()->graphicQueue->Contains(CanvasRebuildQueue::ElementRef(graphic.get()));
    }
};

TEST_F(Graphics, TableKeepsOneEntryPerGraphicAndForgetsEmptyCanvases)
{
    GameObject& owner = RectNode("Owner");
    mr::Ref<TestGraphic> graphic = GraphicOn(owner, false);
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(nullptr);
    GraphicCanvasTable::RegisterGraphic(canvas, graphic);
    // Registering the same pair again must leave the count at 1.
    GraphicCanvasTable::RegisterGraphic(canvas, graphic);
    EXPECT_EQ(GraphicCanvasTable::GetGraphicsForCanvas(canvas)->get_Count(), 1);
    GraphicCanvasTable::UnregisterGraphic(canvas, graphic);
    // Removing the last graphic takes the canvas's entry out as well, and the lookup after it
    // returns the one shared empty list instead of a new one.
    EXPECT_EQ(GraphicCanvasTable::get_Instance()->graphicsByCanvas->get_Count(), 0);
    EXPECT_TRUE(mr::ReferenceEquals(GraphicCanvasTable::GetGraphicsForCanvas(canvas), GraphicCanvasTable::S().emptyGraphicList));
    GraphicCanvasTable::UnregisterGraphic(CanvasOn(nullptr), graphic); // nothing to do

    // A null canvas leaves no trace.
    GraphicCanvasTable::RegisterGraphic(nullptr, graphic);
    EXPECT_EQ(GraphicCanvasTable::get_Instance()->graphicsByCanvas->get_Count(), 0);

    // A canvas destroyed on its own still gives its set up, and two destroyed canvases never
    // share one entry.
    mr::Ref<OndrelEngine::Canvas> first = CanvasOn(nullptr);
    mr::Ref<OndrelEngine::Canvas> second = CanvasOn(nullptr);
    GraphicCanvasTable::RegisterGraphic(first, graphic);
    GraphicCanvasTable::RegisterGraphic(second, graphic);
    // Zeroing the native pointer imitates destruction. Both canvases then hold the same pointer
    // value, so the count of 2 below holds only if keys are told apart by managed object.
    first->cachedPtr.m_Value = 0;
    second->cachedPtr.m_Value = 0;
    EXPECT_EQ(GraphicCanvasTable::get_Instance()->graphicsByCanvas->get_Count(), 2);
    GraphicCanvasTable::UnregisterGraphic(first, graphic);
    EXPECT_EQ(GraphicCanvasTable::get_Instance()->graphicsByCanvas->get_Count(), 1);
    GraphicCanvasTable::UnregisterGraphic(second, graphic);
    EXPECT_EQ(GraphicCanvasTable::get_Instance()->graphicsByCanvas->get_Count(), 0);
}

TEST_F(Graphics, ChangesAreMarkedOnceAndAppliedGeometryFirstAtBeforeRender)
{
    GameObject& root = RectNode("Root");
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(&root);
    mr::Ref<TestGraphic> graphic = GraphicOn(RectNode("Quad", &root));
    EXPECT_TRUE(mr::ReferenceEquals(graphic->get_canvas(), canvas));
    EXPECT_EQ(GraphicCanvasTable::GetGraphicsForCanvas(canvas)->get_Count(), 1);
    EXPECT_EQ(Rebuild(), (Strings{"geometry", "material"})); // OnEnable marked everything

    // The base fill of a 100 x 50 rect with the pivot at the lower left corner.
    const RendererRecord& drawn = Renderer(graphic);
    EXPECT_EQ(drawn.meshSets, 1);
    // Three floats per vertex: (0, 0), (0, 50), (100, 50), (100, 0), each with z 0, so the quad
    // starts at the lower left corner and goes up first. The next channel checked holds two
    // texture coordinates per vertex in the same order, and the indices form two triangles that
    // share the edge from 0 to 2.
    EXPECT_EQ(drawn.mesh.channels[0], (std::vector<float>{0, 0, 0, 0, 50, 0, 100, 50, 0, 100, 0, 0}));
    EXPECT_EQ(drawn.mesh.channels[3], (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(drawn.mesh.indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(drawn.materialCount, 1);

    graphic->set_color(Color(1, 1, 1, 1)); // the same colour
    EXPECT_FALSE(Queued(graphic));
    // Two colour changes before one pass must give a single geometry call, and the later colour
    // wins.
    graphic->set_color(Color(1, 0, 0, 1));
    graphic->set_color(Color(0, 1, 0, 1));
    graphic->set_material(nullptr); // unchanged
    EXPECT_FALSE(graphic->materialDirty);
    // Needed for the material entry below, since setting the unchanged material did not mark it.
    graphic->MarkMaterialDirty();
    EXPECT_EQ(Rebuild(), (Strings{"geometry", "material"}));
    // Index 1 is the green component of the first vertex; colours are recorded in the range 0 to
    // 255.
    EXPECT_EQ(Renderer(graphic).mesh.channels[2][1], 255.0f); // green
    EXPECT_EQ(Rebuild(), Strings{});

    // Inactive: marking changes nothing.
    NativeOf(graphic)->SetEnabled(false);
    // Disabling clears the renderer once and takes the graphic out of the canvas's list.
    EXPECT_EQ(Renderer(graphic).clears, 1);
    EXPECT_EQ(GraphicCanvasTable::GetGraphicsForCanvas(canvas)->get_Count(), 0);
    graphic->set_color(Color(0, 0, 1, 1));
    EXPECT_FALSE(graphic->geometryDirty);
    EXPECT_FALSE(Queued(graphic));
}

TEST_F(Graphics, ACulledRendererKeepsTheFlagsUntilItsCullStateChanges)
{
    mr::Ref<TestGraphic> graphic = GraphicOn(RectNode("Quad"));
    Renderer(graphic).cull = true;
    // The pass skips a culled graphic and drops it from the queue, but keeps both flags so that
    // the work is not lost.
    EXPECT_EQ(Rebuild(), Strings{});
    EXPECT_TRUE(graphic->geometryDirty);
    EXPECT_TRUE(graphic->materialDirty);
    graphic->OnCullStateChanged();
    EXPECT_FALSE(Queued(graphic)); // still culled
    Renderer(graphic).cull = false;
    // Now that the renderer is visible, the flags that were kept put the graphic back in the
    // queue.
    graphic->OnCullStateChanged();
    EXPECT_TRUE(Queued(graphic));
    EXPECT_EQ(Rebuild(), (Strings{"geometry", "material"}));
    EXPECT_FALSE(graphic->geometryDirty);
}

TEST_F(Graphics, AGeometryFailureStillAppliesTheMaterialAndKeepsTheGeometryDirty)
{
    // A rect that is not a number draws nothing, without an error.
    mr::Ref<TestGraphic> empty = GraphicOn(RectNode("Empty", nullptr, std::numeric_limits<float>::quiet_NaN(), 50.0f));
    EXPECT_EQ(Rebuild(), (Strings{"geometry", "material"}));
    EXPECT_EQ(Renderer(empty).mesh.VertexCount(), 0u);

    // 70,000 vertices: the argument error is logged with the graphic's transform as context, the
    // material still follows, and the geometry stays dirty for the next attempt.
    mr::Ref<TestGraphic> graphic = GraphicOn(RectNode("Huge"));
    // Added to the base quad this goes beyond the 65000 vertex limit named in the error.
    graphic->extraVertices = 70000;
    harness.Log().Clear();
    EXPECT_EQ(Rebuild(), (Strings{"geometry", "material"}));
    EXPECT_EQ(Logged("more than 65000 vertices"), 1u);
    EXPECT_TRUE(graphic->geometryDirty);
    EXPECT_FALSE(graphic->materialDirty);
    // The error comes before SetMesh, so the renderer gets no mesh at all, not an incomplete one.
    EXPECT_EQ(Renderer(graphic).meshSets, 0);
    EXPECT_EQ(Renderer(graphic).materialCount, 1);
    graphic->extraVertices = 0;
    graphic->MarkGeometryDirty();
    // No material entry here: its flag was already cleared in the pass where the geometry failed.
    EXPECT_EQ(Rebuild(), (Strings{"geometry"}));
    EXPECT_EQ(Renderer(graphic).mesh.VertexCount(), 4u);
}

TEST_F(Graphics, FadesChangeOnlyTheRendererTint)
{
    // Fixes the unscaled frame time, so the fade of 0.5 s below is finished after exactly two
    // steps of 0.25 s.
    ScriptingTestHarness::FakeInternalCall delta{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return 0.25f; }};
    mr::Ref<TestGraphic> graphic = GraphicOn(RectNode("Quad"));
    Rebuild();
    Renderer(graphic).color = Color(0.2f, 0.4f, 0.6f, 1.0f);
    graphic->FadeAlpha(0.5f, 0.5f, true);
    harness.Step(0.25f);
    harness.Step(0.25f);
    const Color faded = Renderer(graphic).color;
    // Compared exactly: an alpha fade has to write the other three channels back unchanged, while
    // alpha itself is interpolated.
    EXPECT_EQ(faded.r, 0.2f);
    EXPECT_EQ(faded.g, 0.4f);
    EXPECT_EQ(faded.b, 0.6f);
    EXPECT_FLOAT_EQ(faded.a, 0.5f);
    EXPECT_EQ(graphic->get_color(), Color(1, 1, 1, 1));
    EXPECT_EQ(Rebuild(), Strings{}); // no rebuild for a tint

    graphic->FadeColor(Color(0, 0, 0, 0), 1.0f, true, false, false); // neither channel set
    EXPECT_EQ(Renderer(graphic).color, faded);
    graphic->FadeColor(Color(1, 0, 0, 1), 1.0f, true, true);
    ASSERT_TRUE(graphic->colorTweenRunner->runningTween.ObjectStart() != nullptr);
    graphic->FadeColor(Renderer(graphic).color, 1.0f, true, true); // equal: only stops the fade
    EXPECT_EQ(graphic->colorTweenRunner->runningTween.ObjectStart(), nullptr);
}

TEST_F(Graphics, HitTestAsksEveryFilterUpToAnOverridingCanvas)
{
    // Top > Middle > Quad; what sits on Top and Middle, and the answer.
    struct Row
    {
        const char* name;
        bool refusingGroupOnTop, refusingFilterOnTop;
        int middleGroup; // 0 none, 1 accepting, 2 accepting and ignoring parent groups
        bool overridingCanvasOnMiddle;
        bool expected;
    };
    // An ignoring group switches off only the groups above it, so a refusing filter on Top still
    // counts. An overriding canvas on Middle stops the walk before Top is reached, so neither
    // refusal there is asked.
    const Row rows[] = {
        {"nothing", false, false, 0, false, true},
        {"a refusing group above", true, false, 0, false, false},
        {"a nearer group that does not ignore parents", true, false, 1, false, false},
        {"a nearer group that ignores parent groups", true, false, 2, false, true},
        {"other filters are still asked", false, true, 2, false, false},
        {"an overriding canvas ends the walk", true, true, 0, true, true},
    };
    for (const Row& row : rows)
    {
        // Drops the previous row's canvases and groups, whose owners have been destroyed.
        g_Canvases.clear();
        GameObject& top = RectNode("Top");
        GameObject& middle = RectNode("Middle", &top);
        mr::Ref<TestGraphic> graphic = GraphicOn(RectNode("Quad", &middle));
        if (row.refusingGroupOnTop)
            GroupOn(top, false, false);
        if (row.refusingFilterOnTop)
            Add<UIFixture::FixedFilter>(top)->accepts = false;
        if (row.middleGroup != 0)
            GroupOn(middle, true, row.middleGroup == 2);
        if (row.overridingCanvasOnMiddle)
            CanvasOn(&middle, true);
        EXPECT_EQ(graphic->HitTest(Vector2(), nullptr), row.expected) << row.name;
        // A disabled graphic is not hit, even in the rows where its filters accept.
        NativeOf(graphic)->SetEnabled(false);
        EXPECT_FALSE(graphic->HitTest(Vector2(), nullptr)) << row.name;
        harness.DestroyAllObjects();
    }
}

TEST_F(Graphics, HierarchyChangesMoveTheRegistrationOnlyForAnActiveGraphic)
{
    GameObject& root = RectNode("Root");
    mr::Ref<OndrelEngine::Canvas> canvas = CanvasOn(&root);
    mr::Ref<TestGraphic> graphic = GraphicOn(RectNode("Quad", &root));
    NativeOf(graphic)->SetEnabled(false);
    // Disabling removed the registration, so it is put back by hand. If the hierarchy change
    // touched the table for a disabled graphic, the count of 1 below would show it.
    GraphicCanvasTable::RegisterGraphic(canvas, graphic);
    graphic->OnCanvasHierarchyChanged();
    EXPECT_EQ(graphic->cachedCanvas.ObjectStart(), nullptr);
    EXPECT_EQ(GraphicCanvasTable::GetGraphicsForCanvas(canvas)->get_Count(), 1);
}

TEST_F(Graphics, RenderMaterialChainsTheModifiersInComponentOrder)
{
    GameObject& owner = RectNode("Quad");
    mr::Ref<TestGraphic> graphic = GraphicOn(owner);
    for (const char* label : {"first", "second"})
        Add<UIFixture::MaterialProbe>(owner)->label = mr::String::FromUtf8(label);
    UIFixture::g_GraphicCalls.clear();
    // The returned material does not matter here; the test reads the order in which the probes
    // logged their labels.
    graphic->get_renderMaterial();
    EXPECT_EQ(UIFixture::g_GraphicCalls, (Strings{"modifier first", "modifier second"}));
}
TEST_F(Graphics, SteadyFramesAllocateNoManagedMemory)
{
    GameObject& root = RectNode("Root");
    CanvasOn(&root);
    std::vector<mr::Ref<TestGraphic>> graphics;
    for (int i = 0; i < 10; ++i)
        graphics.push_back(GraphicOn(RectNode(("Quad" + std::to_string(i)).c_str(), &root)));
    // One frame, with or without changes. The colour switches between white and grey because
    // setting an equal colour marks nothing, which would make a dirty frame an idle one.
    auto frame = [&](bool dirty) {
        if (dirty)
            for (mr::Ref<TestGraphic>& graphic : graphics)
                graphic->set_color(graphic->get_color().r == 1.0f ? Color(0.5f, 0.5f, 0.5f, 1.0f) : Color(1, 1, 1, 1));
        OndrelEngine::Canvas::SendWillRenderCanvases();
        UIFixture::g_GraphicCalls.clear();
    };
    frame(true); // warm-up: pools, lists and the work mesh reach their sizes
    frame(true);
    UIFixture::g_GraphicCalls.reserve(64);
    // GC_get_total_bytes counts all bytes allocated so far and does not fall when memory is
    // collected, so a collection during the loop cannot hide an allocation.
    const size_t before = GC_get_total_bytes();
    for (int i = 0; i < 5; ++i)
        frame(false);
    EXPECT_EQ(GC_get_total_bytes() - before, 0u) << "frames with nothing dirty";
    // A fresh baseline, so that the two kinds of frame are judged apart. The loop below rebuilds
    // 10 graphics in each of 5 frames, 50 geometry passes from pooled memory.
    const size_t dirtyBefore = GC_get_total_bytes();
    for (int i = 0; i < 5; ++i)
        frame(true);
    EXPECT_EQ(GC_get_total_bytes() - dirtyBefore, 0u) << "frames with 10 dirty graphics";
}
} // namespace
