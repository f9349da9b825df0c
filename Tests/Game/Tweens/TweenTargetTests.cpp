// The tween targets in the harness at 1/60 s frames: the level table, the legacy animation's
// refusal, the material resolution (a private copy per object, the asset kept elsewhere) and its
// errors, the angle steps and offset moves over repeated activations, a position tween's timing,
// and the rotation and scale tweens' return.
#include <cmath>
#include <string>

#include "Game/Tweens/AnimationTimeTween.h"
#include "Game/Tweens/MaterialTweenBase.h"
#include "Game/Tweens/RotationTween.h"
#include "Game/Tweens/Vector3TweenBase.h"
#include "Managed/OndrelEngine/AnimationModule/Animation.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::EaseType;
using GameFixture::AccessorProbeTween;
using OndrelEngine::Quaternion;
using OndrelEngine::Vector3;

// Compares each axis on its own and includes the bound, so with the default tolerance a value off
// by up to 0.001 per axis passes. A NaN in either vector makes its comparison false, which fails
// the test rather than slipping through.
bool Near(Vector3 a, Vector3 b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

class TweenTargetTest : public TweenTestSupport::TweenTest
{
public:
    template <class T>
    mr::Ref<T> Awake(GameObject& gameObject)
    {
        mr::Ref<T> tween = Add<T>(gameObject);
        return tween;
    }
    mr::Ref<OndrelEngine::Transform> TransformOf(GameObject& gameObject) { return GameTestSupport::Wrap<OndrelEngine::GameObject>(gameObject)->get_transform(); }
    // A renderer on the object whose first slot holds the material.
    void Renderer(GameObject& gameObject, ::Material* material)
    {
        // The renderer is built on the native side and reset before it joins the object. The slot
        // count is set before the material because index 0 has to exist first, and the slot takes
        // the material by instance ID, not by pointer.
        auto* renderer = static_cast<::MeshRenderer*>(Object::Produce(&ClassType::MeshRenderer, &ClassType::MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        gameObject.AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
    }
    static mr::Ref<OndrelEngine::Material> SharedMaterialOf(GameObject& gameObject)
    {
        // Callers compare the ObjectStart of these results, so what matters is which material the
        // slot holds, not whether two materials look alike.
        return GameTestSupport::Wrap<OndrelEngine::GameObject>(gameObject)->GetComponent<OndrelEngine::Renderer>()->get_sharedMaterial();
    }
};

TEST_F(TweenTargetTest, SetLevelSetsTheLoudEndOfAFade)
{
    mr::Ref<AccessorProbeTween> fade = Add<AccessorProbeTween>(harness.NewGameObject("fade"));
    const struct
    {
        float from, to, expectedFrom, expectedTo;
        // A zero marks the silent end and the level goes to the other one. With 0 and 0 the end is
        // raised to 0.8, a fade in; with 0.3 and 0 the start becomes 0.8, a fade out. With 0.3 and
        // 0.5 there is no silent end, so both stay and one error is logged.
        int errors;
    } rows[] = {{0.0f, 0.0f, 0.0f, 0.8f, 0}, {0.3f, 0.0f, 0.8f, 0.0f, 0}, {0.3f, 0.5f, 0.3f, 0.5f, 1}};
    for (const auto& row : rows)
    {
        fade->from = row.from;
        fade->to = row.to;
        // Errors are counted as a difference per row because the probe has nothing to animate and
        // has already logged an error of its own when it woke.
        const int before = Errors();
        fade->SetLevel(0.8f);
        EXPECT_EQ(fade->from, row.expectedFrom) << row.from << " " << row.to;
        EXPECT_EQ(fade->to, row.expectedTo) << row.from << " " << row.to;
        EXPECT_EQ(Errors() - before, row.errors);
    }
    EXPECT_EQ(Count("FloatTweenBehaviour: neither end is silent, from 0.3 to 0.5"), 1);
}

TEST_F(TweenTargetTest, AnimationTimeNeedsExactlyOneClip)
{
    // Static so that the lambda can read it without a capture; a capturing lambda would not
    // convert to the plain function pointer the fake needs.
    static int32_t clips = 2;
    ScriptingTestHarness::FakeInternalCall clipCount{"OndrelEngine.Animation::GetClipCount()", +[](ScriptingObjectPtr) { return clips; }};
    ScriptingTestHarness::FakeInternalCall play{"OndrelEngine.Animation::PlayDefaultAnimation(OndrelEngine.PlayMode)", +[](ScriptingObjectPtr, int32_t) {
        // A call to play leaves a line in the recorded frames, which is how the empty TakeFrames
        // below proves that the clip was never started.
        ScriptFixture::Record("played");
        return true;
    }};
    GameObject& withTwo = Sleeping("twoClips");
    StandInOn<OndrelEngine::Animation>(withTwo);
    mr::Ref<Brelloq::AnimationTimeTween> tween = Add<Brelloq::AnimationTimeTween>(withTwo);
    Wake(withTwo);
    mr::Ref<Brelloq::AnimationTimeTween> bare = Add<Brelloq::AnimationTimeTween>(harness.NewGameObject("noAnimation"));
    // Both targets are read before the errors are counted, so a getter that tried to resolve again
    // and logged again would push the count past 2.
    EXPECT_EQ(tween->get_Target().ObjectStart(), nullptr);
    EXPECT_EQ(bare->get_Target().ObjectStart(), nullptr);
    EXPECT_EQ(Count("AnimationTimeTween: the object needs a legacy animation with exactly one clip"), 2) << "one error each, and no second one";
    EXPECT_EQ(Errors(), 2);
    EXPECT_TRUE(TakeFrames().empty()) << "nothing was played";
    EXPECT_EQ(tween->to, 1.0f);
}

TEST_F(TweenTargetTest, AMaterialAssetIsCopiedForTheTweensObjectOnly)
{
    // The copy's name ends in a random number; fixing it at 1234 makes the name predictable,
    // "Stone" becoming "Stone1234".
    ScriptingTestHarness::FakeInternalCall random{"OndrelEngine.Random::RandomRangeInt(System.Int32,System.Int32)", +[](int32_t, int32_t) { return 1234; }};
    ::Material* stone = ::Material::ProduceInitialized();
    stone->SetName("Stone");
    stone->SetCustomRenderQueue(2450);
    GameObject& tweened = Sleeping("tweened");
    GameObject& child = harness.NewGameObject("child");
    // The child is attached before the wake, since that is when the copy is handed to the
    // renderers of the object and its descendants.
    TransformOf(child)->SetParent(TransformOf(tweened), false);
    GameObject& other = harness.NewGameObject("other");
    Renderer(tweened, stone);
    Renderer(child, stone);
    Renderer(other, stone);
    // Taken from the object outside the tweened hierarchy, whose slot must still hold the asset
    // after the wake. Its alpha is read now, to be compared once the tween has written.
    mr::Ref<OndrelEngine::Material> asset = SharedMaterialOf(other);
    const float assetAlpha = asset->get_color().a;
    mr::Ref<Brelloq::MaterialAlphaTween> tween = Add<Brelloq::MaterialAlphaTween>(tweened);
    // The tween is handed the asset directly instead of finding it through the renderer, and the
    // renderers' slots must still be switched to the copy.
    tween->useRenderer = false;
    tween->material = asset;
    Wake(tweened);

    mr::Ref<OndrelEngine::Material> copy = SharedMaterialOf(tweened);
    // Fatal on purpose: if both were the same material, the write of 0.25 below would land on the
    // asset and the later checks would mean nothing.
    ASSERT_NE(copy.ObjectStart(), asset.ObjectStart());
    EXPECT_EQ(SharedMaterialOf(child).ObjectStart(), copy.ObjectStart()) << "one copy for the object and its descendants";
    EXPECT_EQ(SharedMaterialOf(other).ObjectStart(), asset.ObjectStart());
    EXPECT_EQ(GameTestSupport::Utf8(copy->get_name()), "Stone1234");
    EXPECT_EQ(copy->get_renderQueue(), 2450);
    ASSERT_NE(tween->get_Target().ObjectStart(), nullptr);
    tween->get_Target()->set_Value(0.25f);
    EXPECT_FLOAT_EQ(copy->get_color().a, 0.25f);
    EXPECT_FLOAT_EQ(asset->get_color().a, assetAlpha);

    // A float property the material lacks: the name and the path, and no target.
    GameObject& missing = Sleeping("missing");
    Renderer(missing, stone);
    mr::Ref<Brelloq::MaterialFloatTween> floatTween = Add<Brelloq::MaterialFloatTween>(missing);
    floatTween->propertyName = u"_Glow"_ms;
    floatTween->useSharedMaterial = true;
    Wake(missing);
    EXPECT_EQ(floatTween->get_Target().ObjectStart(), nullptr);
    EXPECT_EQ(Count("MaterialFloatTween: no material property \"_Glow\" on /0:missing/"), 1);
    // No renderer to use and no material: one error.
    GameObject& nothing = Sleeping("nothing");
    mr::Ref<Brelloq::MaterialFloatTween> unresolved = Add<Brelloq::MaterialFloatTween>(nothing);
    unresolved->useRenderer = false;
    Wake(nothing);
    EXPECT_EQ(Count("MaterialTween: no renderer to use and no material set"), 1);
    // The copy came into being during this test, so the test destroys it after the last check that
    // reads it.
    OndrelEngine::Object::DestroyImmediate(copy);
}

TEST_F(TweenTargetTest, AngleStepsAndOffsetsRepeatOnEachActivation)
{
    GameObject& dial = harness.NewGameObject("dial");
    mr::Ref<Brelloq::AngleStepTween> step = Add<Brelloq::AngleStepTween>(dial);
    step->easing = EaseType::Linear;
    // The step angle is left at its default, and each activation goes on from where the last one
    // ended: 0 to 90, then 90 to 180. A pass lasts about 60 frames, so 70 leave room for it to
    // finish before the next activation.
    for (float expected : {90.0f, 180.0f})
    {
        step->Activate();
        Frames(70);
        EXPECT_NEAR(TransformOf(dial)->get_localEulerAngles().z, expected, 0.05f);
    }

    // Local +Z of an object turned 90 degrees about Y is world +X.
    GameObject& slider = Sleeping("slider");
    // The turn, direction and distance are all in place before the wake, so initialisation already
    // sees them.
    TransformOf(slider)->set_localRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    mr::Ref<Brelloq::OffsetMoveTween> move = Add<Brelloq::OffsetMoveTween>(slider);
    move->direction = Vector3(0.0f, 0.0f, 1.0f);
    move->distance = 2.0f;
    move->easing = EaseType::Linear;
    Wake(slider);
    for (float expectedX : {2.0f, 4.0f})
    {
        move->Activate();
        Frames(70);
        EXPECT_TRUE(Near(TransformOf(slider)->get_localPosition(), Vector3(expectedX, 0.0f, 0.0f))) << expectedX;
    }
    // Writing the turned direction back would turn it again on the second activation: +Z becomes
    // +X, then +X becomes -Z, and the slider would end at (2, 0, -2) instead of (4, 0, 0).
    EXPECT_TRUE(Near(move->direction, Vector3(0.0f, 0.0f, 1.0f))) << "the serialized direction is kept";
}

TEST_F(TweenTargetTest, PositionTweenReachesItsEndAtTheFrameTheEasingSays)
{
    GameObject& block = harness.NewGameObject("block");
    mr::Ref<Brelloq::LocalPositionTween> tween = Add<Brelloq::LocalPositionTween>(block);
    tween->easing = EaseType::Linear;
    EXPECT_TRUE(Near(tween->savedValue, Vector3(0.0f, 0.0f, 0.0f)));
    // Moved only after the tween has woken and stored the origin. The end is never set here, so
    // the pass runs from 6 back to that stored value.
    TransformOf(block)->set_localPosition(Vector3(6.0f, 0.0f, 0.0f));
    tween->from = Vector3(6.0f, 0.0f, 0.0f);
    tween->Activate();
    Frames(30);
    const float halfway = TransformOf(block)->get_localPosition().x;
    // Linear from 6 to 0 over 60 frames is 0.1 per frame, so 30 frames give about 3. The window of
    // 0.5 either side allows about five frames of start delay or drift.
    EXPECT_GT(halfway, 2.5f);
    EXPECT_LT(halfway, 3.5f);
    Frames(40);
    EXPECT_TRUE(Near(TransformOf(block)->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f))) << "back at the stored position";
    EXPECT_FALSE(tween->get_IsRunning());

    // Rotation and scale return to what they had at initialisation.
    GameObject& turned = harness.NewGameObject("turned");
    mr::Ref<Brelloq::RotationTween> rotation = Add<Brelloq::RotationTween>(turned);
    mr::Ref<Brelloq::ScaleTween> scale = Add<Brelloq::ScaleTween>(turned);
    // Both tweens woke while the object had no rotation and unit scale. Changing the transform
    // afterwards leaves those stored ends alone, and only the starts are set to the new pose.
    TransformOf(turned)->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 120.0f));
    TransformOf(turned)->set_localScale(Vector3(3.0f, 3.0f, 3.0f));
    rotation->from = TransformOf(turned)->get_localRotation();
    scale->from = Vector3(3.0f, 3.0f, 3.0f);
    rotation->Activate();
    scale->Activate();
    Frames(70);
    // Measured as an angle because a quaternion and its negative are the same rotation, which a
    // comparison by component would miss.
    EXPECT_NEAR(Quaternion::Angle(TransformOf(turned)->get_localRotation(), Quaternion::get_identity()), 0.0f, 0.1f);
    EXPECT_TRUE(Near(TransformOf(turned)->get_localScale(), Vector3(1.0f, 1.0f, 1.0f)));
}

