// [Animation] The legacy curve binding and blending: curve identities against an outside xxHash,
// the attribute grammar of transforms, game objects, materials and animators, the weights of
// states and layers, the value writes of each kind and the general and additive paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace legacy_animation_test
{
namespace
{
// The system interpreter when it has the xxhash module (python3-xxhash), else empty.
std::string XxhashPython()
{
    // The candidates are tried in order and the first whose import succeeds is returned. The
    // second is an absolute path, which does not depend on the search path of the shell.
    for (const char* candidate : {"python3", "/usr/bin/python3"})
    {
        // The exit status is the whole answer: it is 0 only when the interpreter starts and the
        // import works, and both output streams are dropped to keep the test log readable.
        const std::string probe = std::string(candidate) + " -c 'import xxhash' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return candidate;
    }
    // An empty string tells the caller to skip the test, so a machine without the module reports
    // no failure.
    return std::string();
}

// Hashes 1000 random paths in a separate Python process and compares the results line by line with
// ComputeLegacyCurveHash, so the expected values do not come from the code under test.
TEST(LegacyCurveIdentity, MatchesXxhashOfPathAndAttribute)
{
    const std::string python = XxhashPython();
    if (python.empty())
        GTEST_SKIP() << "python3-xxhash is not installed";
    // The fixed seed yields the same paths on every run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    // The alphabet has no newline, because each path is written as one line of the input file.
    // Drawing modulo sizeof - 1 leaves out the terminating null.
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ /.";
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i)
    {
        std::string path;
        // Lengths run from 0 to 39, so empty paths can occur too; they become empty lines, which
        // the script still hashes.
        const size_t length = random() % 40;
        for (size_t c = 0; c < length; ++c)
            path += alphabet[random() % (sizeof(alphabet) - 1)];
        paths.push_back(path);
    }
    char folder[] = "/tmp/ondrel-xxh-XXXXXX";
    // mkdtemp writes the generated name over the X characters, which is why folder is a writable
    // array and not a pointer to a literal.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string input = std::string(folder) + "/paths.txt", output = std::string(folder) + "/hashes.txt";
    {
        // The inner scope closes the stream before Python is started; without it part of the list
        // could still sit in the buffer.
        std::ofstream out(input);
        for (const std::string& path : paths)
            out << path << '\n';
    }
    // Each identity: XXH32(path) ^ 4 (Transform) ^ XXH32("m_LocalPosition"), 0 and 1 read as 2.
    const std::string script = "import sys, xxhash\n"
                               "a = xxhash.xxh32(b'm_LocalPosition', seed=0x8f37154b).intdigest()\n"
                               "for line in open(sys.argv[1], 'rb').read().split(b'\\n')[:-1]:\n"
                               "    h = xxhash.xxh32(line, seed=0x8f37154b).intdigest() ^ 4 ^ a\n"
                               "    print(2 if h < 2 else h)\n";
    // The script stands in double quotes for the shell, so it may use only single quotes itself.
    // Its backslash before n reaches Python unchanged, since the shell keeps that pair inside
    // double quotes.
    const std::string command = python + " -c \"" + script + "\" '" + input + "' > '" + output + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(output);
    size_t i = 0;
    for (uint64_t expected = 0; in >> expected; ++i)
    {
        // Stops before paths[i] would be read out of range if the script printed more hashes than
        // there are paths.
        ASSERT_LT(i, paths.size());
        // The 15 is the length of "m_LocalPosition" without its terminator and must change along
        // with the attribute name.
        EXPECT_EQ(ComputeLegacyCurveHash(paths[i].data(), paths[i].size(), "m_LocalPosition", 15), expected) << paths[i];
    }
    // Extraction also ends on a short or unreadable output file, so the count is checked to prove
    // that each path was compared.
    EXPECT_EQ(i, paths.size());
    std::remove(input.c_str());
    std::remove(output.c_str());
    ::rmdir(folder);
}

// Runs a table of attribute strings through ParseMaterialAttribute. An optional "[n]." picks the
// material, then comes the property name, then an optional suffix that decides both the kind and
// the component.
TEST(LegacyCurveIdentity, MaterialAttributeGrammar)
{
    // Property indices are assigned at run time by Init, so the table takes them from these two
    // objects and holds no literal numbers.
    FastPropertyName color;
    color.Init("_Color");
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    struct Case
    {
        const char* attribute;
        uint32_t kind;
        // The number from the "[n]." prefix, or 0 when the attribute has no prefix.
        int32_t index;
        int32_t property; // -1: not checked
        // Colour suffixes r, g, z and a give 0, 1, 2 and 3; the scale and offset suffixes sx, sy,
        // ox and oy give 0 to 3 in that order.
        int32_t component;
    } cases[] = {
        {"_Glossiness", kLegacyMaterialFloat, 0, -1, 0},
        {"_Color.r", kLegacyMaterialColor, 0, color.index, 0},
        {"_Color.g", kLegacyMaterialColor, 0, color.index, 1},
        {"_Color.z", kLegacyMaterialColor, 0, color.index, 2},
        {"[1]._Color.a", kLegacyMaterialColor, 1, color.index, 3},
        {"_MainTex.sx", kLegacyMaterialScaleOffset, 0, mainTex.index, 0},
        {"_MainTex.sy", kLegacyMaterialScaleOffset, 0, mainTex.index, 1},
        {"_MainTex.ox", kLegacyMaterialScaleOffset, 0, mainTex.index, 2},
        {"[2]._MainTex.oy", kLegacyMaterialScaleOffset, 2, mainTex.index, 3},
        {"_Color.rx", kLegacyUnbound, 0, -1, 0},    // "r" only as the last character
        {"_Color.q", kLegacyUnbound, 0, -1, 0},
        {"[1_Color.a", kLegacyUnbound, 0, -1, 0},   // unbalanced
        {"[1]_Color", kLegacyUnbound, 0, -1, 0},    // no "." after the index
        {"[]._Color", kLegacyUnbound, 0, -1, 0},
        {"[99999999999]._Color", kLegacyUnbound, 0, -1, 0}, // a huge index
        {"[0].", kLegacyUnbound, 0, -1, 0},         // no property
        {"", kLegacyUnbound, 0, -1, 0},
        {".a", kLegacyUnbound, 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        const MaterialAttribute parsed = ParseMaterialAttribute(c.attribute);
        EXPECT_EQ(parsed.kind, c.kind) << c.attribute;
        // For a refused attribute only the kind is compared; the index, property and component
        // columns of those rows are placeholders.
        if (c.kind == kLegacyUnbound)
            continue;
        EXPECT_EQ(parsed.materialIndex, c.index) << c.attribute;
        EXPECT_EQ(parsed.component, c.component) << c.attribute;
        if (c.property >= 0)
        {
            EXPECT_EQ(parsed.propertyID, c.property) << c.attribute;
        }
    }
}

// Gives each test a root "Rig" with the children "bone" and "other", plus helpers that build
// constant clips and play several states at chosen weights and layers.
class BlendTest : public LegacyAnimationTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because it creates m_Harness, from which the objects
        // below are made.
        LegacyAnimationTest::SetUp();
        m_Root = &m_Harness->NewGameObject("Rig");
        m_Bone = &m_Harness->NewGameObject("bone");
        m_Bone->QueryTransform()->SetParent(m_Root->QueryTransform());
        m_Other = &m_Harness->NewGameObject("other");
        m_Other->QueryTransform()->SetParent(m_Root->QueryTransform());
    }
    // A constant position of the path.
    AnimationClip& Hold(const char* name, const char* path, const Vector3f& value, int layer = 0)
    {
        AnimationClip& clip = NewClip(name, AnimationState::kWrapLoop);
        AddPosition(clip, path, {{0.0f, value}, {1.0f, value}});
        Finish(clip);
        // Layers are matched to clips by position, so clips must be passed to PlayAll in the order
        // they were held. A clip made with NewClip directly adds no entry here.
        m_Layers.push_back(layer);
        return clip;
    }
    // Plays every clip's state with the given raw weights, then samples once.
    void PlayAll(Animation& animation, const std::vector<AnimationClip*>& clips, const std::vector<float>& weights)
    {
        for (size_t i = 0; i < clips.size(); ++i)
        {
            // The state is looked up by clip, so each clip must already have been handed to this
            // component through AddAnimation.
            AnimationState& state = *animation.GetState(clips[i]);
            state.SetEnabled(true);
            state.SetWeight(weights[i]);
            // Clips beyond the end of m_Layers play on layer 0.
            state.SetLayer(i < m_Layers.size() ? m_Layers[i] : 0);
        }
        animation.UpdateAnimation(0.25);
    }
    Vector3f Position(GameObject* object) { return object->QueryTransform()->GetLocalPosition(); }

    GameObject* m_Root = nullptr;
    GameObject* m_Bone = nullptr;
    GameObject* m_Other = nullptr;
    std::vector<int> m_Layers;
};

