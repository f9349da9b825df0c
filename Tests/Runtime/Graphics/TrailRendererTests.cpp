// Trail renderer component: construction and defaults, repair, stored form with the older width
// and colour fields, point recording, expiry, ring order, bounds and self-destruction.
#include "Runtime/Graphics/TrailRenderer.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/TrailRendererTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace TrailTest;

namespace
{
// Follows a trail's points from recording to expiry, and the stored and animated access to its
// line parameters. AddPoint puts a position into a ring of slots with the time of the test's
// clock, ExpirePoints drops points older than the trail's time, and the bounds are rebuilt from
// those left. The clock moves only when a test sets it, so ages are exact. Point ring and line
// parameters are reference counted and copied before a write if someone else holds them, which
// several tests show by keeping a reference. Older data is made by OldTrail and read into a newly
// made trail.
struct TrailTypeName
{
    static constexpr const char* kTypeName = "TrailRenderer";
};
using Via = ObjectTransferVia<TrailTypeName>;

// A trail as stored before widths and colours moved into the line parameters.
struct OldTrail
{
    // Time and distance differ from what a new or reset trail has, so finding 3 and 0.25 after a
    // read proves that they came from the data.
    float time = 3.0f, startWidth = 0.5f, endWidth = 2.0f, minVertexDistance = 0.25f;
    // Alpha varies apart from colour, so colour keys and alpha keys are both put to the test.
    ColorRGBA32 colors[5] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 128}, {255, 255, 255, 0}};
    // The first two flags leave fields out of the stored data altogether, which is how the
    // conversion is tested for data without them.
    bool withColors = true, withWidths = true, autodestruct = true;
    static const char* GetTypeString() { return "TrailRenderer"; }
    struct Colors
    {
        // Borrowed from the OldTrail being stored; the wrapper lives just for one Transfer call
        // and owns nothing.
        ColorRGBA32* c;
        static const char* GetTypeString() { return "DeprecatedColors"; }
        template <class T>
        void Transfer(T& t)
        {
            // The old form has five separate fields whose names contain the index, not an array,
            // so the brackets are part of each name.
            const char* names[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
            for (int i = 0; i < 5; ++i)
                t.Transfer(c[i], names[i]);
        }
    };
    template <class T>
    void Transfer(T& t)
    {
        // The current trail is stored as version 2; version 1 marks the data as having separate
        // width and colour fields.
        t.SetVersion(1);
        t.Transfer(time, "m_Time");
        if (withWidths)
        {
            t.Transfer(startWidth, "m_StartWidth");
            t.Transfer(endWidth, "m_EndWidth");
        }
        if (withColors)
        {
            Colors c{colors};
            t.Transfer(c, "m_Colors");
        }
        t.Transfer(minVertexDistance, "m_MinVertexDistance");
        t.Transfer(autodestruct, "m_Autodestruct");
    }
};

class TrailRendererTest : public TrailFixture
{
};

