// ObjectUtil's scene-object half over one fixture hierarchy: the hierarchy paths, the lazy walks
// and their enumerator protocol, the look-ups, the transform copies and wrappers, the vector and
// number helpers, the animator wait over a scripted animator, the inside-collider test over a
// scripted collider, the camera's view bounds and the axis setters.
#include <string>
#include <vector>

#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Math/Quaternion.h"
#include "Tests/Game/Util/UtilTestSupport.h"

namespace
{
using Brelloq::ObjectUtil;
using GameTestSupport::Utf8;
using OndrelEngine::Quaternion;
using OndrelEngine::Vector3;
using namespace UtilTestSupport;

// The inherited fixture tree, as the expectations below show it: root holds a (with a1), the
// inactive b (with b1 and b2), two children both named twin, and chain0, from which chain1 to
// chain4 hang one inside the other.
class ObjectUtilTest : public HierarchyTest
{
};

size_t CountOf(const std::string& text, char c)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

TEST_F(ObjectUtilTest, HierarchyPathsNameEachObjectFromItsRootWithSiblingIndices)
{
    // Only the number of slashes is checked for the root, so its own segment is taken as given and
    // the expectations below build on that text.
    const std::string rootPath = Utf8(ObjectUtil::GetHierarchyPath(root));
    EXPECT_EQ(CountOf(rootPath, '/'), 1u) << rootPath;
    EXPECT_EQ(Utf8(ObjectUtil::GetHierarchyPath(nullptr)), "");
    // Each segment is the sibling index, a colon, the name and a slash. Inactive siblings count
    // towards the index: b holds 1, so the twins get 2 and 3, and that index is all that tells
    // their paths apart.
    EXPECT_EQ(Utf8(ObjectUtil::GetHierarchyPath(a1)), rootPath + "0:a/0:a1/");
    EXPECT_EQ(Utf8(ObjectUtil::GetHierarchyPath(twin0)), rootPath + "2:twin/");
    EXPECT_EQ(Utf8(ObjectUtil::GetHierarchyPath(twin1)), rootPath + "3:twin/");
    EXPECT_EQ(Utf8(ObjectUtil::GetObjectPath(chain[1])),
        OndrelEngine::Application::GetActiveSceneName().ToUtf8() + "/" + rootPath + "4:chain0/0:chain1/");
}

TEST_F(ObjectUtilTest, ChildWalksSkipInactiveBranchesUnlessAskedAndRunInPreOrder)
{
    // The second argument asks for the whole subtree and the third for inactive objects. Skipping
    // the inactive b drops b1 and b2 with it.
    EXPECT_EQ(Names(ObjectUtil::GetChildren(root, true, false)), "a a1 twin twin chain0 chain1 chain2 chain3 chain4");
    EXPECT_EQ(Names(ObjectUtil::GetChildren(root, true, true)), "a a1 b b1 b2 twin twin chain0 chain1 chain2 chain3 chain4");
    EXPECT_EQ(Names(ObjectUtil::GetChildren(root, false, false)), "a twin twin chain0");
    // Being under the inactive b does not hide b1 and b2 either, so the walk judges each object by
    // its own flag and not by the state it inherits.
    EXPECT_EQ(Names(ObjectUtil::GetChildren(b, true, false)), "b1 b2"); // the root's own flag does not matter
    // Ancestors come nearest first and end with the root; the starting transform is not among
    // them.
    EXPECT_EQ(Names(ObjectUtil::GetAncestors(chain[4])), "chain3 chain2 chain1 chain0 root");
    EXPECT_EQ(Names(ObjectUtil::GetAncestors(root)), "");
}

TEST_F(ObjectUtilTest, AWalkIsItsOwnFirstEnumeratorAndCopiesItselfAfterwards)
{
    mr::Ref<ObjectUtil::TransformSequence> walk = ObjectUtil::GetChildren(root, false, true);
    // The first request hands back the walk object itself and the second a separate copy, which is
    // why the two pointer checks differ.
    auto first = walk->GetEnumeratorTyped();
    auto second = walk->GetEnumeratorTyped();
    EXPECT_EQ(first.ObjectStart(), walk.ObjectStart());
    EXPECT_NE(second.ObjectStart(), walk.ObjectStart());
    std::string fromSecond;
    // The copy is run to its end before the first enumerator moves. The first still starts at "a",
    // so the two keep separate positions.
    while (second->MoveNext())
        fromSecond += Utf8(second->get_CurrentTyped()->get_name()) + " ";
    EXPECT_EQ(fromSecond, "a b twin twin chain0 ");
    EXPECT_TRUE(first->MoveNext());
    EXPECT_EQ(Utf8(first->get_CurrentTyped()->get_name()), "a");
    // An enumerator runs one way only; another pass needs another enumerator.
    EXPECT_EQ(Thrown([&] { first->Reset(); }), "NotSupportedException");
    // The whole call chain runs inside the lambda, so the exception counts whichever of the calls
    // raises it.
    EXPECT_EQ(Thrown([] { ObjectUtil::GetAncestors(nullptr)->GetEnumeratorTyped()->MoveNext(); }), "NullReferenceException");
}

TEST_F(ObjectUtilTest, LookUpsNeverAnswerTheTransformItselfOrAnInactiveObject)
{
    // This predicate accepts everything, so the answer is simply the first candidate tried. That
    // makes it visible whether the search begins at the transform itself or at its parent.
    auto always = mr::New<ObjectUtil::TransformPredicate>(mr::FromLambda([](TransformRef) { return true; }));
    auto namedChain2 = mr::New<ObjectUtil::TransformPredicate>(mr::FromLambda([](TransformRef t) { return Utf8(t->get_name()) == "chain2"; }));
    EXPECT_EQ(ObjectUtil::FindAncestor(chain[2], always), chain[1]);
    // The only match is the starting transform itself, so the answer is null.
    EXPECT_EQ(ObjectUtil::FindAncestor(chain[2], namedChain2).ObjectStart(), nullptr);
    EXPECT_EQ(ObjectUtil::FindAncestor(chain[4], namedChain2), chain[2]);
    EXPECT_EQ(ObjectUtil::FindAncestor(root, always).ObjectStart(), nullptr);

    EXPECT_EQ(ObjectUtil::FindChildByName(root, u"a1"_ms, true), a1);
    EXPECT_EQ(ObjectUtil::FindChildByName(root, u"a1"_ms, false).ObjectStart(), nullptr);
    // The inactive b is not found although it is a direct child, and b1 below it is not found by
    // the deep search either.
    EXPECT_EQ(ObjectUtil::FindChildByName(root, u"b"_ms, false).ObjectStart(), nullptr);
    EXPECT_EQ(ObjectUtil::FindChildByName(root, u"b1"_ms, true).ObjectStart(), nullptr);
    // With two children of the same name, the one with the lower sibling index wins.
    EXPECT_EQ(ObjectUtil::FindChildByName(root, u"twin"_ms, false), twin0);
    EXPECT_EQ(ObjectUtil::FindChildByName(root, u"A1"_ms, true).ObjectStart(), nullptr); // ordinal
    // A search that finds nothing logs nothing. Checking for 0 here ties the single error counted
    // below to the null parent.
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_EQ(ObjectUtil::FindChildByName(nullptr, u"a"_ms, true).ObjectStart(), nullptr);
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
}

TEST_F(ObjectUtilTest, CopiesAndWrappersEndAtTheSourcesWorldPose)
{
    // a is the parent of a1, so its turned, unevenly scaled pose makes world and local values
    // differ. A copy that merely moved local position and rotation across would miss the source's
    // world pose.
    a->set_localPosition(Vector3(1.0f, 2.0f, 3.0f));
    a->set_localRotation(Quaternion::Euler(Vector3(0.0f, 90.0f, 30.0f)));
    a->set_localScale(Vector3(2.0f, 3.0f, 0.5f));
    chain[2]->set_localPosition(Vector3(-4.0f, 1.0f, 7.0f));
    chain[2]->set_localRotation(Quaternion::Euler(Vector3(10.0f, 20.0f, 40.0f)));
    chain[2]->set_localScale(Vector3(1.5f, 1.5f, 1.5f));

    // The target comes first and the source second. Position and rotation are matched in world
    // space, but scale is compared as the local value, and the target keeps its parent.
    ObjectUtil::CopyTransform(a1, chain[2]);
    EXPECT_TRUE(Near(a1->get_position(), chain[2]->get_position()));
    // Angles are in degrees and go through a quaternion and back, hence the wider tolerance.
    EXPECT_TRUE(Near(a1->get_rotation().get_eulerAngles(), chain[2]->get_rotation().get_eulerAngles(), 1e-2f));
    EXPECT_TRUE(Near(a1->get_localScale(), chain[2]->get_localScale()));
    EXPECT_EQ(a1->get_parent(), a);

    // The world pose is read before the wrap, because the wrap changes the parent it is derived
    // from.
    const Vector3 position = chain[3]->get_position();
    const Vector3 euler = chain[3]->get_rotation().get_eulerAngles();
    TransformRef wrapper = ObjectUtil::WrapInNewParent(chain[3]);
    // The wrapper takes the old place under chain2, chain3 moves under it, and chain4 stays with
    // chain3.
    EXPECT_EQ(wrapper->get_parent(), chain[2]);
    EXPECT_EQ(chain[3]->get_parent(), wrapper);
    EXPECT_EQ(chain[4]->get_parent(), chain[3]);
    EXPECT_TRUE(Near(chain[3]->get_position(), position));
    EXPECT_TRUE(Near(chain[3]->get_rotation().get_eulerAngles(), euler, 1e-2f));
    EXPECT_TRUE(Near(wrapper->get_position(), position));
    EXPECT_TRUE(Near(wrapper->get_localScale(), Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_FALSE(mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(wrapper)));

    mr::Ref<OndrelEngine::GameObject> panelObject = MakeObject("panel", root)->get_gameObject();
    panelObject->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>());
    // The transform is fetched after the component is added, so the wrap is given the one the
    // object holds from then on. A wrapper around a rect transform must be a rect transform too,
    // unlike the plain one above.
    TransformRef panel = panelObject->get_transform();
    EXPECT_TRUE(mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(ObjectUtil::WrapInNewParent(panel))));