// Seven curves are added, but the position curve and the float curve of the same name collapse
// into one, which leaves six bound entries: two with live targets and four unbound.
TEST_F(BlendTest, AttributesBindToTheirKinds)
{
    AnimationClip& clip = NewClip("Kinds", AnimationState::kWrapLoop);
    AddPosition(clip, "bone", {{0.0f, Vector3f(1, 2, 3)}});
    AddFloat(clip, "bone", &ClassType::GameObject, "m_IsActive", {{0.0f, 1.0f}});
    AddFloat(clip, "bone", &ClassType::Animator, "Speed", {{0.0f, 1.0f}});
    AddFloat(clip, "bone", &ClassType::Transform, "m_LocalPosition", {{0.0f, 1.0f}}); // a float curve named like a channel
    AddFloat(clip, "missing", &ClassType::GameObject, "m_IsActive", {{0.0f, 1.0f}});
    // "other" exists beside "bone", yet the path stays unbound: ".." is not followed as a step to
    // the parent.
    AddFloat(clip, "bone/../other", &ClassType::GameObject, "m_IsActive", {{0.0f, 1.0f}});
    AddFloat(clip, "", &ClassType::Material, "_Color.a", {{0.0f, 1.0f}});             // no renderer
    Finish(clip);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    animation.BuildAnimationStates();
    animation.RebuildBindings();
    const dynamic_array<LegacyBoundCurve>& bound = animation.GetBoundCurves();
    // The position curve and the float curve of the same name share one identity.
    ASSERT_EQ(bound.size(), 6u);
    // The unbound entries are the animator's Speed, the missing path, the path with ".." and the
    // material colour on an object without a renderer. They keep their slots in the list.
    const uint32_t expected[] = {kLegacyPosition, kLegacyGameObjectActive, kLegacyUnbound, kLegacyUnbound, kLegacyUnbound, kLegacyUnbound};
    for (size_t i = 0; i < bound.size(); ++i)
        EXPECT_EQ(bound[i].kind, expected[i]) << i;
    // The kind decides what the target is: a position curve holds the Transform, the active flag
    // holds the GameObject itself.
    EXPECT_EQ(bound[0].target, m_Bone->QueryTransform());
    EXPECT_EQ(bound[1].target, m_Bone);
    // Only the bone's hierarchy is queued for change dispatch.
    ASSERT_EQ(animation.GetAffectedTransforms().size(), 1u);
    EXPECT_EQ(animation.GetAffectedTransforms()[0], m_Bone->QueryTransform());
    // The float curve named like the position channel drives nothing.
    EXPECT_NE(animation.GetStateAt(0)->GetCurve(0), &clip.GetFloatCurves()[2].curve);
}