TEST_F(TrailRendererTest, ConstructionResetAndRepair)
{
    EXPECT_EQ(ClassType::TrailRenderer.persistentTypeID, 96);
    // Made without Reset, so the first checks see what construction alone leaves, such as a time
    // of 0, and the later ones what Reset adds.
    TrailRenderer* trail = Make<TrailRenderer>(ClassType::TrailRenderer);
    EXPECT_EQ(trail->GetRendererType(), kRendererTrail);
    EXPECT_EQ(trail->GetLightProbeUsage(), 0u);
    EXPECT_EQ(trail->GetReflectionProbeUsage(), 0u);
    EXPECT_EQ(trail->GetMotionVectors(), 1u);
    EXPECT_EQ(trail->GetTime(), 0.0f);
    EXPECT_EQ(trail->GetPointCount(), 0);
    // An empty box starts at positive infinity, so the first point is smaller on each axis and
    // replaces it without a special case.
    EXPECT_EQ(trail->GetPointBoundsMin().x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(trail->GetDrawData().chunk.chunkId, -1);
    trail->SetAutodestruct(true);
    trail->Reset();
    EXPECT_EQ(trail->GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(trail->GetMinVertexDistance(), 0.1f);
    EXPECT_TRUE(trail->GetAutodestruct()) << "Reset leaves the autodestruct flag";

    struct Case
    {
        float width;
        int corners, caps;
        float wantWidth;
        int wantCorners, wantCaps;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Width is held at 0 or more, corner and cap counts between 0 and 90: 200 becomes 90 and -3
    // becomes 0. NaN needs its own row because comparisons with it are false, so a plain test for
    // below zero would let it through. The last row is already in range and must keep its values.
    for (Case c : {Case{-1.0f, 200, -3, 0.0f, 90, 0}, Case{nan, 5, 91, 0.0f, 5, 90}, Case{2.5f, 0, 90, 2.5f, 0, 90}})
    {
        // The extra reference makes the trail take a parameter block of its own for writing.
        // Releasing the old block afterwards does not touch p, which belongs to the trail.
        LineParameters* held = trail->GetParametersInternal();
        LineParameters::Retain(held);
        LineParameters& p = trail->GetParametersForWriting();
        p.widthMultiplier = c.width;
        p.numCornerVertices = c.corners;
        p.numCapVertices = c.caps;
        LineParameters::Release(held);
        // A reference held elsewhere keeps the values it saw.
        held = trail->GetParametersInternal();
        LineParameters::Retain(held);
        trail->CheckConsistency();
        // The repair goes to a new block even in the row with nothing to correct, because another
        // holder exists.
        EXPECT_NE(trail->GetParametersInternal(), held);
        EXPECT_EQ(trail->GetParameters().widthMultiplier, c.wantWidth) << c.width;
        EXPECT_EQ(trail->GetParameters().numCornerVertices, c.wantCorners);
        EXPECT_EQ(trail->GetParameters().numCapVertices, c.wantCaps);
        EXPECT_EQ(held->numCornerVertices, c.corners);
        // Comes after the last read of held, since this may be the final reference to that block.
        LineParameters::Release(held);
    }
}

TEST_F(TrailRendererTest, StoredFormAndOlderFields)
{
    TrailRenderer* trail = MakeTrail();
    trail->SetTime(2.0f);
    trail->SetMinVertexDistance(0.5f);
    trail->GetParametersForWriting().widthMultiplier = 3.0f;
    Via via{trail};
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 2);
    // Type names in the stored tree are checked as well as values, because a field written and
    // read with the same wrong type would still give its value back.
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Parameters").Type(), "LineParameters");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Autodestruct").Type(), "bool");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_SortingOrder").Type(), "SInt16");

    // Not reset and with a time of 0, so the values compared below can come from nowhere but the
    // stored bytes.
    TrailRenderer* read = Make<TrailRenderer>(ClassType::TrailRenderer);
    Via readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetTime(), 2.0f);
    EXPECT_EQ(read->GetMinVertexDistance(), 0.5f);
    EXPECT_EQ(read->GetParameters().widthMultiplier, 3.0f);

    struct Case
    {
        float start, end, multiplier, startKey, endKey;
        bool withWidths, withColors;
    };
    // Widths 0.5 and 2 give the larger one as multiplier and the curve keys 0.5 / 2 = 0.25 and 2 /
    // 2 = 1. Widths 0.2 and 0.4 stay as they are in the keys, with a multiplier of 1. Without
    // stored widths the result is a constant width of 1.
    for (Case c : {Case{0.5f, 2.0f, 2.0f, 0.25f, 1.0f, true, true}, Case{0.2f, 0.4f, 1.0f, 0.2f, 0.4f, true, false},
             Case{0, 0, 1.0f, 1.0f, 1.0f, false, false}})
    {
        OldTrail old;
        old.startWidth = c.start;
        old.endWidth = c.end;
        old.withWidths = c.withWidths;
        old.withColors = c.withColors;
        StoredObject oldStored = Store(old);
        TrailRenderer* converted = Make<TrailRenderer>(ClassType::TrailRenderer);
        Via convertedVia{converted};
        CheckedRead(oldStored.tree, oldStored.bytes, convertedVia);
        const LineParameters& p = converted->GetParameters();
        EXPECT_EQ(converted->GetTime(), 3.0f);
        EXPECT_EQ(converted->GetMinVertexDistance(), 0.25f);
        EXPECT_EQ(p.widthMultiplier, c.multiplier) << c.start;
        // A start and an end width become a curve with a key at each end of the trail. The first
        // key leaves with slope 0 although the two values differ.
        ASSERT_EQ(p.widthCurve.GetKeyCount(), 2u);
        EXPECT_FLOAT_EQ(p.widthCurve.GetKey(0).value, c.startKey);
        EXPECT_EQ(p.widthCurve.GetKey(1).time, 1.0f);
        EXPECT_FLOAT_EQ(p.widthCurve.GetKey(1).value, c.endKey);
        EXPECT_EQ(p.widthCurve.GetKey(0).outSlope, 0.0f);
        if (c.withColors)
        {
            ASSERT_EQ(p.colorGradient.m_NumColorKeys, 5);
            ASSERT_EQ(p.colorGradient.m_NumAlphaKeys, 5);
            for (int k = 0; k < 5; ++k)
            {
                // Gradient times are 16-bit fractions of 65535, rounded to nearest: key 1 is 0.25
                // * 65535 = 16383.75, stored as 16384, and key 2 is 32767.5, stored as 32768.
                EXPECT_EQ(p.colorGradient.m_ColorTime[k], static_cast<uint16_t>(std::lround(k * 0.25 * 65535))) << k;
                // Evaluating at a key's own time must return the old colour exactly, alpha
                // included, in spite of the rounded times.
                EXPECT_EQ(ColorRGBA32(p.colorGradient.Evaluate(k * 0.25f)), old.colors[k]) << k;
            }
        }
        else
            EXPECT_EQ(p.EvaluateColor(0.5f), ColorRGBA32(255, 255, 255, 255)) << "absent colours are white";
    }
}

