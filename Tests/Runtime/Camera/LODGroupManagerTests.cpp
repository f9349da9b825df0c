// The LOD group manager: level distances and fade tags from a group's heights, the per-camera
// selection with its worked numbers (a 60° camera, heights 0.6 / 0.3 / 0.1), fade bands and
// animated cross-fades, the shared result of two culls within a millisecond, the fade a renderer
// draws with, the transform systems, the quality seam, and the bad inputs (no heights, no size,
// no bias, more levels than a record keeps, groups added after a camera's data was made).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
double g_Now = 0.0;
double TestClock()
{
    return g_Now;
}

class LODGroupManagerTest : public TransformTest::TransformFixture
{
protected:
    void SetUp() override
    {
        TransformTest::TransformFixture::SetUp();
        g_Now = 10.0;
        m_Manager = std::make_unique<LODGroupManager>();
        m_Manager->SetTimeSource(&TestClock);
    }
    void TearDown() override
    {
        m_Manager.reset();
        TransformTest::TransformFixture::TearDown();
    }

    // A group at the origin of the given heights (and fade widths), one renderer per level.
    static void Fill(LODGroup& group, const std::vector<float>& heights, const std::vector<float>& widths = {})
    {
        group.levels.clear();
        for (size_t i = 0; i < heights.size(); ++i)
        {
            LODGroup::Level level;
            level.relativeHeight = heights[i];
            level.fadeWidth = i < widths.size() ? widths[i] : 0.0f;
            level.renderers.push_back(static_cast<int32_t>(100 + i));
            group.levels.push_back(level);
        }
    }
    // Parameters of a 60° perspective camera at (0, 0, -d) whose scaled distance is `scaled`.
    static LODParameters At(float scaled)
    {
        LODParameters p;
        p.fieldOfView = 60.0f;
        p.cameraPosition = Vector3f(0.0f, 0.0f, -scaled / (2.0f * std::tan(3.14159265f / 6.0f)));
        return p;
    }
    // A selection of the camera a frame later.
    LODDataArray Select(int32_t camera, const LODParameters& p, float dt = 0.0f)
    {
        g_Now += 0.1;
        return m_Manager->CalculateLODData(camera, p, dt);
    }

    std::unique_ptr<LODGroupManager> m_Manager;
    ScriptingTestHarness::LogEntryCapture m_Log;
};
} // namespace

TEST_F(LODGroupManagerTest, ThreeLevelsAtSixtyDegreesSwitchAtTheWorkedDistances)
{
    LODGroup group;
    Fill(group, {0.6f, 0.3f, 0.1f});
    const uint32_t index = m_Manager->AddGroup(group);
    ASSERT_EQ(index, 1u);
    const LODGroupRecord& record = m_Manager->GetRecord(index);
    EXPECT_NEAR(record.distances[0], 1.6667f, 1e-3f);
    EXPECT_NEAR(record.distances[1], 3.3333f, 1e-3f);
    EXPECT_NEAR(record.distances[2], 10.0f, 1e-4f);
    EXPECT_NEAR(record.cullDistance, 10.0f, 1e-4f);
    const struct
    {
        float scaled; // 1.1547 × the camera distance
        uint32_t maximumLevel;
        uint8_t mask;
    } rows[] = {
        {0.5f, 0, 0b001}, {1.6f, 0, 0b001}, {1.7f, 0, 0b010}, {3.3f, 0, 0b010}, {3.4f, 0, 0b100}, {9.9f, 0, 0b100},
        {10.01f, 0, 0}, {50.0f, 0, 0},
        // Maximum LOD level 1 never shows level 0.
        {0.5f, 1, 0b010}, {3.4f, 1, 0b100}, {10.01f, 1, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.scaled);
        m_Manager->SetMaximumLODLevel(static_cast<int>(row.maximumLevel));
        const LODDataArray data = Select(1, At(row.scaled));
        ASSERT_EQ(data.count, 2u);
        EXPECT_EQ(data.masks[0], 0);
        EXPECT_EQ(data.masks[index], row.mask);
        EXPECT_EQ(data.fades[index], 0.0f);
    }
}

