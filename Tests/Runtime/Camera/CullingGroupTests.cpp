// Culling groups: the evaluation mode per group and camera, visibility against the camera's
// planes and distance bands in jobs (also across many jobs and groups), spheres past the
// script's array, the two event batches, and removal from the middle of the list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Geometry/Plane.h"

namespace
{
// One record per call of the sender, so a batch with no events still leaves a trace. The group
// pointer is only borrowed.
struct SentEvent
{
    CullingGroup* group;
    int batchSize;
    std::vector<int> indices;
    std::vector<int> states;
};
// The sender is a plain function without user data, so it finds the running fixture's list through
// this pointer. It is set in SetUp and cleared in TearDown; events must not be sent outside that
// span.
std::vector<SentEvent>* g_Sent = nullptr;

void RecordEvents(CullingGroup& group, const void* events, int count)
{
    SentEvent sent{&group, count, {}, {}};
    const uint8_t* bytes = static_cast<const uint8_t*>(events);
    for (int i = 0; i < count; ++i)
    {
        int32_t index;
        // An event takes 8 bytes: the sphere index in the first four and the new state in byte 5.
        // Event 2 thus has its index at byte 16 and its state at byte 21. memcpy reads the index
        // without relying on the buffer's alignment.
        std::memcpy(&index, bytes + 8 * i, 4);
        sent.indices.push_back(index);
        sent.states.push_back(bytes[8 * i + 5]);
    }
    g_Sent->push_back(sent);
}

// The box |x|, |y|, |z| <= 10 as six inward planes.
std::vector<Plane> Box()
{
    // A plane is a normal and an offset, and a point is inside when normal * point + offset >= 0.
    // For the second plane that is -x + 10, so x = 10 is on the face and x = 11 gives -1.
    return {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
        Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), 10), Plane(Vector3f(0, 0, -1), 10)};
}

// Owns the groups and their sphere arrays, and swaps in the recording sender. Groups are deleted
// before the old sender returns and before the global list is cleaned up.
class CullingGroupFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        g_Sent = &m_Sent;
        m_SavedSender = SetCullingGroupEventSender(&RecordEvents);
    }
    void TearDown() override
    {
        for (CullingGroup* group : m_Groups)
            delete group;
        SetCullingGroupEventSender(m_SavedSender);
        CleanupCullingGroups();
        g_Sent = nullptr;
    }
    CullingGroup* MakeGroup(std::vector<float> spheres, int32_t camera)
    {
        CullingGroup* group = new CullingGroup();
        // The group keeps a pointer to these floats. When m_Spheres grows, its inner vectors are
        // moved and their buffers stay put, so earlier groups remain valid. Resizing an inner
        // vector later could break that pointer.
        m_Spheres.push_back(std::move(spheres));
        // Each sphere is four floats: x, y, z, radius. The array's length and the sphere count are
        // set separately, which lets a test raise the count past the array.
        group->SetSpheres(m_Spheres.back().data(), static_cast<int>(m_Spheres.back().size() / 4));
        group->SetSphereCount(static_cast<int>(m_Spheres.back().size() / 4));
        group->SetTargetCamera(camera);
        CullingGroupRegister(group, true);
        m_Groups.push_back(group);
        return group;
    }
    // Widened to int so that states compare directly with plain int lists.
    static std::vector<int> States(CullingGroup& group) { return std::vector<int>(group.GetStates().begin(), group.GetStates().end()); }

    std::vector<SentEvent> m_Sent;
    std::vector<std::vector<float>> m_Spheres;
    std::vector<CullingGroup*> m_Groups;
    CullingGroupEventSender m_SavedSender = nullptr;
};

// Two independent questions give four modes: whether the camera is the group's target decides
// visibility, and whether it has thresholds decides distance. Camera 7 is the target, camera 8 is
// not.
TEST_F(CullingGroupFixture, ModePerGroupAndCamera)
{
    CullingGroup* group = MakeGroup({0, 0, 0, 1}, 7);
    EXPECT_EQ(GetCullingGroupMode(*group, 7), kCullingGroupVisibility);
    EXPECT_EQ(GetCullingGroupMode(*group, 8), kCullingGroupNone);
    const float band = 4.0f;
    group->SetBandThresholds(&band, 1);
    EXPECT_EQ(GetCullingGroupMode(*group, 7), kCullingGroupVisibilityAndDistance);
    EXPECT_EQ(GetCullingGroupMode(*group, 8), kCullingGroupDistance);
}