    // With no parent given, the clone lands beside its source under chain1 and at the same world
    // position; the second call below names root and gets it.
    mr::Ref<OndrelEngine::GameObject> clone = ObjectUtil::InstantiateLike(chain[2]->get_gameObject(), true, nullptr);
    EXPECT_EQ(clone->get_transform()->get_parent(), chain[1]);
    EXPECT_TRUE(Near(clone->get_transform()->get_position(), chain[2]->get_position()));
    EXPECT_EQ(ObjectUtil::InstantiateLike(chain[2]->get_gameObject(), false, root)->get_transform()->get_parent(), root);

    ObjectUtil::ResetLocalTransform(a);
    EXPECT_TRUE(Near(a->get_localPosition(), Vector3(0, 0, 0)));
    EXPECT_TRUE(Near(a->get_localScale(), Vector3(1, 1, 1)));
}

TEST_F(ObjectUtilTest, VectorAndNumberHelpers)
{
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2. The tolerance
    // of 0 asks for exact results.
    EXPECT_TRUE(Near(ObjectUtil::RoundVector(Vector3(0.5f, 1.5f, -2.5f)), Vector3(0.0f, 2.0f, -2.0f), 0.0f));
    // A component is cleared only when its magnitude is below 0.01, so 0.0099 becomes 0 while
    // -0.01, exactly on the limit, stays.
    EXPECT_TRUE(Near(ObjectUtil::ZeroSmallComponents(Vector3(0.0099f, -0.01f, 0.5f)), Vector3(0.0f, -0.01f, 0.5f), 0.0f));
    // Only 1 counts as true; other non-zero values such as 2 and -1 are false, unlike the
    // language's own conversion.
    const struct
    {
        int32_t value;
        bool asBool;
    } ints[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& row : ints)
        EXPECT_EQ(ObjectUtil::IntToBool(row.value), row.asBool) << row.value;
    EXPECT_EQ(ObjectUtil::BoolToInt(true), 1);
    EXPECT_EQ(ObjectUtil::BoolToInt(false), 0);
    // -3.5 goes to -4; adding a half and rounding down would give -3.
    EXPECT_EQ(ObjectUtil::RoundToInt(-3.5f), -4);
    EXPECT_TRUE(ObjectUtil::IsNaN(std::nanf("")));
    // The first vector is the centre and the second the full size, so the corner is 1 - 4/2 = -1
    // and 2 - 6/2 = -1.
    const OndrelEngine::Rect rect = ObjectUtil::BoundsToRect(OndrelEngine::Bounds(Vector3(1, 2, 3), Vector3(4, 6, 8)));
    EXPECT_EQ(rect.get_x(), -1.0f);
    EXPECT_EQ(rect.get_y(), -1.0f);
    EXPECT_EQ(rect.get_width(), 4.0f);
    // The rectangle has no depth, so the way back restores x and y but leaves centre and size at 0
    // in z.
    const OndrelEngine::Bounds back = ObjectUtil::RectToBounds(rect);
    EXPECT_TRUE(Near(back.get_center(), Vector3(1, 2, 0), 0.0f));
    EXPECT_TRUE(Near(back.get_size(), Vector3(4, 6, 0), 0.0f));
}