TEST_F(TrailRendererTest, LoadingWithoutAutodestructForgetsALivePoint)
{
    GameObject* go = nullptr;
    TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0), &go);
    trail->AddPoint(Vector3f(0, 0, 0));
    // Adding the point is not enough to set the flag; the expiry pass sets it when it finds a
    // point still alive.
    trail->ExpirePoints(false);
    ASSERT_TRUE(trail->HadLivePoint());
    Via via{trail};
    StoredObject stored = Store(via);
    // Read back into the same trail on purpose: its flag is set before the read, whereas a new
    // trail would have it clear from the start.
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_FALSE(trail->HadLivePoint());
}

TEST_F(TrailRendererTest, PointsAreRecordedBeyondTheMinimumDistanceAndExpireAfterTheirTime)
{
    TrailRenderer* trail = MakeTrail();
    trail->SetMinVertexDistance(1.0f);
    m_Clock.now = 2.0;
    trail->AddPoint(Vector3f(0, 0, 0));
    struct Step
    {
        Vector3f position;
        int wantCount;
    };
    // A point must be farther than the minimum from the last recorded one, so a distance of
    // exactly 1 is refused. The second step has length 1 as well (0.36 + 0.64), though neither
    // axis reaches it alone. Refused points do not move the reference, so the third step is still
    // measured from the origin.
    for (Step s : {Step{Vector3f(1, 0, 0), 1}, Step{Vector3f(0.6f, 0.8f, 0), 1}, Step{Vector3f(1.0001f, 0, 0), 2}})
    {
        trail->AddPoint(s.position);
        EXPECT_EQ(trail->GetPointCount(), s.wantCount) << s.position.x << "," << s.position.y;
    }

    TrailRenderer* single = MakeTrail();
    m_Clock.now = 2.0;
    // Recorded at 2 with the 5 that Reset gives as lifetime, so the point's last moment is 7.
    single->AddPoint(Vector3f(5, 0, 0));
    m_Clock.now = 7.0;
    single->ExpirePoints(false);
    EXPECT_EQ(single->GetPointCount(), 1) << "alive at exactly its time";
    m_Clock.now = 7.0001;
    single->ExpirePoints(false);
    EXPECT_EQ(single->GetPointCount(), 0);

    // With a lifetime of 0 a point lives until the clock moves on.
    single->SetTime(0.0f);
    single->AddPoint(Vector3f(1, 1, 1));
    single->ExpirePoints(false);
    // Its age is 0 and expiry needs an age above the lifetime, so it survives until the clock
    // changes.
    EXPECT_EQ(single->GetPointCount(), 1);
    m_Clock.now = 7.5;
    single->ExpirePoints(false);
    EXPECT_EQ(single->GetPointCount(), 0);
}