TEST_F(LODGroupManagerTest, AFadeWidthShowsBothLevelsAcrossItsBandWithTheFadeFallingFromOneToZero)
{
    LODGroup group;
    group.fadeMode = LODGroup::kFadeCrossFade;
    Fill(group, {0.6f, 0.3f}, {0.5f, 0.0f});
    const uint32_t index = m_Manager->AddGroup(group);
    // The band runs from size / 0.8 = 1.25 to size / 0.6 = 1.667.
    EXPECT_EQ(Select(1, At(1.2f)).masks[index], 0b01);
    float previous = 1.01f;
    for (float scaled : {1.26f, 1.35f, 1.45f, 1.55f, 1.66f})
    {
        SCOPED_TRACE(scaled);
        const LODDataArray data = Select(1, At(scaled));
        EXPECT_EQ(data.masks[index], 0b11);
        const float expected = (1.0f / 0.6f - scaled) / (1.0f / 0.6f - 1.25f);
        EXPECT_NEAR(data.fades[index], expected, 1e-3f);
        EXPECT_LT(data.fades[index], previous);
        previous = data.fades[index];
    }
    const LODDataArray past = Select(1, At(1.7f));
    EXPECT_EQ(past.masks[index], 0b10);
    EXPECT_EQ(past.fades[index], 0.0f);
}

TEST_F(LODGroupManagerTest, AnAnimatedCrossFadeShowsBothLevelsForHalfASecondOfFrames)
{
    LODGroup group;
    group.fadeMode = LODGroup::kFadeCrossFade;
    group.animateCrossFading = true;
    Fill(group, {0.6f, 0.3f});
    const uint32_t index = m_Manager->AddGroup(group);
    EXPECT_EQ(m_Manager->GetRecord(index).fadeTags[0], kLODFadeAnimated);
    EXPECT_EQ(m_Manager->GetRecord(index).fadeTags[1], kLODFadeAnimatedFromPrevious);
    EXPECT_EQ(Select(1, At(1.0f), 0.125f).masks[index], 0b01);
    // Moving to level 1: both levels, the fade falling by 0.125 / 0.5 a frame, for 0.5 s.
    float shown = 0.0f;
    float previous = 2.0f;
    for (int frame = 0; frame < 20; ++frame)
    {
        const LODDataArray data = Select(1, At(2.0f), 0.125f);
        if (data.masks[index] == 0b11)
        {
            EXPECT_LT(data.fades[index], previous);
            previous = data.fades[index];
            shown += 0.125f;
        }
        else
        {
            EXPECT_EQ(data.masks[index], 0b10);
        }
    }
    EXPECT_NEAR(shown, 0.5f, 1e-4f);
    // Without frame time the fade does not run.
    EXPECT_EQ(Select(1, At(1.0f), 0.0f).masks[index], 0b01);
    // Past the last level, the last level fades out towards the empty level after it for 0.5 s.
    EXPECT_EQ(Select(1, At(2.0f), 0.0f).masks[index], 0b10);
    std::vector<int> masks;
    for (int frame = 0; frame < 6; ++frame)
        masks.push_back(Select(1, At(20.0f), 0.125f).masks[index]);
    EXPECT_EQ(masks, (std::vector<int>{0b110, 0b110, 0b110, 0b110, 0b100, 0b100}));
}

TEST_F(LODGroupManagerTest, TwoCullsWithinAMillisecondShareTheFirstResultAndAnotherCameraSelectsItsOwn)
{
    LODGroup group;
    Fill(group, {0.6f, 0.3f, 0.1f});
    const uint32_t index = m_Manager->AddGroup(group);
    EXPECT_EQ(Select(1, At(1.0f)).masks[index], 0b001);
    g_Now += 0.0005;
    EXPECT_EQ(m_Manager->CalculateLODData(1, At(5.0f), 0.0f).masks[index], 0b001) << "the first cull's masks";
    EXPECT_EQ(m_Manager->CalculateLODData(2, At(5.0f), 0.0f).masks[index], 0b100);
    EXPECT_EQ(m_Manager->GetCameraDataCount(), 2u);
    // Data not refreshed for longer than the cross-fade time goes; a camera's clean-up drops its own.
    g_Now += 0.4;
    Select(2, At(5.0f));
    m_Manager->RemoveStaleCameraData();
    EXPECT_EQ(m_Manager->GetCameraDataCount(), 1u);
    m_Manager->RemoveCameraData(2);
    EXPECT_EQ(m_Manager->GetCameraDataCount(), 0u);
}