TEST_F(ObjectUtilTest, AxisSettersWriteOneComponentAndRefuseAnotherAxis)
{
    // Axes are numbered 0, 1 and 2 for x, y and z; the components not named must keep their
    // values.
    ObjectUtil::SetLocalPositionAxis(a, 1, 5.0f);
    ObjectUtil::SetLocalScaleAxis(a, 2, 3.0f);
    EXPECT_TRUE(Near(a->get_localPosition(), Vector3(0, 5, 0), 0.0f));
    EXPECT_TRUE(Near(a->get_localScale(), Vector3(1, 1, 3), 0.0f));
    int writes = 0;
    auto reader = mr::New<ObjectUtil::VectorReader>(mr::FromLambda([]() { return Vector3(1, 2, 3); }));
    auto writer = mr::New<ObjectUtil::VectorWriter>(mr::FromLambda([&writes](Vector3) { ++writes; }));
    // These are the values just outside the range 0 to 2. Each must log one error and leave the
    // writer uncalled.
    for (int32_t axis : {-1, 3})
        ObjectUtil::SetVectorAxis(reader, writer, axis, 9.0f);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(CountLogOfType(LogType_Error), 2);
}

TEST_F(ObjectUtilTest, MessagesReachOnlyActiveObjects)
{
    ObjectUtil::SendMessageIfActive(a); // no receiver needed
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    // Nothing here switches b3 off; standing under the inactive b is enough for the message to be
    // refused, and the error names the object by its scene path.
    TransformRef hidden = MakeObject("b3", b);
    ObjectUtil::SendMessageIfActive(hidden);
    ASSERT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(CountLog(Utf8(ObjectUtil::GetObjectPath(hidden))), 1);
}