TEST_F(TrailRendererTest, TheRingGrowsByOneSlotWhileFullAndStaysInAgeOrder)
{
    TrailRenderer* trail = MakeTrail();
    trail->SetTime(1.5f);
    // With a minimum of 0 a move of any length adds a point, so the count depends on the calls
    // alone.
    trail->SetMinVertexDistance(0.0f);
    for (int i = 0; i < 4; ++i)
    {
        m_Clock.now = i;
        trail->AddPoint(Vector3f(float(i), 0, 0));
        // At time 3 the points of times 0 and 1 are already past 1.5, yet the ring keeps growing:
        // AddPoint does not expire anything.
        EXPECT_EQ(trail->GetPointBuffer()->points.size(), size_t(i + 1));
    }
    // Expire the two oldest: the ring now has room, so the next points wrap around.
    m_Clock.now = 3.4;
    trail->ExpirePoints(false);
    // At 3.4 the ages are 3.4, 2.4, 1.4 and 0.4, so two points are over 1.5. They are dropped by
    // moving the oldest index to slot 2; the slots remain.
    EXPECT_EQ(trail->GetPointCount(), 2);
    EXPECT_EQ(trail->GetOldest(), 2);
    trail->AddPoint(Vector3f(4, 0, 0));
    trail->AddPoint(Vector3f(5, 0, 0));
    EXPECT_EQ(trail->GetPointBuffer()->points.size(), 4u);
    // The points at 4 and 5 went into the freed slots 0 and 1, so the newest now has a lower index
    // than the oldest.
    EXPECT_EQ(trail->GetNewest(), 1);
    // Full again: one more point reorders oldest first from slot 0.
    trail->AddPoint(Vector3f(6, 0, 0));
    // Before this point the slots held x = 4, 5, 2, 3. Growing in place would have opened a gap in
    // the age order, so they are laid out again as 2, 3, 4, 5 with 6 behind them.
    EXPECT_EQ(trail->GetPointBuffer()->points.size(), 5u);
    EXPECT_EQ(trail->GetOldest(), 0);
    EXPECT_EQ(trail->GetNewest(), 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(trail->GetPointBuffer()->points[i].position.x, float(i + 2)) << i;

    // A geometry job's reference keeps the ring it was given.
    TrailPointBuffer* held = trail->GetPointBufferInternal();
    TrailPointBuffer::Retain(held);
    trail->AddPoint(Vector3f(7, 0, 0));
    // With a second holder the trail moves on to a copy of six slots, while the held ring still
    // has five.
    EXPECT_NE(trail->GetPointBufferInternal(), held);
    EXPECT_EQ(held->points.size(), 5u);
    EXPECT_EQ(trail->GetPointBuffer()->points.size(), 6u);
    TrailPointBuffer::Release(held);

    // Bounds recomputed after expiry cover exactly the live points of a wrapped ring.
    TrailRenderer* wrapped = MakeTrail();
    wrapped->SetTime(1.5f);
    wrapped->SetMinVertexDistance(0.0f);
    for (int i = 0; i < 4; ++i)
    {
        m_Clock.now = i;
        // Y falls as x rises, so the minimum corner takes x from the oldest point and y from the
        // newest, and a box built from a single point cannot pass.
        wrapped->AddPoint(Vector3f(float(i), float(-i), 0));
    }
    m_Clock.now = 3.4;
    wrapped->ExpirePoints(false);
    wrapped->AddPoint(Vector3f(4, -4, 0));
    wrapped->AddPoint(Vector3f(5, -5, 0));
    m_Clock.now = 3.6; // the point at x = 2 expires too: live are slots 3, 0 and 1
    wrapped->ExpirePoints(false);
    ASSERT_EQ(wrapped->GetOldest(), 3);
    ASSERT_EQ(wrapped->GetPointCount(), 3);
    // Slot 2 still contains the expired point (2, -2). Walking the slots instead of the live range
    // would stretch the box out to it.
    wrapped->UpdatePointBounds();
    EXPECT_EQ(wrapped->GetPointBoundsMin(), Vector3f(3, -5, 0));
    EXPECT_EQ(wrapped->GetPointBoundsMax(), Vector3f(5, -3, 0));
}

TEST_F(TrailRendererTest, AnEmptiedTrailDestroysItsObjectOnlyAfterItHadALivePoint)
{
    struct Case
    {
        bool autodestruct, liveBeforeExpiry;
        size_t wantCalls;
    };
    // Static because the destroy function is a plain function pointer: a lambda given for it
    // cannot capture, but it can use a static.
    static std::vector<Object*> destroyed;
    SetDelayedDestroyFunction([](Object* object) { destroyed.push_back(object); });
    // Destruction needs both the setting and an expiry pass that saw the trail alive. In the
    // second row the point is added but first looked at when it is already dead, so the object
    // stays.
    for (Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}})
    {
        m_Delayed->ClearAll();
        destroyed.clear();
        GameObject* go = nullptr;
        TrailRenderer* trail = MakeTrail(Vector3f(0, 0, 0), &go);
        trail->SetAutodestruct(c.autodestruct);
        m_Clock.now = 0.0;
        trail->AddPoint(Vector3f(0, 0, 0));
        if (c.liveBeforeExpiry)
            trail->ExpirePoints(true);
        // Ten is past the lifetime of 5, so the trail empties in this pass.
        m_Clock.now = 10.0;
        trail->ExpirePoints(true);
        // Expiry just schedules a call; the object is handed to the destroy function when the call
        // manager next runs.
        EXPECT_EQ(m_Delayed->GetCallCount(), c.wantCalls) << c.autodestruct << c.liveBeforeExpiry;
        // The next processing destroys the game object, not the component.
        m_Delayed->Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_EQ(destroyed, c.wantCalls == 1 ? std::vector<Object*>{go} : std::vector<Object*>{});
        m_Delayed->ClearAll();
        // Jobs never destroy.
        trail->AddPoint(Vector3f(0, 0, 0));
        m_Clock.now = 20.0;
        // The point added at 10 is gone at 20, so the trail empties once more, this time with the
        // argument that keeps expiry from scheduling a call.
        trail->ExpirePoints(false);
        EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
    }
    // Puts a function that does nothing back in place, so later destruction requests no longer
    // reach the list.
    SetDelayedDestroyFunction([](Object*) {});
}