// Checks how raw weights become final shares. States on one layer share it by weight, an upper
// layer takes its part first, and lower layers fill what is left, worked out separately for each
// driven path.
TEST_F(BlendTest, WeightsOfStatesAndLayers)
{
    struct Case
    {
        const char* name;
        std::vector<int> layers;
        std::vector<float> weights;
        std::vector<const char*> paths;
        Vector3f bone, other;
    } cases[] = {
        {"one state alone", {0}, {0.3f}, {"bone"}, Vector3f(2, 0, 0), Vector3f(0, 0, 0)},
        {"two on one layer", {0, 0}, {0.5f, 0.5f}, {"bone", "bone"}, Vector3f(1, 2, 0), Vector3f(0, 0, 0)},
        {"upper 0.5 over lower 1", {1, 0}, {0.5f, 1.0f}, {"bone", "bone"}, Vector3f(1, 2, 0), Vector3f(0, 0, 0)},
        {"upper 1 hides the lower where both drive", {1, 0, 0}, {1.0f, 1.0f, 1.0f}, {"bone", "bone", "other"}, Vector3f(2, 0, 0), Vector3f(0, 0, 6)},
    };
    // State s of a case holds values[s]. Two halves on one layer give 0.5 * (2, 0, 0) + 0.5 * (0,
    // 4, 0) = (1, 2, 0), while a lone state at 0.3 is scaled up to its full (2, 0, 0).
    const Vector3f values[] = {Vector3f(2, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 6)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a rig of its own, so positions written by an earlier case cannot pass for
        // a result of this one.
        GameObject& rig = m_Harness->NewGameObject("Rig");
        GameObject& bone = m_Harness->NewGameObject("bone");
        GameObject& other = m_Harness->NewGameObject("other");
        bone.QueryTransform()->SetParent(rig.QueryTransform());
        other.QueryTransform()->SetParent(rig.QueryTransform());
        // The clips below are made without Hold, which would append layers, so the case's layers
        // are assigned directly.
        m_Layers = c.layers;
        std::vector<AnimationClip*> clips;
        for (size_t s = 0; s < c.layers.size(); ++s)
        {
            const std::string name = std::string(c.name) + std::to_string(s);
            AnimationClip& clip = NewClip(name.c_str(), AnimationState::kWrapLoop);
            AddPosition(clip, c.paths[s], {{0.0f, values[s]}, {1.0f, values[s]}});
            Finish(clip);
            clips.push_back(&clip);
        }
        Animation& animation = AddAnimation(rig, clips);
        PlayAll(animation, clips, c.weights);
        const Vector3f gotBone = Position(&bone), gotOther = Position(&other);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(gotBone[k], c.bone[k], 1e-5f) << k;
            // In the last case the upper layer does not drive "other", so its full weight hides
            // nothing there and the lower state still writes (0, 0, 6).
            EXPECT_NEAR(gotOther[k], c.other[k], 1e-5f) << k;
        }
    }
}

