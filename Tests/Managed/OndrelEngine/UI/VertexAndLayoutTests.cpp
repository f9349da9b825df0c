// The vertex helper (appending, record access, list conversions, the mesh limit), the layout
// queries over fixture sources, and the layout rebuild task's root search and passes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Graphics/VertexHelper.h"
#include "Managed/OndrelEngine/UI/Layout/LayoutRebuildTask.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Runtime/Transform/RectTransform.h"
#include "Tests/Managed/OndrelEngine/UI/CanvasFakes.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Support/Managed/UIFixture/LayoutFixture.h"

namespace VertexAndLayoutTests
{
using namespace UiTestSupport;
using OndrelEngine::Color32;
using OndrelEngine::Mesh;
using OndrelEngine::UIVertex;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using OndrelEngine::Vector4;
using UiCanvasFakes::g_Mesh;
using VertexList = System::Collections::Generic::List<UIVertex>;

// Gives a case its own empty helper as builder, with mesh writes going to fakes whose results land
// in g_Mesh. A case may leave builder filled, disposed or replaced by a new one; the tear-down
// copes with these.
class VertexHelperCases : public UiTest
{
protected:
    // Declared before builder, so the fakes are constructed first and destroyed after it.
    UiCanvasFakes::CanvasAndMeshFakes fakes;
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>();

    void TearDown() override
    {
        // Dispose sets the list references to null, so positions tells whether the lists are still
        // held. They go back before the base class takes down what it set up.
        if (builder->positions.ObjectStart() != nullptr)
            builder->Dispose();
        UiTest::TearDown();
    }
    // Makes a vertex whose channels differ from the defaults that AddVertex fills in, with the uv
    // sets told apart by their second number. Record(5, 7) has position (5, 10, 0), uv0 (7, 0) and
    // uv3 (7, 3), so a dropped or swapped channel shows.
    static UIVertex Record(float x, float uvSet)
    {
        UIVertex v{};
        v.position = Vector3(x, 2.0f * x, 0.0f);
        v.color = Color32(10, 20, 30, 40);
        v.uv0 = Vector2(uvSet, 0.0f);
        v.uv1 = Vector2(uvSet, 1.0f);
        v.uv2 = Vector2(uvSet, 2.0f);
        v.uv3 = Vector2(uvSet, 3.0f);
        v.normal = Vector3(0.0f, 1.0f, 0.0f);
        v.tangent = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
        return v;
    }
    // Copies the managed list into a vector, so that a case can compare the whole index order with
    // a literal in one step.
    std::vector<int32_t> Indices()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < builder->get_IndexCount(); ++i)
            out.push_back(builder->indices->get_Item(i));
        return out;
    }
    // A vertex is spread over eight parallel lists and read with one index across them, so the
    // lists must keep the same length. The index list has its own length and is left out.
    void ExpectChannelCounts(int32_t n)
    {
        for (int32_t count : {builder->positions->get_Count(), builder->colors->get_Count(), builder->uv0s->get_Count(),
                 builder->uv1s->get_Count(), builder->uv2s->get_Count(), builder->uv3s->get_Count(), builder->normals->get_Count(),
                 builder->tangents->get_Count()})
            EXPECT_EQ(count, n);
    }
};

TEST_F(VertexHelperCases, AppendingFillsDefaultsAndTheOneRecordFormDropsUv2AndUv3)
{
    builder->AddVertex(Vector3(1, 2, 3), Color32(1, 2, 3, 4), Vector2(0.5f, 0.5f));
    ExpectChannelCounts(1);
    EXPECT_EQ(builder->get_IndexCount(), 0);
    // The short form sets only position, colour and uv0. What comes back for the other channels is
    // the helper's own fill: zero uvs, a normal towards -z and the tangent (1, 0, 0, -1).
    UIVertex read{};
    builder->ReadVertex(read, 0);
    EXPECT_EQ(read.uv1, Vector2());
    EXPECT_EQ(read.uv2, Vector2());
    EXPECT_EQ(read.uv3, Vector2());
    EXPECT_EQ(read.normal, Vector3(0, 0, -1));
    EXPECT_EQ(read.tangent, Vector4(1, 0, 0, -1));

    const UIVertex record = Record(5.0f, 7.0f);
    builder->AddVertex(record);
    builder->ReadVertex(read, 1);
    EXPECT_EQ(read.uv1, record.uv1);
    EXPECT_EQ(read.uv2, Vector2());
    EXPECT_EQ(read.uv3, Vector2());
    // WriteVertex replaces vertex 1 in place with the full record: uv2 goes from (0, 0) to (7, 2)
    // and uv3 to (7, 3). So the loss above happens on adding, not on reading back.
    builder->WriteVertex(record, 1);
    builder->ReadVertex(read, 1);
    EXPECT_EQ(read.uv2, record.uv2);
    EXPECT_EQ(read.uv3, record.uv3);

    // Out of range: the list's index error, as a managed exception.
    EXPECT_THROW(builder->ReadVertex(read, 2), mr::MirrakExceptionWrapper);
    // A quad takes four records; an array of three must end in a managed exception.
    mr::Array<UIVertex> three = mr::Array<UIVertex>::New(3);
    EXPECT_THROW(builder->AddQuad(three), mr::MirrakExceptionWrapper);
}