TEST_F(LODGroupManagerTest, TheFadeARendererDrawsWithFollowsItsLevelInTheGroupsMask)
{
    const struct
    {
        uint8_t renderer, group;
        float fade, expected;
    } rows[] = {
        {0b10, 0b11, 0.5f, 0.501f},   // the coarser level of the pair: 1 - 0.499
        {0b01, 0b11, 0.5f, 0.499f},   // the finer
        {0b01, 0b11, 0.9995f, 0.999f}, // clamped inside the upper half
        {0b10, 0b11, 0.0f, 0.999f},   // 1 - 0.001
        {0b11, 0b11, 0.5f, 0.0f},     // in both levels: no fade
        {0b01, 0b01, 0.3f, -0.3f},    // a percentage fade
        {0b01, 0b01, -1.0f, 0.0f},
        {0b01, 0b111, 0.5f, 0.0f},    // more than two levels
    };
    for (const auto& row : rows)
        EXPECT_NEAR(CalculateLODFade(row.renderer, row.group, row.fade), row.expected, 1e-6f) << int(row.renderer) << " " << int(row.group);
    LODGroup group;
    Fill(group, {0.6f, 0.3f});
    group.levels[1].renderers.push_back(100);
    EXPECT_EQ(LODGroupCalculateLODMask(group, 100), 0b11);
    EXPECT_EQ(LODGroupCalculateLODMask(group, 101), 0b10);
    EXPECT_EQ(LODGroupCalculateLODMask(group, 7), 0);
}

TEST_F(LODGroupManagerTest, PercentageFadeTagsTheLevelsBeforeTheLastAndFadesAcrossEachLevel)
{
    LODGroup group;
    group.fadeMode = LODGroup::kFadeSpeedTree;
    Fill(group, {0.6f, 0.3f, 0.1f});
    const uint32_t index = m_Manager->AddGroup(group);
    const LODGroupRecord& record = m_Manager->GetRecord(index);
    EXPECT_EQ(record.fadeTags[0], kLODFadePercentage);
    EXPECT_EQ(record.fadeTags[1], kLODFadePercentage);
    EXPECT_EQ(record.fadeTags[2], 0u);
    // Level 1 runs from 1.667 to 3.333: halfway the fade is 0.5.
    const LODDataArray data = Select(1, At(2.5f));
    EXPECT_EQ(data.masks[index], 0b010);
    EXPECT_NEAR(data.fades[index], 0.5f, 1e-3f);
    EXPECT_NEAR(CalculateLODFade(0b010, data.masks[index], data.fades[index]), -0.5f, 1e-3f);
}

TEST_F(LODGroupManagerTest, EightFadedLevelsWarnThatTheLastDoesNotFadeToCulled)
{
    for (bool animated : {false, true})
    {
        SCOPED_TRACE(animated);
        m_Log.Clear();
        LODGroup group;
        group.fadeMode = LODGroup::kFadeCrossFade;
        group.animateCrossFading = animated;
        Fill(group, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f}, std::vector<float>(8, 0.5f));
        const uint32_t index = m_Manager->AddGroup(group);
        EXPECT_EQ(m_Log.Count("Cross-fading from LOD7 to Culled is disabled."), 1u);
        const LODGroupRecord& record = m_Manager->GetRecord(index);
        EXPECT_EQ(record.levelCount, 8u);
        EXPECT_NEAR(record.cullDistance, 1.0f / 0.2f, 1e-4f);
        EXPECT_EQ(record.fadeTags[7], animated ? kLODFadeAnimatedFromPrevious : 0u);
        EXPECT_NE(record.fadeTags[6], 0u);
        m_Manager->RemoveGroup(group);
    }
}