TEST_F(CullingGroupFixture, VisibilityAndBandsPerMode)
{
    const std::vector<Plane> planes = Box();
    // Inside; straddling the +x face; outside; far outside with a radius that reaches in.
    CullingGroup* group = MakeGroup({0, 0, 0, 1, 10.5f, 0, 0, 1, 15, 0, 0, 1, 30, 0, 0, 21}, 7);
    EvaluateCullingGroups(7, planes.data(), 6);
    // 128 is bit 7, the visible flag. Against the +x face the distances are 10, -0.5, -5 and -20;
    // a sphere is out when its distance is below minus its radius, so only the third fails (-5 <
    // -1), while -20 is still above -21.
    EXPECT_EQ(States(*group), (std::vector<int>{128, 128, 0, 128}));

    // Another camera with no bands: every sphere is forced invisible.
    EvaluateCullingGroups(8, planes.data(), 6);
    EXPECT_EQ(States(*group), (std::vector<int>{0, 0, 0, 0}));

    // Bands at squared distances 25 and 400 (|c|^2 - r^2: -1, 109.25, 224, 459).
    const float bands[] = {25.0f, 400.0f};
    group->SetBandThresholds(bands, 2);
    EvaluateCullingGroups(8, planes.data(), 6);
    EXPECT_EQ(States(*group), (std::vector<int>{0, 1, 1, 2})) << "distance only, bit 7 cleared";
    EvaluateCullingGroups(7, planes.data(), 6);
    // The low seven bits hold the band and bit 7 the visibility: 129 is band 1 and visible, 130 is
    // band 2 and visible. The third sphere is outside the box, so it keeps band 1 alone.
    EXPECT_EQ(States(*group), (std::vector<int>{128, 129, 1, 130}));
    group->SetKeepVisibleBeyondLastBand(false);
    EvaluateCullingGroups(7, planes.data(), 6);
    // Only the last sphere changes. Its band 2 equals the number of thresholds, meaning it is past
    // them all, so 130 loses bit 7 and becomes 2.
    EXPECT_EQ(States(*group), (std::vector<int>{128, 129, 1, 2})) << "past the last band is invisible";
}

TEST_F(CullingGroupFixture, ManySpheresAcrossJobsAndGroups)
{
    const std::vector<Plane> planes = Box();
    const float bands[] = {9.0f, 100.0f, 225.0f, 400.0f};
    std::vector<CullingGroup*> groups;
    for (int g = 0; g < 3; ++g)
    {
        std::vector<float> spheres;
        for (int i = 0; i < 700 + 300 * g; ++i)
            spheres.insert(spheres.end(), {static_cast<float>((i * 7 + g) % 31) - 15.0f, static_cast<float>(i % 5), 0.0f, 0.5f});
        // Group 1 targets camera 9, so the evaluation for camera 7 gives it bands but no
        // visibility, between two groups that get both.
        groups.push_back(MakeGroup(spheres, g == 1 ? 9 : 7));
        groups.back()->SetBandThresholds(bands, 4);
    }
    EvaluateCullingGroups(7, planes.data(), 6);
    for (int g = 0; g < 3; ++g)
    {
        // Groups are made in order on a fresh fixture, so index g is the same group in both lists.
        const std::vector<float>& s = m_Spheres[g];
        for (size_t i = 0; i < s.size() / 4; ++i)
        {
            const float x = s[4 * i], y = s[4 * i + 1], r = s[4 * i + 3];
            // The z term is missing because every centre has z = 0. Example: sphere 0 of group 0
            // is at x = -15, y = 0 with r = 0.5, giving 225 - 0.25 = 224.75; that passes 9 and 100
            // but not 225, so band 2.
            const float value = x * x + y * y - r * r;
            int expected = static_cast<int>(std::count_if(std::begin(bands), std::end(bands), [&](float t) { return value > t; }));
            // Only the x faces can reject a sphere, since y stays within 0 to 4. With r = 0.5, x =
            // 10 is visible (9.5) and x = 11 is not (10.5).
            if (g != 1 && std::fabs(x) - r <= 10.0f)
                expected |= 128;
            ASSERT_EQ(groups[g]->GetStates()[i], expected) << "group " << g << " sphere " << i;
        }
    }
}