TEST_F(TrailRendererTest, MovesAreRecordedThroughTheRendererUpdateAndBoundsFollow)
{
    GameObject* go = nullptr;
    TrailRenderer* trail = MakeTrail(Vector3f(4, 2, 0), &go);
    trail->GetParametersForWriting().widthMultiplier = 2.0f;
    ASSERT_NE(TrailRenderer::GetAddPointSystem(), -1);
    EXPECT_STREQ(m_Dispatch.GetSystemName(TrailRenderer::GetAddPointSystem()), "gTrailRendererAddPointSystem");
    EXPECT_STREQ(m_Dispatch.GetSystemName(m_Table.GetTransformSystem(kRendererTrail)), "TrailRenderer");

    // No points yet: from the origin to the transform, enlarged by half the width.
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_EQ(trail->GetPointCount(), 0);
    const AABB& empty = trail->GetTransformInfoInternal().worldBounds;
    // The box spans (0, 0, 0) to (4, 2, 0), so its centre is (2, 1, 0) and its half size (2, 1,
    // 0). Half the width of 2 adds 1 on each axis, giving (3, 2, 1).
    EXPECT_EQ(empty.m_Center, Vector3f(2, 1, 0));
    EXPECT_EQ(empty.m_Extent, Vector3f(3, 2, 1));
    EXPECT_EQ(m_Scene.GetBounds(trail->GetSceneHandle()).m_Center, Vector3f(2, 1, 0));
    EXPECT_EQ(trail->GetTransformInfoInternal().worldMatrix.GetPosition(), Vector3f(4, 2, 0));

    MoveTo(*go, Vector3f(6, 2, 0), 1.0);
    MoveTo(*go, Vector3f(6, 6, 0), 2.0);
    ASSERT_EQ(trail->GetPointCount(), 2);
    // The point bounds hold bare positions; the width comes in when the world bounds are made from
    // them.
    EXPECT_EQ(trail->GetPointBoundsMin(), Vector3f(6, 2, 0));
    EXPECT_EQ(trail->GetPointBoundsMax(), Vector3f(6, 6, 0));
    const RendererTransformInfo& info = trail->GetTransformInfoInternal();
    // Y runs from 2 to 6, which gives centre 4 and half size 2, plus 1 for the width. The local
    // box is the same one seen from the transform at (6, 6, 0), so its centre lies at y = 4 - 6 =
    // -2.
    EXPECT_EQ(info.worldBounds.m_Center, Vector3f(6, 4, 0));
    EXPECT_EQ(info.worldBounds.m_Extent, Vector3f(1, 3, 1));
    EXPECT_EQ(info.localBounds.m_Center, Vector3f(0, -2, 0));
    EXPECT_EQ(info.localBounds.m_Extent, Vector3f(1, 3, 1));

    // Expiry marks the bounds dirty: they shrink to the live point at the next move.
    m_Clock.now = 6.5;
    // The move of 0.05 is under the minimum distance of 0.1, so it starts an update without
    // recording a point. At 6.5 the point of time 1 is 5.5 old and goes, while that of time 2 is
    // 4.5 old and stays.
    go->QueryTransform()->SetLocalPosition(Vector3f(6, 6.05f, 0));
    m_Table.UpdateRendererTransforms(m_Scene);
    EXPECT_EQ(trail->GetPointCount(), 1);
    EXPECT_EQ(trail->GetPointBoundsMin(), Vector3f(6, 6, 0));

    // A disabled trail records nothing.
    trail->SetEnabled(false);
    // The remaining point is 4.6 old and would still be alive, so an unchanged count of 1 means
    // that nothing was added.
    MoveTo(*go, Vector3f(0, 0, 9), 6.6);
    EXPECT_EQ(trail->GetPointCount(), 1);
}

