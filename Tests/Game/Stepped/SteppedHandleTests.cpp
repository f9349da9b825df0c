// The stepped groups' drag handles over the drag handle fixture's scene: a handle whose target is
// no group, a blocked group that ignores the handle, the highlight's material and end value, and
// the drag-rotate handler's threshold (an offset of exactly 0.3 turns nothing and keeps
// lastOffset) and its quarter turn per 90 degrees swept about the camera's forward.
#include <cmath>
#include <functional>
#include <vector>

#include "Game/Behaviours/ActivationIndicator.h"
#include "Game/Stepped/StepRotator.h"
#include "Game/Stepped/SteppedValueHandle.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/Interaction/HandleTestSupport.h"
#include "Tests/Support/Managed/GameFixture/SteppedFixture.h"

namespace
{
using HandleTestSupport::TransformRef;
using OndrelEngine::Vector3;

class SteppedHandleTest : public HandleTestSupport::HandleTest
{
protected:
    // A handle of type H on the grab layer under the group object (started, unsmoothed).
    // prepare runs on the handle's object and the handle before anything starts.
    template <class G, class H>
    std::pair<mr::Ref<G>, mr::Ref<H>> GroupWithHandle(const std::function<void(TransformRef, mr::Ref<H>)>& prepare = nullptr)
    {
        TransformRef groupObject = Object("Group", nullptr, Vector3(), 0, false);
        mr::Ref<G> group = Add<G>(Native(groupObject));
        if constexpr (std::is_base_of_v<Brelloq::SteppedValueAnimator, G>)
            group->smoothed = false;
        TransformRef handleObject = Object("Handle", groupObject, Vector3(), kGrabLayer);
        Box(handleObject);
        mr::Ref<H> handle = Add<H>(Native(handleObject));
        if (prepare)
            prepare(handleObject, handle);
        Native(groupObject).Activate();
        // A group is prepared by the scene set-up, which this scene has not got.
        if constexpr (std::is_base_of_v<Brelloq::SteppedValueAnimator, G>)
        {
            group->Initialize();
            group->Start();
        }
        Frames(1);
        return {group, handle};
    }

    mr::Ref<Brelloq::ActivationIndicator> indicator;

