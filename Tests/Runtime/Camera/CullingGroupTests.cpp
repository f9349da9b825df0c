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
struct SentEvent
{
    CullingGroup* group;
    int batchSize;
    std::vector<int> indices;
    std::vector<int> states;
};
std::vector<SentEvent>* g_Sent = nullptr;

void RecordEvents(CullingGroup& group, const void* events, int count)
{
    SentEvent sent{&group, count, {}, {}};
    const uint8_t* bytes = static_cast<const uint8_t*>(events);
    for (int i = 0; i < count; ++i)
    {
        int32_t index;
        std::memcpy(&index, bytes + 8 * i, 4);
        sent.indices.push_back(index);
        sent.states.push_back(bytes[8 * i + 5]);
    }
    g_Sent->push_back(sent);
}

// The box |x|, |y|, |z| <= 10 as six inward planes.
std::vector<Plane> Box()
{
    return {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
        Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), 10), Plane(Vector3f(0, 0, -1), 10)};
}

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
        m_Spheres.push_back(std::move(spheres));
        group->SetSpheres(m_Spheres.back().data(), static_cast<int>(m_Spheres.back().size() / 4));
        group->SetSphereCount(static_cast<int>(m_Spheres.back().size() / 4));
        group->SetTargetCamera(camera);
        CullingGroupRegister(group, true);
        m_Groups.push_back(group);
        return group;
    }
    static std::vector<int> States(CullingGroup& group) { return std::vector<int>(group.GetStates().begin(), group.GetStates().end()); }

    std::vector<SentEvent> m_Sent;
    std::vector<std::vector<float>> m_Spheres;
    std::vector<CullingGroup*> m_Groups;
    CullingGroupEventSender m_SavedSender = nullptr;
};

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
    EXPECT_EQ(States(*group), (std::vector<int>{128, 129, 1, 130}));
    group->SetKeepVisibleBeyondLastBand(false);
    EvaluateCullingGroups(7, planes.data(), 6);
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
        groups.push_back(MakeGroup(spheres, g == 1 ? 9 : 7));
        groups.back()->SetBandThresholds(bands, 4);
    }
    EvaluateCullingGroups(7, planes.data(), 6);
    for (int g = 0; g < 3; ++g)
    {
        const std::vector<float>& s = m_Spheres[g];
        for (size_t i = 0; i < s.size() / 4; ++i)
        {
            const float x = s[4 * i], y = s[4 * i + 1], r = s[4 * i + 3];
            const float value = x * x + y * y - r * r;
            int expected = static_cast<int>(std::count_if(std::begin(bands), std::end(bands), [&](float t) { return value > t; }));
            if (g != 1 && std::fabs(x) - r <= 10.0f)
                expected |= 128;
            ASSERT_EQ(groups[g]->GetStates()[i], expected) << "group " << g << " sphere " << i;
        }
    }
}

TEST_F(CullingGroupFixture, CountPastTheScriptsArrayEvaluatesOnlyTheArray)
{
    const std::vector<Plane> planes = Box();
    CullingGroup* group = MakeGroup({0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1}, 7);
    group->SetSphereCount(10);
    EXPECT_EQ(group->GetEvaluatedSphereCount(), 3);
    EvaluateCullingGroups(7, planes.data(), 6);
    EXPECT_EQ(States(*group), (std::vector<int>{128, 128, 128, 0, 0, 0, 0, 0, 0, 0}));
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
    EXPECT_EQ(m_Sent[0].indices, std::vector<int>{0});
    EXPECT_EQ(m_Sent[0].states, std::vector<int>{128});
    EXPECT_EQ(m_Sent[1].batchSize, 0) << "the second batch is sent empty";

    // Sphere 0 leaves, sphere 1 enters.
    m_Spheres[0] = {50, 0, 0, 1, 0, 0, 0, 1};
    m_Sent.clear();
    EvaluateCullingGroups(7, planes.data(), 6);
    DispatchCullingGroupEvents(7);
    ASSERT_EQ(m_Sent.size(), 2u);
    EXPECT_EQ(m_Sent[0].indices, std::vector<int>{1});
    EXPECT_EQ(m_Sent[1].indices, std::vector<int>{0});
    EXPECT_EQ(m_Sent[1].states, std::vector<int>{0});

    m_Sent.clear();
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
    CullingGroupRegister(b, false);
    EXPECT_EQ(b->GetListIndex(), -1);
    EXPECT_EQ(c->GetListIndex(), 1);
    EXPECT_EQ(GetRegisteredCullingGroup(1), c);
    EXPECT_EQ(GetRegisteredCullingGroup(0), a);
    EXPECT_EQ(GetRegisteredCullingGroupCount(), 2u);
}
} // namespace