// The point job walks its transforms a step at a time for all of a chunk before it updates them:
// more transforms than a chunk, a game object with two trails and a moved transform without one.
TEST_F(TrailRendererTest, OneCallOverManyTransformsRecordsEachTrailAtItsOwnPosition)
{
    std::vector<GameObject*> objects;
    std::vector<TrailRenderer*> trails;
    for (int i = 0; i < 40; ++i)
    {
        GameObject* go = nullptr;
        trails.push_back(MakeTrail(Vector3f(float(i), 0, 0), &go));
        objects.push_back(go);
    }
    TrailRenderer* second = Make<TrailRenderer>(ClassType::TrailRenderer);
    second->Reset();
    objects[5]->AddComponentInternal(second);
    GameObject* plain = MakeGameObject("plain");
    // A transform access refers into a hierarchy, so one has to exist before the access is taken
    // below.
    plain->QueryTransform()->EnsureHierarchy();

    std::vector<TransformAccess> moved;
    for (int i = 0; i < 40; ++i)
    {
        // Y changes from 0 to 1, so a recorded point shows that the job read the new position and
        // not the one from creation.
        objects[i]->QueryTransform()->SetLocalPosition(Vector3f(float(i), 1, 0));
        moved.push_back(objects[i]->QueryTransform()->GetTransformAccess());
    }
    // Placed in the middle, it shifts the later entries by one against the trails. If the job
    // paired them by index, the trails from 17 on would record a neighbour's x.
    moved.insert(moved.begin() + 17, plain->QueryTransform()->GetTransformAccess());
    // Runs parallel to moved, one entry for each transform, and so has to be sized after the
    // insertion.
    const std::vector<uint64_t> changed(moved.size(), 1);
    m_Clock.now = 1.0;
    TrailRendererAddPointsJob(nullptr, 0, moved.data(), changed.data(), static_cast<uint32_t>(moved.size()));

    auto newest = [](const TrailRenderer& t) { return t.GetPointBuffer()->points[t.GetNewest()].position; };
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_EQ(trails[i]->GetPointCount(), 1) << i;
        EXPECT_EQ(newest(*trails[i]), Vector3f(float(i), 1, 0)) << i;
        EXPECT_EQ(trails[i]->GetPointBoundsMin(), Vector3f(float(i), 1, 0)) << i;
        EXPECT_EQ(trails[i]->GetPointBoundsMax(), Vector3f(float(i), 1, 0)) << i;
    }
    // Both trails on object 5 must get the point, so the job cannot stop at the first trail it
    // finds on a game object.
    ASSERT_EQ(second->GetPointCount(), 1);
    EXPECT_EQ(newest(*second), Vector3f(5, 1, 0));
}

TEST_F(TrailRendererTest, CreatedAtRunTimeStartsWithOnePoint)
{
    TrailRenderer* trail = MakeTrail(Vector3f(1, 2, 3));
    // Records the first point at the transform's position at once, without waiting for a move.
    trail->AfterLoad(4);
    ASSERT_EQ(trail->GetPointCount(), 1);
    EXPECT_EQ(trail->GetPointBoundsMin(), Vector3f(1, 2, 3));
    EXPECT_EQ(trail->GetPointBoundsMax(), Vector3f(1, 2, 3));
    EXPECT_EQ(trail->GetTransformInfoInternal().worldBounds.m_Center, Vector3f(1, 2, 3));
    // The world box is just the point here; the half width that the renderer update adds is not in
    // it yet.
    EXPECT_EQ(trail->GetTransformInfoInternal().worldBounds.m_Extent, Vector3f(0, 0, 0));
}