TEST_F(LODGroupManagerTest, BadHeightsSizesAndBiasesSelectDefinedLevels)
{
    // A degenerate size disables fading; a size of 0 culls the group at every distance.
    for (float size : {1e-7f, 0.0f})
    {
        LODGroup group;
        group.size = size;
        group.fadeMode = LODGroup::kFadeCrossFade;
        Fill(group, {0.6f, 0.3f}, {0.5f, 0.5f});
        const uint32_t index = m_Manager->AddGroup(group);
        EXPECT_EQ(m_Manager->GetRecord(index).fadeTags[0], 0u);
        EXPECT_EQ(m_Manager->GetRecord(index).fadeTags[1], 0u);
        if (size == 0.0f)
        {
            EXPECT_EQ(Select(1, At(0.0f)).masks[index], 0);
        }
        m_Manager->RemoveGroup(group);
    }
    // Heights of 0 and below (and not a number) count as 1e-6: finite distances, the last level wide.
    LODGroup zero;
    Fill(zero, {0.5f, 0.0f, -1.0f});
    zero.levels.push_back(LODGroup::Level());
    zero.levels.back().relativeHeight = std::nanf("");
    const uint32_t index = m_Manager->AddGroup(zero);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(m_Manager->GetRecord(index).distances[i], 1e6f) << i;
    EXPECT_EQ(Select(1, At(100.0f)).masks[index], 0b0010);
    // A bias that is not a number counts as 1; a bias of 0 culls everything; a huge one shows level 0.
    m_Manager->SetLODBias(std::nanf(""));
    EXPECT_EQ(m_Manager->GetLODBias(), 1.0f);
    m_Manager->SetLODBias(0.0f);
    EXPECT_EQ(Select(1, At(0.5f)).masks[index], 0);
    m_Manager->SetLODBias(1e30f);
    EXPECT_EQ(Select(1, At(1e6f)).masks[index], 0b0001);
}

TEST_F(LODGroupManagerTest, NineLevelsKeepTheFirstEightWithOneWarning)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        LODGroup group;
        Fill(group, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f});
        const uint32_t index = m_Manager->AddGroup(group);
        EXPECT_EQ(m_Manager->GetRecord(index).levelCount, 8u);
        EXPECT_NEAR(m_Manager->GetRecord(index).cullDistance, 5.0f, 1e-4f);
        EXPECT_EQ(LODGroupCalculateLODMask(group, 108), 0) << "the ninth level's renderer is in no level";
        m_Manager->RemoveGroup(group);
    }
    EXPECT_EQ(m_Log.Count("only the first 8 are used"), 1u);
}

TEST_F(LODGroupManagerTest, GroupsAddedAfterACamerasDataWasMadeAreSelectedAndFreedSlotsAreReused)
{
    LODGroup first, second;
    Fill(first, {0.6f, 0.3f, 0.1f});
    Fill(second, {0.6f, 0.3f, 0.1f});
    m_Manager->AddGroup(first);
    EXPECT_EQ(Select(1, At(2.0f)).count, 2u);
    const uint32_t later = m_Manager->AddGroup(second);
    const LODDataArray grown = Select(1, At(2.0f));
    ASSERT_EQ(grown.count, 3u);
    EXPECT_EQ(grown.masks[later], 0b010);
    // A removed group's slot is zero and goes to the next group added.
    m_Manager->RemoveGroup(first);
    EXPECT_EQ(first.groupIndex, 0u);
    EXPECT_EQ(Select(1, At(2.0f)).masks[1], 0);
    LODGroup third;
    Fill(third, {0.6f});
    EXPECT_EQ(m_Manager->AddGroup(third), 1u);
    // A forced mask is used as it is.
    m_Manager->SetForcedMask(later, 0b101);
    EXPECT_EQ(Select(1, At(2.0f)).masks[later], 0b101);
}