    // A sliding group whose handle (glow factor 2.5) and the handle's child each render with one
    // of the indicator's materials (glows in list order; -1: a material the indicator lacks).
    std::pair<mr::Ref<GameFixture::SlidingGroup>, mr::Ref<Brelloq::SteppedValueHandle>> HighlightedHandle(
        const std::vector<float>& glows, int handleUses, int childUses)
    {
        indicator = Add<Brelloq::ActivationIndicator>(harness.NewGameObject("Indicator"));
        indicator->materials = mr::New<System::Collections::Generic::List<mr::Ref<OndrelEngine::Material>>>();
        std::vector<::Material*> natives;
        for (float glow : glows)
        {
            ::Material* material = ::Material::ProduceInitialized();
            natives.push_back(material);
            mr::Ref<OndrelEngine::Material> managed = GameTestSupport::Wrap<OndrelEngine::Material>(*material);
            managed->SetFloat(u"_Glow"_ms, glow);
            indicator->materials->Add(managed);
        }
        ::Material* stray = ::Material::ProduceInitialized();
        auto renderWith = [&](TransformRef on, int index) {
            auto* renderer = static_cast<::MeshRenderer*>(Object::Produce(&ClassType::MeshRenderer, &ClassType::MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
            renderer->Reset();
            Native(on).AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial((index >= 0 ? natives[static_cast<size_t>(index)] : stray)->GetInstanceID(), 0);
        };
        return GroupWithHandle<GameFixture::SlidingGroup, Brelloq::SteppedValueHandle>(
            [&](TransformRef handleObject, mr::Ref<Brelloq::SteppedValueHandle> made) {
                made->glowFactor = 2.5f;
                renderWith(handleObject, handleUses);
                renderWith(Object("HandleChild", handleObject), childUses);
            });
    }
    void TearDown() override
    {
        indicator = nullptr;
        HandleTest::TearDown();
    }
};

TEST_F(SteppedHandleTest, AHandleWhoseTargetIsNoGroupLogsOnceAndNeverHighlights)
{
    const int before = Errors();
    auto [lever, handle] = GroupWithHandle<GameFixture::Lever, Brelloq::SteppedValueHandle>();
    EXPECT_EQ(Errors() - before, 1);
    EXPECT_EQ(Count("SteppedValueHandle: the handle's target is no stepped value group"), 1);
    EXPECT_FALSE(handle->group);
    EXPECT_FALSE(handle->highlight);
    handle->SetHighlight(true);
    Drag(500, 500, 50.0f);
    EXPECT_FALSE(handle->highlight);
    EXPECT_EQ(Errors() - before, 1);
}

TEST_F(SteppedHandleTest, ABlockedGroupBlocksItsHandle)
{
    auto [group, handle] = GroupWithHandle<GameFixture::SlidingGroup, Brelloq::SteppedValueHandle>();
    ASSERT_EQ(handle->group, group);
    EXPECT_FALSE(handle->IsBlocked());
    Brelloq::AppFlowManager::SetInteractionEnabled(false);
    EXPECT_TRUE(handle->IsBlockedByOwner()) << "the group is blocked while interaction is off";
    EXPECT_TRUE(handle->IsBlocked());
    Brelloq::AppFlowManager::SetInteractionEnabled(true);
    EXPECT_FALSE(handle->IsBlocked());
}

// Each row: the glow of the indicator's materials, in list order, which of them the handle's own
// renderer and its child's renderer use (-1: none), and the material the highlight should take.
TEST_F(SteppedHandleTest, TheHighlightTakesTheFirstIndicatorMaterialUnderTheHandleAndGlowsByItsFactor)
{
    // The materials here have no shader; a highlight material's shader has the glow property.
    ScriptingTestHarness::FakeInternalCall hasProperty{"OndrelEngine.Material::HasProperty(System.Int32)", +[](mr::Ref<OndrelEngine::Material>, int32_t) { return true; }};
    const struct
    {
        std::vector<float> glows;
        int handleUses, childUses, chosen;
    } rows[] = {
        {{0.2f, 0.4f, 0.6f}, 2, 1, 1}, // list order decides, not the renderers' order
        {{0.2f, 0.4f, 0.6f}, 2, -1, 2}, // only the handle's own renderer
        {{0.2f, 0.4f}, -1, 0, 0},       // a renderer below the handle counts
        {{0.2f}, -1, -1, -1},           // no renderer uses one: no highlight
        {{}, -1, -1, -1},               // an empty list
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "materials " << row.glows.size() << ", handle " << row.handleUses << ", child " << row.childUses);
        NewScene();
        const int before = Errors();
        const int missingBefore = Count("SteppedValueHandle: no highlight material under the handle");
        auto [group, handle] = HighlightedHandle(row.glows, row.handleUses, row.childUses);
        ASSERT_EQ(handle->group, group);
        if (row.chosen < 0)
        {
            EXPECT_FALSE(handle->highlight);
            EXPECT_EQ(Errors() - before, 1);
            EXPECT_EQ(Count("SteppedValueHandle: no highlight material under the handle") - missingBefore, 1);
            continue;
        }
        ASSERT_TRUE(handle->highlight);
        EXPECT_EQ(Errors() - before, 0);
        EXPECT_EQ(handle->highlight->material.ObjectStart(), indicator->materials->get_Item(row.chosen).ObjectStart());
        EXPECT_EQ(GameTestSupport::Utf8(handle->highlight->propertyName), "_Glow");
        EXPECT_FALSE(handle->highlight->useRenderer);
        EXPECT_FLOAT_EQ(handle->highlight->to, row.glows[static_cast<size_t>(row.chosen)] * 2.5f);
        EXPECT_EQ(handle->highlight->speed, 3.0f);
        EXPECT_EQ(static_cast<int>(handle->highlight->easing), 1);
        // The tween animates a private copy of the chosen material on the renderers that use it.
        ASSERT_TRUE(handle->highlight->get_Target());
        handle->highlight->get_Target()->set_Value(7.0f);
        EXPECT_EQ(handle->highlight->get_Target()->get_Value(), 7.0f);
        EXPECT_EQ(indicator->materials->get_Item(row.chosen)->GetFloat(u"_Glow"_ms), row.glows[static_cast<size_t>(row.chosen)]);
    }
}

// While its group is blocked a handle's drags move nothing and switch no highlight on, and the
// highlight's switch (what the pointer entering the handle calls) leaves it off.
TEST_F(SteppedHandleTest, ABlockedGroupIgnoresDragsAndTheHighlight)
{
    auto [group, handle] = HighlightedHandle({0.4f}, 0, -1);
    ASSERT_TRUE(handle->highlight);
    const float start = group->value;
    Brelloq::AppFlowManager::SetInteractionEnabled(false);
    Drag(500, 500, 100.0f);
    Frames(2);
    EXPECT_EQ(group->value, start);
    EXPECT_FALSE(group->isHeld);
    EXPECT_FALSE(handle->highlight->get_State());
    handle->setHighlight->Invoke(true);
    EXPECT_FALSE(handle->highlight->get_State());
    Brelloq::AppFlowManager::SetInteractionEnabled(true);
    handle->setHighlight->Invoke(true);
    EXPECT_TRUE(handle->highlight->get_State());
    handle->setHighlight->Invoke(false);
    EXPECT_FALSE(handle->highlight->get_State());
}

TEST_F(SteppedHandleTest, TheDragRotateHandlerTurnsOnlyBeyondItsThreshold)
{
    auto [group, handle] = GroupWithHandle<Brelloq::StepRotator, Brelloq::DragRotateHandler>();
    ASSERT_EQ(handle->group.ObjectStart(), group.ObjectStart());
    EXPECT_EQ(handle->dragThreshold, 0.3f);
    EXPECT_EQ(handle->glowFactor, 1.5f);
    mr::Ref<Gestures::TransformGesture> gesture = handle->GetComponent<Gestures::TransformGesture>();
    handle->targetCenter = Vector3();
    handle->lastOffset = Vector3(1, 0, 0);
    const float start = group->value;

    // Exactly 0.3 from the centre: nothing turns and lastOffset stays.
    gesture->worldCenter = Vector3(0, 0, 0.3f);
    handle->OnDrag(gesture);
    EXPECT_EQ(handle->lastOffset.x, 1.0f);
    EXPECT_EQ(group->value, start);

    // A quarter turn swept about the camera's forward (straight down): one step.
    gesture->worldCenter = Vector3(0, 0, 1);
    handle->OnDrag(gesture);
    EXPECT_EQ(handle->lastOffset.z, 1.0f);
    EXPECT_NEAR(group->value, start + 1.0f, 1e-4f);
}
} // namespace