// The position tween writes its transform itself only while its own accessor is the target; a
// target set afterwards gets every value instead, and the transform stays where it is.
TEST_F(TweenTargetTest, PositionTweenWritesTheTargetItIsGiven)
{
    GameObject& block = harness.NewGameObject("block");
    mr::Ref<Brelloq::LocalPositionTween> tween = Add<Brelloq::LocalPositionTween>(block);
    tween->easing = EaseType::Linear;
    tween->from = Vector3(0.0f, 0.0f, 0.0f);
    tween->to = Vector3(4.0f, 0.0f, 0.0f);
    // SetProgress writes at once, with no activation or frame: halfway from 0 to 4 is 2.
    tween->SetProgress(0.5f);
    EXPECT_TRUE(Near(TransformOf(block)->get_localPosition(), Vector3(2.0f, 0.0f, 0.0f)));

    // Starts at -1, a value the tween never produces, so any write shows. The accessor keeps the
    // address of this local and must not be called after the test body returns.
    Vector3 written(-1.0f, -1.0f, -1.0f);
    Vector3* cell = &written;
    tween->set_Target(mr::New<Brelloq::ValueAccessor<Vector3>>(mr::New<System::Func<Vector3>>(mr::FromLambda([cell]() { return *cell; })),
        mr::New<System::Action<Vector3>>(mr::FromLambda([cell](Vector3 value) { *cell = value; }))));
    tween->SetProgress(1.0f);
    EXPECT_TRUE(Near(written, Vector3(4.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Near(TransformOf(block)->get_localPosition(), Vector3(2.0f, 0.0f, 0.0f))) << "the transform is no longer the target";
    tween->set_Target(nullptr);
    // Progress 0 would write 0 to whatever is still bound, so the cell staying at 4 and the
    // transform at 2 shows that neither was touched.
    tween->SetProgress(0.0f);
    EXPECT_TRUE(Near(written, Vector3(4.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Near(TransformOf(block)->get_localPosition(), Vector3(2.0f, 0.0f, 0.0f))) << "no target, no write";
}

TEST_F(TweenTargetTest, AnchoredPositionNeedsAUiRectangle)
{
    // The object is active, so the tween wakes and logs its error inside Add. The total of 1 is
    // taken after the target has been read, so the read must not log again.
    mr::Ref<Brelloq::AnchoredPositionTween> tween = Add<Brelloq::AnchoredPositionTween>(harness.NewGameObject("plain"));
    EXPECT_EQ(tween->get_Target().ObjectStart(), nullptr);
    EXPECT_EQ(Count("AnchoredPositionTween: the object has no UI rectangle"), 1);
    EXPECT_EQ(Errors(), 1);
}
} // namespace