TEST_F(BlendTest, ValuesOfEachKind)
{
    // Opposite-sign quaternions of one rotation do not cancel.
    AnimationClip& a = NewClip("TurnA", AnimationState::kWrapLoop);
    AnimationClip& b = NewClip("TurnB", AnimationState::kWrapLoop);
    // With s equal to the square root of one half, (0, s, 0, s) is a unit quaternion for a quarter
    // turn about y; negating all four components gives the same rotation.
    const float s = 0.70710677f;
    for (auto [clip, sign] : {std::pair{&a, 1.0f}, std::pair{&b, -1.0f}})
    {
        QuaternionCurve curve;
        curve.path = "bone";
        curve.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, s * sign, 0, s * sign)));
        curve.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, s * sign, 0, s * sign)));
        clip->GetRotationCurves().push_back(curve);
        // The active flag of the other object: 0.0005 is off, 0.002 on.
        AddFloat(*clip, "other", &ClassType::GameObject, "m_IsActive", {{0.0f, sign > 0 ? 0.0005f : 0.002f}});
        Finish(*clip);
    }
    Animation& animation = AddAnimation(*m_Root, {&a, &b});
    PlayAll(animation, {&a}, {1.0f});
    EXPECT_FALSE(m_Other->IsSelfActive());
    // Without the stop, the first state would stay enabled and blend its "off" value into the
    // sample that is meant to show the second clip alone.
    animation.GetState(&a)->Stop();
    PlayAll(animation, {&b}, {1.0f});
    EXPECT_TRUE(m_Other->IsSelfActive());
    // A plain weighted sum would be 0.5 * q + 0.5 * (-q) = 0, so the blend has to bring both
    // quaternions to one sign before adding them.
    PlayAll(animation, {&a, &b}, {0.5f, 0.5f});
    const Quaternionf q = m_Bone->QueryTransform()->GetLocalRotation();
    // Either sign of the result is the same rotation, so only magnitudes are compared.
    EXPECT_NEAR(std::fabs(q.y), s, 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), s, 1e-5f);
}