// The spheres are evaluated four at a time and the remainder one by one: every combination of
// plane count, bands, target camera and the beyond-last-band rule gives, for each sphere, what
// the rules give for it alone (NaN and negative radii, spheres touching a plane, a moved
// reference point, band bits kept from before where only visibility is evaluated).
TEST_F(CullingGroupFixture, SpheresFourAtATimeMatchOneAtATime)
{
    std::vector<Plane> planes = Box();
    // Four slanted planes with unit normals bring the total to ten, so that normals with several
    // non-zero parts and more than six planes are covered.
    planes.push_back(Plane(Vector3f(0.6f, 0.8f, 0.0f), 9.0f));
    planes.push_back(Plane(Vector3f(-0.6f, 0.0f, 0.8f), 12.0f));
    planes.push_back(Plane(Vector3f(0.0f, -0.8f, -0.6f), 7.5f));
    planes.push_back(Plane(Vector3f(0.48f, 0.6f, -0.64f), 11.0f));
    const float nan = std::nanf("");
    std::vector<float> spheres;
    // 23 spheres make five sets of four and a remainder of three, so both ways of evaluating are
    // used.
    for (int i = 0; i < 23; ++i)
        spheres.insert(spheres.end(), {static_cast<float>(i % 7) * 3.5f - 9.0f, static_cast<float>(i % 5) * 4.0f - 8.0f,
                                          static_cast<float>(i % 3) * 6.0f - 6.0f, static_cast<float>(i % 4) * 0.75f});
    // Touching the +x face exactly; NaN centre and radius; a negative radius; a huge one.
    spheres[0] = 11.0f, spheres[1] = 0.0f, spheres[2] = 0.0f, spheres[3] = 1.0f;
    // Index 4 * n is a sphere's x and 4 * n + 3 its radius. Sphere 21 falls in the remainder, the
    // other special ones in the sets of four.
    spheres[4 * 5] = nan;
    spheres[4 * 9 + 3] = nan;
    spheres[4 * 14 + 3] = -2.0f;
    // Its square overflows float to infinity, so the distance value is minus infinity: band 0, and
    // no plane can reject it.
    spheres[4 * 21 + 3] = 1e30f;
    const std::vector<float> bands = {4.0f, 30.0f, 90.0f, 200.0f};
    const Vector3f reference(1.5f, -2.0f, 0.5f);
    CullingGroup* group = MakeGroup(spheres, 7);
    group->SetReferencePoint(reference);

    for (int planeCount : {0, 1, 6, 10})
        for (int bandCount : {0, 1, 4})
            for (int32_t camera : {7, 8})
                for (bool keep : {true, false})
                {
                    group->SetBandThresholds(bands.data(), bandCount);
                    group->SetKeepVisibleBeyondLastBand(keep);
                    std::vector<int> expected;
                    for (int i = 0; i < 23; ++i)
                    {
                        // Fills the states with varied old bits, so the test shows which ones
                        // survive. With no bands the old low seven bits must stay, with bands they
                        // are replaced. Sphere 4 with no planes and no bands starts at 148: camera
                        // 7 gives 148 again, camera 8 gives 20.
                        const uint8_t before = static_cast<uint8_t>((i * 37 + planeCount) & 0xFF);
                        group->GetStates()[i] = before;
                        const float* c = &spheres[4 * i];
                        int state = before;
                        if (bandCount > 0)
                        {
                            const float dx = c[0] - reference.x, dy = c[1] - reference.y, dz = c[2] - reference.z;
                            const float value = dx * dx + dy * dy + dz * dz - c[3] * c[3];
                            // A NaN value is greater than no threshold, so such a sphere lands in
                            // band 0.
                            state = static_cast<int>(std::count_if(bands.begin(), bands.begin() + bandCount, [&](float t) { return value > t; }));
                        }
                        state &= 0x7F;
                        bool inside = true;
                        // Written as "not less than" on purpose of NaN: the comparison is false,
                        // so a NaN sphere counts as inside, where ">=" would put it outside. With
                        // no planes the loop is skipped and every sphere is inside.
                        for (int p = 0; p < planeCount; ++p)
                            inside = inside && !(planes[p].GetDistanceToPoint(Vector3f(c[0], c[1], c[2])) < -c[3]);
                        if (camera == 7 && inside)
                            state |= 0x80;
                        // With no thresholds every band is >= 0, so nothing stays visible when
                        // this rule is on.
                        if (!keep && (state & 0x7F) >= bandCount)
                            state &= 0x7F;
                        expected.push_back(state);
                    }
                    EvaluateCullingGroups(camera, planes.data(), planeCount);
                    EXPECT_EQ(States(*group), expected) << planeCount << " planes, " << bandCount << " bands, camera " << camera
                                                        << (keep ? "" : ", invisible past the last band");
                }
}