TEST_F(LODGroupManagerTest, TransformMovesAndScalesReachTheRecordThroughTheTwoSystems)
{
    Transform* transform = MakeTransform();
    LODGroup group;
    group.transform = transform;
    group.referencePoint = Vector3f(0.0f, 1.0f, 0.0f);
    Fill(group, {0.5f});
    const uint32_t index = m_Manager->AddGroup(group);
    EXPECT_STREQ(m_Dispatch.GetSystemName(m_Manager->GetPositionRotationSystem()), "kSystemLODGroupPositionRotation");
    EXPECT_STREQ(m_Dispatch.GetSystemName(m_Manager->GetScaleSystem()), "kSystemLODGroupScale");
    EXPECT_NEAR(m_Manager->GetRecord(index).worldReferencePoint.y, 1.0f, 1e-5f);
    transform->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    m_Manager->UpdateTransforms();
    EXPECT_NEAR(m_Manager->GetRecord(index).worldReferencePoint.x, 3.0f, 1e-5f);
    EXPECT_NEAR(m_Manager->GetRecord(index).worldSize, 1.0f, 1e-5f);
    transform->SetLocalScale(Vector3f(1.0f, -4.0f, 2.0f));
    m_Manager->UpdateTransforms();
    EXPECT_NEAR(m_Manager->GetRecord(index).worldSize, 4.0f, 1e-5f);
    EXPECT_NEAR(m_Manager->GetRecord(index).distances[0], 8.0f, 1e-4f);
    EXPECT_NEAR(m_Manager->GetRecord(index).worldReferencePoint.y, -4.0f, 1e-4f);
    m_Manager->RemoveGroup(group);
}

TEST_F(LODGroupManagerTest, TheSelectionSeesTheGroupWhereItsTransformMovedAndScaledIt)
{
    // One level of height 0.5 and size 1 (culled from a scaled distance of 2), seen from
    // (3, 0, -1): at the origin it is culled, moved to (3, 0, 0) it shows, moved on to (3, 3, 0)
    // it is culled again, and there a scale of 4 grows its distances so that it shows.
    Transform* transform = MakeTransform();
    LODGroup group;
    group.transform = transform;
    Fill(group, {0.5f});
    const uint32_t index = m_Manager->AddGroup(group);
    LODParameters p;
    p.fieldOfView = 60.0f;
    p.cameraPosition = Vector3f(3.0f, 0.0f, -1.0f);
    EXPECT_EQ(Select(1, p).masks[index], 0);
    transform->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    m_Manager->UpdateTransforms();
    EXPECT_EQ(Select(1, p).masks[index], 0b1);
    transform->SetPosition(Vector3f(3.0f, 3.0f, 0.0f));
    m_Manager->UpdateTransforms();
    EXPECT_EQ(Select(1, p).masks[index], 0);
    transform->SetLocalScale(Vector3f(4.0f, 4.0f, 4.0f));
    m_Manager->UpdateTransforms();
    EXPECT_EQ(Select(1, p).masks[index], 0b1);
    m_Manager->RemoveGroup(group);
}

TEST_F(LODGroupManagerTest, TheQualityLevelsBiasAndMaximumLevelReachTheProcessManager)
{
    LODGroupManager* previous = SetLODGroupManager(m_Manager.get());
    const QualitySettingsTargets saved = SetQualitySettingsTargets(QualitySettingsTargets());
    SetQualitySettingsTargets(saved);
    ConnectLODGroupManagerToQualitySettings();
    const QualitySettingsTargets targets = SetQualitySettingsTargets(saved);
    ASSERT_NE(targets.setMaximumLODLevel, nullptr);
    ASSERT_NE(targets.setLODBias, nullptr);
    EXPECT_EQ(targets.setTextureMipLimit, saved.setTextureMipLimit) << "the other targets stay";
    targets.setMaximumLODLevel(2);
    targets.setLODBias(0.7f);
    EXPECT_EQ(m_Manager->GetMaximumLODLevel(), 2u);
    EXPECT_EQ(m_Manager->GetLODBias(), 0.7f);
    SetLODGroupManager(previous);
}