// Plays more states at once than the fast path takes and checks that the general path still
// normalizes the weights and leaves out a state of negligible weight.
TEST_F(BlendTest, ThirtyThreeActiveStatesTakeTheGeneralPath)
{
    std::vector<AnimationClip*> clips;
    std::vector<float> weights;
    for (int i = 0; i < 33; ++i)
    {
        const std::string name = "Many" + std::to_string(i);
        clips.push_back(&Hold(name.c_str(), "bone", Vector3f(static_cast<float>(i), 0, 0)));
        weights.push_back(1.0f);
    }
    // One more state whose weight is below the threshold counts for nothing.
    clips.push_back(&Hold("Faint", "bone", Vector3f(1000, 0, 0)));
    // If this state counted, the result would be (528 + 0.05) / 33.00005, about 16.0015, which is
    // well outside the tolerance of 1e-4 used below.
    weights.push_back(0.00005f);
    Animation& animation = AddAnimation(*m_Root, clips);
    PlayAll(animation, clips, weights);
    EXPECT_EQ(animation.GetActiveStateCount(), 0); // the fast path's list stays empty
    // The 33 equal weights average the x values 0 to 32: 528 / 33 = 16.
    EXPECT_NEAR(Position(m_Bone).x, 16.0f, 1e-4f);
}

TEST_F(BlendTest, AdditiveStateMovesTheBaseByItsWeightedRise)
{
    AnimationClip& base = Hold("Base", "bone", Vector3f(5, 0, 0));
    // Clamping forever holds the last key, so the update inside PlayAll can move the time past 1
    // and the state still reads x = 3.
    AnimationClip& rise = NewClip("Rise", AnimationState::kWrapClampForever);
    AddPosition(rise, "bone", {{0.0f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(3, 0, 0)}});
    Finish(rise);
    Animation& animation = AddAnimation(*m_Root, {&base, &rise});
    AnimationState& additive = *animation.GetState(&rise);
    // An additive state contributes its difference from the clip's first key and takes no share of
    // the base weight, so the base keeps its full 5.
    additive.SetBlendMode(AnimationState::kAdditive);
    additive.SetTime(1.0);
    PlayAll(animation, {&base, &rise}, {1.0f, 0.5f});
    // The rise is 3 - 1 = 2, half of it is added, and the bone ends at x = 6.
    EXPECT_NEAR(Position(m_Bone).x, 5.0f + 0.5f * (3.0f - 1.0f), 1e-4f);
}