TEST(TrailInverse, TolerantInverseHandlesScaleAndDegenerateMatrices)
{
    Matrix3x3f m;
    // The lines below fill the diagonal alone, so the other elements have to be cleared first.
    m.SetZero();
    m.Get(0, 0) = 2.0f;
    m.Get(1, 1) = 4.0f;
    m.Get(2, 2) = 0.5f;
    Matrix3x3f inv = InvertMatrix3x3Tolerant(m);
    EXPECT_FLOAT_EQ(inv.Get(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(inv.Get(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(inv.Get(2, 2), 2.0f);
    // A flattened axis: the pseudo-inverse keeps the other two and drops it.
    m.Get(2, 2) = 0.0f;
    // A plain inverse would divide by the zero determinant. The results are compared with a
    // tolerance, as the pseudo-inverse need not be exact.
    inv = InvertMatrix3x3Tolerant(m);
    EXPECT_NEAR(inv.Get(0, 0), 0.5f, 1e-5f);
    EXPECT_NEAR(inv.Get(1, 1), 0.25f, 1e-5f);
    EXPECT_NEAR(inv.Get(2, 2), 0.0f, 1e-5f);
    m.SetZero();
    inv = InvertMatrix3x3Tolerant(m);
    // With no axis left to invert the result is all zeros, not infinities or NaN.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(inv[i], 0.0f);
}
} // namespace

namespace
{
// Keeps the arguments of the latest registration so the test can call the binding directly. The
// pointers are borrowed, and the two unrelated methods return empty results.
class RecordingAnimation : public IAnimation
{
public:
    bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource*, const uint32_t*, int, int16_t*) override { return false; }
    JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource*) override { return nullptr; }
    void RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding) override
    {
        registeredType = type;
        registeredCustomType = customType;
        registeredBinding = binding;
    }
    const TypeRecord* registeredType = nullptr;
    int registeredCustomType = -1;
    IAnimationBinding* registeredBinding = nullptr;
};

TEST_F(TrailRendererTest, WidthMultiplierIsAnimatableAndWritesMakeTheParametersPrivate)
{
    RecordingAnimation animation;
    SetIAnimation(&animation);
    // The fixture has already initialised the class without this interface, so it is torn down and
    // set up again for the registration to land here.
    TrailRenderer::CleanupClass();
    TrailRenderer::InitializeClass();
    // Cleared before the first assertion: the interface is a local, and a failed ASSERT leaves the
    // function at once, which would keep a pointer to a dead object.
    SetIAnimation(nullptr);
    ASSERT_NE(animation.registeredBinding, nullptr);
    EXPECT_EQ(animation.registeredType, &ClassType::TrailRenderer);
    EXPECT_EQ(animation.registeredCustomType, 30);

    TrailRenderer* trail = MakeTrail();
    GenericBinding binding;
    ASSERT_TRUE(animation.registeredBinding->ResolveAttribute("m_Parameters.widthMultiplier", false, binding));
    BoundProperty bound;
    ASSERT_NE(animation.registeredBinding->BindTarget(trail, binding, bound), nullptr);
    // BindTarget is given the binding and the target but these two fields are filled in by the
    // caller, before the first read or write.
    bound.binding = animation.registeredBinding;
    bound.targetObject = trail;
    EXPECT_EQ(animation.registeredBinding->ReadFloat(bound), 1.0f);
    LineParameters* held = trail->GetParametersInternal();
    LineParameters::Retain(held);
    animation.registeredBinding->WriteFloat(bound, 4.0f);
    EXPECT_EQ(trail->GetParameters().widthMultiplier, 4.0f);
    // The write went to a new block, since the old one had a second holder: the trail reads 4 and
    // the held block still has 1. Animating one trail therefore cannot change others that share
    // its parameters.
    EXPECT_EQ(held->widthMultiplier, 1.0f);
    LineParameters::Release(held);
}
} // namespace