TEST_F(VertexHelperCases, QuadsTriangleListsAndExport)
{
    // The corners lie at (0, 0), (1, 2), (2, 4) and (3, 6), so a record that ends up in the wrong
    // place can be recognised by its position.
    mr::Array<UIVertex> quad = mr::Array<UIVertex>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        quad[i] = Record(float(i), 0.0f);
    builder->AddQuad(quad);
    builder->AddQuad(quad);
    ExpectChannelCounts(8);
    // A quad becomes the triangles (0, 1, 2) and (2, 3, 0), shifted by the number of vertices
    // present before it. The second quad starts at vertex 4 and so gives 4, 5, 6 and 6, 7, 4.
    EXPECT_EQ(Indices(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    mr::Ref<VertexList> exported = mr::New<VertexList>();
    builder->ExportTriangleList(exported);
    // The export writes one record per index, not per vertex: two quads have 8 vertices but 12
    // indices. Index 5 is 0, so record 5 repeats the first corner.
    ASSERT_EQ(exported->get_Count(), 12);
    EXPECT_EQ(exported->get_Item(5).position, quad[0].position);
    // A null target is accepted and does nothing that a caller would notice; the case would fail
    // here on an exception.
    builder->ExportTriangleList(nullptr);

    // Ten vertices, then a triangle list of six records replaces everything.
    builder->Clear();
    for (int32_t i = 0; i < 10; ++i)
        builder->AddVertex(Record(float(i), 1.0f));
    mr::Ref<VertexList> six = mr::New<VertexList>();
    // The new records start at x = 100 while the old ten lie between 0 and 9, so an old vertex
    // left in place would show in the position check below.
    for (int32_t i = 0; i < 6; ++i)
        six->Add(Record(float(100 + i), 9.0f));
    builder->AddTriangleList(six);
    // The lists must shrink from ten entries to six as well as be overwritten, and the indices are
    // made anew, one per record.
    ExpectChannelCounts(6);
    EXPECT_EQ(Indices(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    UIVertex read{};
    builder->ReadVertex(read, 3);
    EXPECT_EQ(read.position, six->get_Item(3).position);
    // Unlike AddVertex with a record, the triangle list keeps the later uv sets: uv3 of record 3
    // is (9, 3).
    EXPECT_EQ(read.uv3, six->get_Item(3).uv3);
    builder->AddTriangleList(nullptr); // ignored
    ExpectChannelCounts(6);

    // An indexed stream: the records' channels and the indices appended as given.
    builder->Clear();
    mr::Ref<System::Collections::Generic::List<int32_t>> streamIndices = mr::New<System::Collections::Generic::List<int32_t>>();
    // The descending order tells given indices from generated ones, which would run 0, 1, 2.
    for (int32_t i : {2, 1, 0})
        streamIndices->Add(i);
    builder->AddIndexedStream(six, streamIndices);
    // Without vertices the indices are still appended, and with no shift for the six vertices
    // already there. That is where the second 2, 1, 0 below comes from.
    builder->AddIndexedStream(nullptr, streamIndices);
    ExpectChannelCounts(6);
    EXPECT_EQ(Indices(), (std::vector<int32_t>{2, 1, 0, 2, 1, 0}));
}

// The generators' bulk forms write what the one-vertex-at-a-time forms write, also when a list
// has to grow mid-way and after vertices that were added the other way.
TEST_F(VertexHelperCases, BulkQuadsMatchTheOneAtATimeForms)
{
    // Built only with the single-vertex and single-triangle calls, this helper supplies the
    // expected contents for the bulk calls made on builder.
    mr::Ref<VertexHelper> reference = mr::New<VertexHelper>();
    const Color32 color(200, 100, 50, 25);
    // One vertex ahead of the quads makes the first quad start at index 1, so a bulk form that
    // counted from 0 would differ at once.
    builder->AddVertex(Record(9.0f, 4.0f));
    reference->AddVertex(Record(9.0f, 4.0f));
    builder->Reserve(3, 0); // less than what follows: the lists still grow as needed
    Vector3 corners[12];
    Vector2 uvs[12];
    // The 40 rounds add 40 quads, and rounds 9, 19, 29 and 39 add three more apiece. That makes 1
    // + 52 * 4 = 209 vertices and 52 * 6 = 312 indices.
    for (int32_t q = 0; q < 40; ++q)
    {
        const Vector2 lo(float(q), float(-q)), hi(float(q) + 0.5f, float(q) * 2.0f);
        const Vector2 uvLo(0.1f * float(q), 0.2f), uvHi(0.3f, 0.01f * float(q));
        builder->AppendQuad(lo, hi, color, uvLo, uvHi);
        const int32_t start = reference->get_VertexCount();
        // Fixes the corner order AppendQuad must follow: low x and low y, then high y, then high
        // x, then back to low y, with z at 0. For q = 2 this is (2, -2), (2, 4), (2.5, 4), (2.5,
        // -2).
        reference->AddVertex(Vector3(lo.x, lo.y, 0), color, Vector2(uvLo.x, uvLo.y));
        reference->AddVertex(Vector3(lo.x, hi.y, 0), color, Vector2(uvLo.x, uvHi.y));
        reference->AddVertex(Vector3(hi.x, hi.y, 0), color, Vector2(uvHi.x, uvHi.y));
        reference->AddVertex(Vector3(hi.x, lo.y, 0), color, Vector2(uvHi.x, uvLo.y));
        reference->AddTriangle(start, start + 1, start + 2);
        reference->AddTriangle(start + 2, start + 3, start);
        if (q % 10 == 9)
        {
            // Three quads of free corners at once.
            for (int32_t i = 0; i < 12; ++i)
            {
                // These corners form no rectangle and carry a z value, so AppendQuads has to copy
                // them one by one and cannot rebuild them from two extremes. For q = 9 and i = 4
                // the corner is (4, 9, 36) with uv (1, 4.5).
                corners[i] = Vector3(float(i), float(q), float(i * q));
                uvs[i] = Vector2(float(i) * 0.25f, float(q) * 0.5f);
            }
            builder->AppendQuads(corners, uvs, 3, color);
            for (int32_t k = 0; k < 3; ++k)
            {
                // Read again for each of the three quads, since the four vertices added for the
                // one before have moved the start on.
                const int32_t at = reference->get_VertexCount();
                for (int32_t i = 0; i < 4; ++i)
                    reference->AddVertex(corners[k * 4 + i], color, uvs[k * 4 + i]);
                reference->AddTriangle(at, at + 1, at + 2);
                reference->AddTriangle(at + 2, at + 3, at);
            }
        }
    }
    // The counts are asserted first because the loops below read both helpers up to the
    // reference's count.
    ASSERT_EQ(builder->get_VertexCount(), reference->get_VertexCount());
    ExpectChannelCounts(reference->get_VertexCount());
    for (int32_t i = 0; i < reference->get_VertexCount(); ++i)
    {
        UIVertex got{}, want{};
        builder->ReadVertex(got, i);
        reference->ReadVertex(want, i);
        // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
        // different. Stopping at the first mismatch keeps one shifted vertex from reporting every
        // later one too.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof(UIVertex)), 0) << "vertex " << i;
    }
    ASSERT_EQ(builder->get_IndexCount(), reference->get_IndexCount());
    for (int32_t i = 0; i < reference->get_IndexCount(); ++i)
        ASSERT_EQ(builder->indices->get_Item(i), reference->indices->get_Item(i)) << "index " << i;
    // The fixture disposes only builder, so this second helper gives back its lists here.
    reference->Dispose();
}

TEST_F(VertexHelperCases, TheMeshTakesTheChannelsBelowTheVertexLimitOnly)
{
    mr::Ref<Mesh> mesh = mr::New<Mesh>();
    builder->AddVertex(Vector3(1, 2, 0), Color32(255, 0, 0, 255), Vector2(0, 1));
    builder->AddTriangle(0, 0, 0);
    builder->WriteToMesh(mesh);
    // The fake stores a channel as one flat run of floats. Slot 0 holds positions, 2 colours, 3
    // the first uv set and 7 tangents, here the default tangent. Colours arrive as 0 to 255, not
    // scaled to 1.
    EXPECT_EQ(g_Mesh.channels[0], (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(g_Mesh.channels[2], (std::vector<float>{255, 0, 0, 255}));
    EXPECT_EQ(g_Mesh.channels[3], (std::vector<float>{0, 1}));
    EXPECT_EQ(g_Mesh.channels[7], (std::vector<float>{1, 0, 0, -1}));
    EXPECT_EQ(g_Mesh.indices, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(g_Mesh.boundsUpdates, 1);

    builder->Clear();
    // 64999 vertices is the largest count the helper writes; the single vertex added afterwards
    // makes 65000, which is refused.
    for (int32_t i = 0; i < 64999; ++i)
        builder->AddVertex(Vector3(float(i), 0, 0), Color32(), Vector2());
    builder->WriteToMesh(mesh);
    EXPECT_EQ(g_Mesh.VertexCount(), 64999u);
    builder->AddVertex(Vector3(), Color32(), Vector2());
    // The refusal comes after the mesh has been cleared. A caller that catches the exception is
    // left with an empty mesh, not with the 64999 vertices written before.
    const int32_t clears = g_Mesh.clears;
    EXPECT_THROW(builder->WriteToMesh(mesh), mr::MirrakExceptionWrapper);
    EXPECT_EQ(g_Mesh.clears, clears + 1);
    EXPECT_EQ(g_Mesh.VertexCount(), 0u);
}

TEST_F(VertexHelperCases, DisposeReturnsTheNineLists)
{
    // The pools are static and may already hold lists from other cases, so only the change in the
    // count means anything.
    const int32_t freeBefore = ListPool<Vector2>::S().pool->get_InactiveCount();
    // Held separately because Dispose drops the builder's own reference, and the list's identity
    // is needed below.
    mr::Ref<System::Collections::Generic::List<int32_t>> indices = builder->indices;
    builder->Dispose();
    EXPECT_EQ(builder->positions.ObjectStart(), nullptr);
    EXPECT_EQ(builder->indices.ObjectStart(), nullptr);
    // Only the four uv lists hold Vector2, so this pool grows by four; lists of other element
    // types go to pools of their own.
    EXPECT_EQ(ListPool<Vector2>::S().pool->get_InactiveCount(), freeBefore + 4);
    EXPECT_TRUE(mr::ReferenceEquals(ListPool<int32_t>::Get(), indices));
    builder = mr::New<VertexHelper>();
}

// ---- layout ----

using UiLayoutRect = OndrelEngine::RectTransform;

// Runs the layout queries and rebuild tasks on game objects with rect transforms. The call log,
// the rebuild queue and the task pool are shared between cases: the log is cleared at the start,
// the queue at the end, and pool counts are compared with a value taken earlier in the same case.
class Layout : public UiTest
{
protected:
    Layout()
    {
        UIFixture::g_LayoutCalls.clear();
        // Subscribed once by the task's static set-up; the shared tear-down takes it off again.
        mr::Ref<UiLayoutRect::ReapplyDrivenProperties> handler = LayoutRebuildTask::S().reapplyHandler;
        // Taken off before it is put on, so the handler ends up subscribed once, whether the
        // static set-up has just added it or an earlier tear-down has removed it. Adding alone
        // could leave it subscribed twice.
        UiLayoutRect::remove_reapplyDrivenProperties(handler);
        UiLayoutRect::add_reapplyDrivenProperties(handler);
    }
    void TearDown() override
    {
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        // Waiting tasks are told they are done before the queue lets go of them, so a case that
        // stops early leaves no unfinished task in the shared queue for the next one.
        for (int32_t i = 0; i < queue->layoutQueue->get_Count(); ++i)
            queue->layoutQueue->get_Item(i)->OnLayoutRebuildDone();
        queue->layoutQueue->Clear();
        UiTest::TearDown();
    }
    // A game object whose transform is a rect transform, under parent when given.
    GameObject& RectNode(const char* name, GameObject* parent = nullptr)
    {
        // Builds the object step by step: both parts are produced and reset, the rect transform is
        // attached before activation, and the parent is set last. Without a parent the object
        // stays a root.
        GameObject* made = static_cast<GameObject*>(Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        made->SetName(name);
        Object* rect = Object::Produce(&ClassType::RectTransform, &ClassType::RectTransform, 0, kMemBaseObject, kCreateObjectDefault);
        rect->Reset();
        made->AddComponentInternal(static_cast<Component*>(rect));
        made->Activate();
        if (parent != nullptr)
            made->QueryTransform()->SetParent(parent->QueryTransform());
        return *made;
    }
    // Relies on the object coming from RectNode, which gives it a rect transform as its transform.
    static mr::Ref<UiLayoutRect> R(GameObject& owner) { return mr::As<UiLayoutRect>(W(owner)->get_transform()); }
    int32_t Queued() { return CanvasRebuildQueue::get_Instance()->layoutQueue->get_Count(); }
    std::string QueuedRoot()
    {
        // Reads the first entry without a check, so callers first assert that exactly one task is
        // queued.
        mr::Ref<OndrelEngine::Transform> root = CanvasRebuildQueue::get_Instance()->layoutQueue->get_Item(0)->GetTransform();
        return root->get_gameObject()->get_name().ToUtf8();
    }
};

using OndrelEngine::UI::LayoutQuery;

// The remembered kind test answers as the managed one, for each class and again on repeat.
TEST_F(Layout, TheRememberedKindTestAnswersAsTheManagedOne)
{
    GameObject& owner = RectNode("kinds");
    // Mixes fixture components, a rect transform, a game object and a layout element that was
    // never attached to any object, so the kinds tested below get different answers.
    std::vector<mr::Ref<mr::Object>> objects = {mr::Ref<mr::Object>(Add<UIFixture::SizeSource>(owner)),
        mr::Ref<mr::Object>(Add<UIFixture::RecordingGroup>(owner)), mr::Ref<mr::Object>(Add<UIFixture::RecordingFitter>(owner)),
        mr::Ref<mr::Object>(R(owner)), mr::Ref<mr::Object>(W(owner)), mr::Ref<mr::Object>(mr::New<LayoutElementComponent>())};
    // The second round asks for answers that the first has already had worked out. Both must agree
    // with the managed type test, which serves as the reference.
    for (int32_t round = 0; round < 2; ++round)
        for (mr::Ref<mr::Object> o : objects)
        {
            mr::Object* p = o.ObjectStart();
            EXPECT_EQ(IsOfLayoutKind<LayoutElementSource>(p), mr::Is<LayoutElementSource>(o)) << round;
            EXPECT_EQ(IsOfLayoutKind<LayoutController>(p), mr::Is<LayoutController>(o)) << round;
            EXPECT_EQ(IsOfLayoutKind<LayoutGroupMarker>(p), mr::Is<LayoutGroupMarker>(o)) << round;
            EXPECT_EQ(IsOfLayoutKind<SelfLayoutController>(p), mr::Is<SelfLayoutController>(o)) << round;
            EXPECT_EQ(IsOfLayoutKind<OndrelEngine::Behaviour>(p), mr::Is<OndrelEngine::Behaviour>(o)) << round;
        }
}

TEST_F(Layout, QueryTable)
{
    // The group columns fill a SizeSource and the element columns a LayoutElementComponent; a size
    // of -1 means the source gives no value. The expected number is the preferred width.
    struct Row
    {
        const char* name;
        bool group, element, elementEnabled;
        float groupMin, groupPreferred;
        int32_t elementPriority;
        float elementMin, elementPreferred;
        float expected;
    };
    // The higher priority decides, equal priorities take the largest value, and the result is
    // never below the minimum. In the row with minimum 120, the element's 50 outranks the group's
    // 200, but its own minimum of -1 is passed over, so the group's 120 holds and wins over 50.
    const Row rows[] = {
        {"no source", false, false, true, 0, 0, 1, -1, -1, 0},
        {"element outranks group", true, true, true, 0, 200, 1, -1, 50, 50},
        {"equal priority: largest", true, true, true, 0, 200, 0, -1, 50, 200},
        {"group minimum bounds preferred", true, true, true, 120, 200, 1, -1, 50, 120},
        {"element minimum over its preferred", false, true, true, 0, 0, 1, 80, 30, 80},
        {"defaults change nothing", true, true, true, 0, 200, 1, -1, -1, 200},
        {"disabled element ignored", true, true, false, 0, 200, 1, -1, 50, 200},
    };
    for (const Row& row : rows)
    {
        GameObject& owner = RectNode(row.name);
        if (row.group)
        {
            mr::Ref<UIFixture::SizeSource> group = Add<UIFixture::SizeSource>(owner);
            group->minWidth = row.groupMin;
            group->preferredWidth = row.groupPreferred;
        }
        if (row.element)
        {
            mr::Ref<LayoutElementComponent> element = Add<LayoutElementComponent>(owner, row.elementEnabled);
            element->set_priority(row.elementPriority);
            element->set_minimumWidth(row.elementMin);
            element->set_preferredWidth(row.elementPreferred);
        }
        EXPECT_EQ(LayoutQuery::GetPreferredWidth(R(owner)), row.expected) << row.name;
        // The rows set widths only, so the other axis must stay at 0; a query that mixed up the
        // axes would return the width here.
        EXPECT_EQ(LayoutQuery::GetPreferredSize(R(owner), 1), 0.0f) << row.name;
    }
    // Starts out non-null, so the last check proves that the query writes null to it. With no rect
    // the result is 0 and not the default of 7 passed in.
    mr::Ref<LayoutElementSource> source = mr::New<UIFixture::SizeSource>().get();
    EXPECT_EQ(LayoutQuery::GetLayoutValue(nullptr, LayoutQuery::S().minimumWidth, 7.0f, source), 0.0f);
    EXPECT_EQ(source.ObjectStart(), nullptr);
}

// The groups read a child's three sizes from one gathering of its sources; each must be the answer
// of its own query, also where the three selections are decided by different sources.
TEST_F(Layout, SizesFromOneGatheringAnswerAsTheThreeQueries)
{
    struct Source
    {
        int32_t priority;
        float min, preferred, stretch;
        bool enabled;
    };
    // A test such as value < 0 is false for not-a-number and would let it through. It is also
    // unequal to itself, so the comparisons below fail if either way of asking returns it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the third row the priority 1 source gives only a preferred size of 30, so minimum 20 and
    // stretch 2 come from the source below it. A gathering that chose one source for the three
    // sizes would fail there.
    const struct Row
    {
        const char* name;
        std::vector<Source> sources;
    } rows[] = {
        {"no source", {}},
        {"one source", {{0, 10, 50, 1, true}}},
        {"higher priority gives only the preferred size", {{1, -1, 30, -1, true}, {0, 20, 80, 2, true}}},
        {"equal priorities: the largest of each", {{0, 5, 40, 0, true}, {0, 15, 20, 3, true}}},
        {"a disabled source is ignored", {{3, 90, 90, 9, false}, {0, 7, 11, 1, true}}},
        {"not a number is no value", {{2, nan, 60, nan, true}, {0, 8, 9, 1, true}}},
        {"the lowest priority wins only above the default", {{std::numeric_limits<int32_t>::min(), 3, 4, 5, true}}},
        {"the minimum bounds the preferred size", {{1, 70, -1, -1, true}, {0, -1, 40, -1, true}}},
    };
    for (const Row& row : rows)
    {
        GameObject& owner = RectNode(row.name);
        for (const Source& s : row.sources)
        {
            mr::Ref<UIFixture::SizeSource> source = Add<UIFixture::SizeSource>(owner, s.enabled);
            source->priority = s.priority;
            source->minWidth = s.min;
            source->preferredWidth = s.preferred;
            source->stretchWidth = s.stretch;
            // The second axis gets doubled values, so mixed-up axes give different numbers: 10, 50
            // and 1 become 20, 100 and 2. A -1 becomes -2 and still means no value.
            source->minHeight = s.min * 2;
            source->preferredHeight = s.preferred * 2;
            source->stretchHeight = s.stretch * 2;
        }
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // Starting at -1 keeps an output that was never written from passing as a size of 0.
            float minimum = -1, preferred = -1, stretch = -1;
            LayoutQuery::GetSizes(R(owner), axis, minimum, preferred, stretch);
            EXPECT_EQ(minimum, LayoutQuery::GetMinimumSize(R(owner), axis)) << row.name << " axis " << axis;
            EXPECT_EQ(preferred, LayoutQuery::GetPreferredSize(R(owner), axis)) << row.name << " axis " << axis;
            EXPECT_EQ(stretch, LayoutQuery::GetStretchSize(R(owner), axis)) << row.name << " axis " << axis;
        }
    }
    float minimum = -1, preferred = -1, stretch = -1;
    LayoutQuery::GetSizes(nullptr, 0, minimum, preferred, stretch);
    // Had the three outputs been left alone, the sum would be -3.
    EXPECT_EQ(minimum + preferred + stretch, 0.0f);
}

TEST_F(Layout, RootSearchQueuesOneTaskForTheOutermostGroup)
{
    GameObject& outer = RectNode("outer");
    GameObject& middle = RectNode("middle", &outer);
    GameObject& inner = RectNode("inner", &middle);
    for (GameObject* g : {&outer, &middle, &inner})
        Add<UIFixture::RecordingGroup>(*g);
    CanvasRebuildQueue::get_Instance()->layoutQueue->Clear(); // what enabling left
    // The search climbs from inner through parents that have an enabled group and stops at the
    // last one, outer.
    LayoutRebuildTask::MarkForRebuild(R(inner));
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "outer");
    const int32_t lentTasks = LayoutRebuildTask::S().taskPool->get_ActiveCount();
    // Starting from middle leads to the same root, so the new task equals the waiting one and the
    // queue does not take it.
    LayoutRebuildTask::MarkForRebuild(R(middle));
    EXPECT_EQ(Queued(), 1);
    EXPECT_EQ(LayoutRebuildTask::S().taskPool->get_ActiveCount(), lentTasks); // the second went back

    // A disabled group breaks the chain: the root is the child just below it.
    CanvasRebuildQueue::get_Instance()->layoutQueue->get_Item(0)->OnLayoutRebuildDone();
    CanvasRebuildQueue::get_Instance()->layoutQueue->Clear();
    mr::Ref<UIFixture::RecordingGroup> middleGroup = W(middle)->GetComponent<UIFixture::RecordingGroup>();
    NativeOf(middleGroup)->SetEnabled(false);
    // Emptied again after the group is disabled, so the count below belongs to the call on inner
    // alone.
    CanvasRebuildQueue::get_Instance()->layoutQueue->Clear();
    LayoutRebuildTask::MarkForRebuild(R(inner));
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(), "inner");

    // A plain object with a layout element and no group above queues nothing.
    CanvasRebuildQueue::get_Instance()->layoutQueue->get_Item(0)->OnLayoutRebuildDone();
    CanvasRebuildQueue::get_Instance()->layoutQueue->Clear();
    GameObject& plain = RectNode("plain");
    // Neither adding the element nor changing its width may leave a task, as there is no group
    // whose layout could change.
    mr::Ref<LayoutElementComponent> element = Add<LayoutElementComponent>(plain);
    element->set_preferredWidth(10.0f);
    EXPECT_EQ(Queued(), 0);
}

TEST_F(Layout, PassesGoChildrenFirstForSizesAndParentsFirstForPlacement)
{
    GameObject& root = RectNode("root");
    GameObject& child = RectNode("child", &root);
    GameObject& skipped = RectNode("skipped", &root);
    RectNode("below", &skipped); // under an object with no source and no group: never visited
    // Root has a fitter and a group, child and grandchild have a group apiece, and skipped has
    // neither.
    Add<UIFixture::RecordingFitter>(root);
    Add<UIFixture::RecordingGroup>(root);
    Add<UIFixture::RecordingGroup>(child);
    Add<UIFixture::RecordingGroup>(RectNode("grandchild", &child));
    CanvasRebuildQueue::get_Instance()->layoutQueue->Clear();
    UIFixture::g_LayoutCalls.clear();

    // A source that throws mid-pass: the error reaches the caller, and every borrowed list is back.
    const int32_t lentLists = ListPool<mr::Ref<OndrelEngine::Component>>::S().pool->get_ActiveCount();
    const int32_t lentTasks = LayoutRebuildTask::S().taskPool->get_ActiveCount();
    UIFixture::g_GroupSizesThrow = true;
    EXPECT_THROW(LayoutRebuildTask::RebuildNow(R(root)), mr::MirrakExceptionWrapper);
    // The flag is global and would make later size passes throw as well. EXPECT_THROW does not
    // leave the case on failure, so this line is reached either way.
    UIFixture::g_GroupSizesThrow = false;
    EXPECT_EQ(ListPool<mr::Ref<OndrelEngine::Component>>::S().pool->get_ActiveCount(), lentLists);
    EXPECT_EQ(LayoutRebuildTask::S().taskPool->get_ActiveCount(), lentTasks);
    // The failed rebuild may have logged calls before it threw; they must not mix with the full
    // run below.
    UIFixture::g_LayoutCalls.clear();

    LayoutRebuildTask::RebuildNow(R(root));
    // The x axis is finished before y begins, so heights can depend on widths already placed. Per
    // axis there are three size calls from the grandchild up and four placing calls from the root
    // down, 14 in total. The fitter takes part only in placing, ahead of the group on the same
    // object.
    const std::vector<std::string> expected = {"grandchild.group.sizeX", "child.group.sizeX", "root.group.sizeX", "root.fitter.placeX",
        "root.group.placeX", "child.group.placeX", "grandchild.group.placeX", "grandchild.group.sizeY", "child.group.sizeY",
        "root.group.sizeY", "root.fitter.placeY", "root.group.placeY", "child.group.placeY", "grandchild.group.placeY"};
    EXPECT_EQ(UIFixture::g_LayoutCalls, expected);
}

TEST_F(Layout, QueuedTasksRunInTheLayoutPhaseAndADestroyedRootIsDropped)
{
    GameObject& root = RectNode("root");
    Add<UIFixture::RecordingGroup>(root);
    CanvasRebuildQueue::get_Instance()->layoutQueue->Clear();
    // The engine's re-apply event reaches the task.
    UiLayoutRect::SendReapplyDrivenProperties(R(root));
    ASSERT_EQ(Queued(), 1);
    UIFixture::g_LayoutCalls.clear();
    OndrelEngine::Canvas::SendWillRenderCanvases();
    // One group on one object gives four calls: size and placement for x, then the same for y.
    EXPECT_EQ(UIFixture::g_LayoutCalls.size(), 4u);
    EXPECT_EQ(Queued(), 0);

    const int32_t lentTasks = LayoutRebuildTask::S().taskPool->get_ActiveCount();
    LayoutRebuildTask::MarkForRebuild(R(root));
    // The root goes away while its task is still waiting, so the layout phase meets a task with
    // nothing left to lay out.
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(W(root)));
    UIFixture::g_LayoutCalls.clear();
    OndrelEngine::Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(UIFixture::g_LayoutCalls.empty());
    EXPECT_EQ(LayoutRebuildTask::S().taskPool->get_ActiveCount(), lentTasks); // back in the pool
}

TEST_F(Layout, TasksForTwoRootsWithOneHashAreBothQueued)
{
    GameObject& a = RectNode("a");
    GameObject& b = RectNode("b");
    // Created directly and not lent by the pool, so equality can be tested without the queue.
    mr::Ref<LayoutRebuildTask> first = mr::New<LayoutRebuildTask>();
    mr::Ref<LayoutRebuildTask> second = mr::New<LayoutRebuildTask>();
    first->Initialize(R(a));
    second->Initialize(R(b));
    second->rootHash = first->rootHash; // two live roots that share an identity hash
    // Equality has to look at the root itself and not only at its hash. Otherwise the task for b
    // would count as a duplicate of the one for a, and b would not be rebuilt.
    EXPECT_FALSE(first->Equals(mr::Ref<mr::Object>(second)));
    mr::Ref<LayoutRebuildTask> again = mr::New<LayoutRebuildTask>();
    again->Initialize(R(a));
    EXPECT_TRUE(first->Equals(mr::Ref<mr::Object>(again)));
    // Equal tasks must share a hash code, or hashed lookups would miss the one already there.
    EXPECT_EQ(first->GetHashCode(), again->GetHashCode());
}
} // namespace VertexAndLayoutTests