TEST_F(BlendTest, DestroyedTargetsAreDroppedAtTheNextSample)
{
    AnimationClip& clip = NewClip("Pair", AnimationState::kWrapLoop);
    AddPosition(clip, "bone", {{0.0f, Vector3f(1, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
    AddPosition(clip, "other", {{0.0f, Vector3f(2, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
    Finish(clip);
    Animation& animation = AddAnimation(*m_Root, {&clip});
    // Taken before the first sample, because that sample creates the bindings and with them the
    // watches on their targets.
    const size_t eventsBefore = GetLiveObjectEventCount();
    PlayAll(animation, {&clip}, {1.0f});
    ASSERT_EQ(animation.GetBoundCurves().size(), 2u);
    EXPECT_EQ(GetLiveObjectEventCount(), eventsBefore + 2); // each bound target is watched once
    // A bone destroyed between samples: the next sample rebinds and writes only the live one.
    DestroyObjectHighLevel(m_Other, true);
    m_Other = nullptr;
    // Clearing the position makes the later check meaningful: x can be 1 again only if the next
    // sample wrote it.
    m_Bone->QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    animation.UpdateAnimation(0.5);
    EXPECT_NEAR(Position(m_Bone).x, 1.0f, 1e-5f);
    const dynamic_array<LegacyBoundCurve>& bound = animation.GetBoundCurves();
    // The curve whose target is gone keeps its entry and becomes unbound, so the number and order
    // of bound curves do not change.
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].target, m_Bone->QueryTransform());
    EXPECT_EQ(bound[1].kind, kLegacyUnbound);
    // The component destroyed first leaves nothing on its targets.
    DestroyObjectHighLevel(&animation, true);
    // The count is back at its starting value although the bone is still alive, so the component
    // removed its own watch from it.
    EXPECT_EQ(GetLiveObjectEventCount(), eventsBefore);
}

// The frame pass works a few components ahead of the one it updates: targets destroyed between
// passes are met there before their component rebinds, and must be neither read nor called.
TEST_F(BlendTest, FramePassMeetsDestroyedTargetsOfLaterComponentsSafely)
{
    // One clip serves all eight rigs; each component resolves the same two paths below its own
    // root.
    AnimationClip& clip = NewClip("Rig", AnimationState::kWrapLoop);
    AddPosition(clip, "bone", {{0.0f, Vector3f(3, 0, 0)}, {1.0f, Vector3f(3, 0, 0)}});
    AddPosition(clip, "bone/tip", {{0.0f, Vector3f(0, 1, 0)}, {1.0f, Vector3f(0, 1, 0)}});
    Finish(clip);
    constexpr int kRigs = 8;
    std::vector<Animation*> animations;
    std::vector<GameObject*> bones;
    for (int i = 0; i < kRigs; ++i)
    {
        GameObject& root = m_Harness->NewGameObject("Root");
        GameObject& bone = m_Harness->NewGameObject("bone");
        bone.QueryTransform()->SetParent(root.QueryTransform());
        m_Harness->NewGameObject("tip").QueryTransform()->SetParent(bone.QueryTransform());
        Animation& animation = AddAnimation(root, {&clip});
        animation.Play(*animation.GetState(&clip), Animation::kStopSameLayer);
        animations.push_back(&animation);
        bones.push_back(&bone);
    }
    AnimationManager& manager = *GetAnimationManager();
    // The first pass binds every component, so the second one starts with stored targets, some of
    // which will have been destroyed.
    manager.UpdateList(manager.GetFrameList(), 0.25);
    for (int i = 0; i < kRigs; ++i)
        ASSERT_EQ(animations[i]->GetBoundCurves().size(), 2u);
    // Bones of components past the first few go between passes.
    for (int i : {3, 5, 7})
    {
        // Destroying a bone takes its child "tip" along, so both curves of that rig lose their
        // targets. The null left in bones marks the rig for the checks below.
        DestroyObjectHighLevel(bones[i], true);
        bones[i] = nullptr;
    }
    for (GameObject* bone : bones)
    {
        if (bone != nullptr)
            bone->QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    }
    // The second pass meets destroyed and live rigs in turn: 3, 5 and 7 are gone while 4 and 6
    // between them must still be written.
    manager.UpdateList(manager.GetFrameList(), 0.5);
    for (int i = 0; i < kRigs; ++i)
    {
        const dynamic_array<LegacyBoundCurve>& bound = animations[i]->GetBoundCurves();
        ASSERT_EQ(bound.size(), 2u) << i;
        if (bones[i] == nullptr)
        {
            EXPECT_EQ(bound[0].kind, kLegacyUnbound) << i;
            EXPECT_EQ(bound[1].kind, kLegacyUnbound) << i;
            continue;
        }
        // The surviving bones were set back to zero, so x = 3 proves that this pass wrote them.
        EXPECT_NEAR(Position(bones[i]).x, 3.0f, 1e-5f) << i;
    }
}
} // namespace
} // namespace legacy_animation_test