TEST_F(CullingGroupFixture, CountPastTheScriptsArrayEvaluatesOnlyTheArray)
{
    const std::vector<Plane> planes = Box();
    CullingGroup* group = MakeGroup({0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1}, 7);
    group->SetSphereCount(10);
    // The smaller of the count (10) and the array's length (3) is evaluated.
    EXPECT_EQ(group->GetEvaluatedSphereCount(), 3);
    EvaluateCullingGroups(7, planes.data(), 6);
    // There is a state for each of the ten counted spheres; the seven without data stay at 0.
    EXPECT_EQ(States(*group), (std::vector<int>{128, 128, 128, 0, 0, 0, 0, 0, 0, 0}));
    // The count is still 10 here, so it is the array's zero length that must keep the evaluation
    // below from reading the null pointer.
    group->SetSpheres(nullptr, 0);
    EXPECT_EQ(group->GetEvaluatedSphereCount(), 0);
    EvaluateCullingGroups(7, planes.data(), 6);
}

TEST_F(CullingGroupFixture, VisibleChangesFirstThenTheRestAlsoWhenEmpty)
{
    const std::vector<Plane> planes = Box();
    CullingGroup* group = MakeGroup({0, 0, 0, 1, 50, 0, 0, 1}, 7);
    CullingGroup* other = MakeGroup({0, 0, 0, 1}, 9);
    EvaluateCullingGroups(7, planes.data(), 6);
    DispatchCullingGroupEvents(7);
    ASSERT_EQ(m_Sent.size(), 2u) << "only the target camera's group reports, both batches";
    EXPECT_EQ(m_Sent[0].group, group);
    // Sphere 0 went from the initial 0 to 128. Sphere 1 is at x = 50, outside the box, so its
    // state stayed 0 and it is not reported.
    EXPECT_EQ(m_Sent[0].indices, std::vector<int>{0});
    EXPECT_EQ(m_Sent[0].states, std::vector<int>{128});
    EXPECT_EQ(m_Sent[1].batchSize, 0) << "the second batch is sent empty";

    // Sphere 0 leaves, sphere 1 enters.
    m_Spheres[0] = {50, 0, 0, 1, 0, 0, 0, 1};
    // The new values have the same length as the old, so they overwrite the array the group
    // already points to, and SetSpheres is not called again.
    m_Sent.clear();
    EvaluateCullingGroups(7, planes.data(), 6);
    DispatchCullingGroupEvents(7);
    ASSERT_EQ(m_Sent.size(), 2u);
    // Spheres that are now visible go in the first batch, other changes in the second. The order
    // therefore does not follow the sphere index: 1 is sent before 0.
    EXPECT_EQ(m_Sent[0].indices, std::vector<int>{1});
    EXPECT_EQ(m_Sent[1].indices, std::vector<int>{0});
    EXPECT_EQ(m_Sent[1].states, std::vector<int>{0});

    m_Sent.clear();
    // No evaluation in between: dispatching has itself marked the current states as reported, so a
    // repeat sends two empty batches.
    DispatchCullingGroupEvents(7);
    ASSERT_EQ(m_Sent.size(), 2u);
    EXPECT_EQ(m_Sent[0].batchSize + m_Sent[1].batchSize, 0) << "nothing changed since the last report";
    (void)other;
}

TEST_F(CullingGroupFixture, RemovingFromTheMiddleMovesTheLast)
{
    CullingGroup* a = MakeGroup({}, 1);
    CullingGroup* b = MakeGroup({}, 1);
    CullingGroup* c = MakeGroup({}, 1);
    // The list goes from a, b, c to a, c. The last group fills the gap, so its stored index must
    // change from 2 to 1 along with the list, or its own removal would later hit the wrong slot. b
    // is still owned by m_Groups.
    CullingGroupRegister(b, false);
    // -1 marks a group that is not in the list.
    EXPECT_EQ(b->GetListIndex(), -1);
    EXPECT_EQ(c->GetListIndex(), 1);
    EXPECT_EQ(GetRegisteredCullingGroup(1), c);
    EXPECT_EQ(GetRegisteredCullingGroup(0), a);
    EXPECT_EQ(GetRegisteredCullingGroupCount(), 2u);
}
} // namespace