// An animator whose layer 0 reports the scripted transition flags and normalised times, one per
// query, the last repeating.
struct ScriptedAnimator
{
    // The fakes are captureless lambdas turned into plain function pointers, so their script has
    // to be static. Only one ScriptedAnimator can therefore be in use at a time.
    static inline std::vector<bool> transitions;
    static inline std::vector<float> times;
    static inline size_t transitionQueries = 0, timeQueries = 0;
    ScriptingTestHarness::FakeInternalCall inTransition{"OndrelEngine.Animator::IsInTransition", +[](ScriptingObjectPtr, int32_t) -> bool {
        // The index stops at the last entry, so later queries repeat it. The list must not be
        // empty, or size() - 1 would wrap round and the read would go out of bounds.
        return transitions[std::min(transitionQueries++, transitions.size() - 1)];
    }};
    ScriptingTestHarness::FakeInternalCall state{"OndrelEngine.Animator::GetCurrentAnimatorStateInfo",
        +[](ScriptingObjectPtr, int32_t) -> OndrelEngine::AnimatorStateInfo {
            OndrelEngine::AnimatorStateInfo info{};
            info.m_NormalizedTime = times[std::min(timeQueries++, times.size() - 1)];
            return info;
        }};
    ScriptedAnimator(std::vector<bool> inTransitions, std::vector<float> normalizedTimes)
    {
        transitions = std::move(inTransitions);
        times = std::move(normalizedTimes);
        // The counters outlive the object, so each new script must start them from zero.
        transitionQueries = timeQueries = 0;
    }
};

int FramesOf(mr::Ref<ObjectUtil::RoutineSequence> wait)
{
    auto steps = wait->GetEnumeratorTyped();
    int frames = 0;
    // The limit of 100 ends the loop for a wait that never finishes, which then reports 100 frames
    // instead of hanging the test.
    while (steps->MoveNext() && frames < 100)
    {
        // Each step yields null, which the count takes as one frame of waiting.
        EXPECT_EQ(steps->get_CurrentTyped().ObjectStart(), nullptr);
        ++frames;
    }
    return frames;
}

TEST_F(ObjectUtilTest, AnimatorWaitLastsAFrameEvenWhenTheStateHasFinished)
{
    StandIns standIns;
    mr::Ref<OndrelEngine::Animator> animator = standIns.Make<OndrelEngine::Animator>();
    {
        ScriptedAnimator scripted({false}, {1.5f});
        EXPECT_EQ(FramesOf(ObjectUtil::WaitForAnimatorState(animator, 0)), 1);
        EXPECT_EQ(ScriptedAnimator::transitionQueries, 1u); // asked only after the first frame
    }
    {
        // In a transition for two checks, then the state plays from 0.5 to 1.
        ScriptedAnimator scripted({true, true, false}, {0.5f, 0.99f, 1.0f});
        // Frame 1 comes before any check. The two transition answers cost frames 2 and 3, the
        // times 0.5 and 0.99 cost frames 4 and 5, and the time 1.0 ends the wait.
        EXPECT_EQ(FramesOf(ObjectUtil::WaitForAnimatorState(animator, 0)), 5);
    }
}

// A collider with the scripted bounds that counts its casts and answers them with `struck`.
struct ScriptedCollider
{
    static inline OndrelEngine::Bounds bounds;
    static inline bool struck = false;
    static inline int casts = 0;
    static inline float lastDistance = 0.0f;
    ScriptingTestHarness::FakeInternalCall boundsCall{"OndrelEngine.Collider::INTERNAL_get_bounds",
        +[](ScriptingObjectPtr, OndrelEngine::Bounds& value) { value = bounds; }};
    ScriptingTestHarness::FakeInternalCall cast{"OndrelEngine.Collider::INTERNAL_CALL_Internal_Raycast",
        +[](ScriptingObjectPtr, OndrelEngine::Ray&, OndrelEngine::RaycastHit& hit, float distance) -> bool {
            ++casts;
            lastDistance = distance;
            // The hit is an output of the native call, so it is filled even when nothing was
            // struck.
            hit = OndrelEngine::RaycastHit{};
            return struck;
        }};
    ScriptedCollider()
    {
        // Centre (1, 1, 1) with size 2 spans 0 to 2 on each axis. The struck flag is not reset
        // here, so a test sets it before relying on it.
        bounds = OndrelEngine::Bounds(Vector3(1, 1, 1), Vector3(2, 2, 2));
        casts = 0;
    }
};

TEST_F(ObjectUtilTest, APointIsInsideWhenTheRayToTheCentreStrikesNothing)
{
    ScriptedCollider scripted;
    StandIns standIns;
    mr::Ref<OndrelEngine::Collider> collider = standIns.Make<OndrelEngine::BoxCollider>();
    ScriptedCollider::struck = true;
    // The point is the centre itself, so the answer is true without a cast, even though the script
    // would report a strike.
    EXPECT_TRUE(ObjectUtil::IsPointInsideCollider(collider, Vector3(1, 1, 1)));
    EXPECT_EQ(ScriptedCollider::casts, 0); // no zero-length ray
    // From (1, 5, 1) the centre is 4 away. A strike on the way means the surface lies between the
    // two, so the point is outside.
    EXPECT_FALSE(ObjectUtil::IsPointInsideCollider(collider, Vector3(1, 5, 1)));
    EXPECT_FLOAT_EQ(ScriptedCollider::lastDistance, 4.0f);
    ScriptedCollider::struck = false;
    // Half a unit from the centre nothing is struck, so the point is inside. That makes two casts,
    // one for each point off the centre.
    EXPECT_TRUE(ObjectUtil::IsPointInsideCollider(collider, Vector3(1, 1.5f, 1)));
    EXPECT_EQ(ScriptedCollider::casts, 2);
}

TEST_F(ObjectUtilTest, CameraViewBoundsCoverTheOrthographicView)
{
    FakeScreen screen(1024, 768);
    ScriptingTestHarness::FakeInternalCall size{"OndrelEngine.Camera::get_orthographicSize()", +[](ScriptingObjectPtr) { return 5.0f; }};
    a->set_localPosition(Vector3(3, 4, 5));
    mr::Ref<OndrelEngine::Camera> camera = mr::As<OndrelEngine::Camera>(mr::Ref<mr::Object>(a->get_gameObject()->AddComponent(mr::TypeOf<OndrelEngine::Camera>())));
    ASSERT_TRUE(camera);
    // Moving the parent separates world from local: the world centre becomes (3 + 10, 4, 5), while
    // the local one stays (3, 4, 5).
    root->set_localPosition(Vector3(10, 0, 0));
    const OndrelEngine::Bounds world = ObjectUtil::GetCameraViewBounds(camera);
    // The height is twice the orthographic size, 10, and the width is 10 × 1024 / 768 = 13.3333;
    // the view has no depth.
    EXPECT_TRUE(Near(world.get_size(), Vector3(13.3333f, 10.0f, 0.0f)));
    EXPECT_TRUE(Near(world.get_center(), Vector3(13, 4, 5)));
    EXPECT_TRUE(Near(ObjectUtil::GetCameraViewBoundsLocal(camera).get_center(), Vector3(3, 4, 5)));
}
} // namespace
