/*
 * Exercises script-backed playables without a managed runtime: how callbacks are looked up and
 * cached, when they fire, who holds the behaviour object and how animated fields are written.
 * FakeScriptHost supplies classes, methods and objects and logs each invocation. The fixture
 * installs it as the current host and resets the callback cache before and after each test. The
 * graph tests evaluate or destroy playables and then compare the recorded calls, handles and
 * events with exact lists. Recorders installed within a test stay installed until its graph is
 * deleted, because playables reach them while being destroyed.
 */
#include <cstddef>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/IAnimatedPropertyEvaluator.h"
#include "Runtime/Director/Core/ScriptPlayableCallbacks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tests/Runtime/Director/DirectorTestSupport.h"

namespace
{
// A recording stand-in for the managed runtime: a small class hierarchy with declared methods
// and fields; every call it reports was made, and it throws when asked to.
class FakeScriptHost : public IPlayableScriptHost
{
public:
    struct Class
    {
        // Goes in front of the method name in the call log, as in "Timed.PrepareFrame".
        std::string name;
        const Class* parent;
        bool generic;
        // Holds just the methods this class declares itself; inherited ones are found through
        // parent.
        std::set<std::string> methods;
        std::vector<PlayableScriptField> fields;
    };
    struct Method
    {
        // Lets a test tell which class of the hierarchy a looked-up method came from.
        const Class* owner;
        std::string name;
    };
    struct Object
    {
        const Class* klass;
    };

    // The returned pointer stays valid as more classes are added, because a deque does not move
    // its elements on push_back. Tests rely on this when they pass earlier classes as parents or
    // fill in fields afterwards.
    Class* AddClass(const std::string& name, const Class* parent, std::set<std::string> methods = {}, bool generic = false)
    {
        classes.push_back(Class{name, parent, generic, std::move(methods), {}});
        return &classes.back();
    }

    PlayableScriptClass GetPlayableBehaviourClass() const override { return behaviour; }
    PlayableScriptClass GetScriptableObjectClass() const override { return scriptable; }
    // Objects arrive as untyped pointers, so whatever a test hands to a playable as its behaviour
    // must be a FakeScriptHost::Object.
    PlayableScriptClass GetObjectClass(PlayableScriptObject object) const override { return static_cast<Object*>(object)->klass; }
    PlayableScriptObject NewObject(PlayableScriptClass klass) override
    {
        // Failure is reported as null and leaves madeObjects unchanged, so its size counts
        // successful creations.
        if (failNewObject)
            return nullptr;
        madeObjects.push_back(Object{static_cast<const Class*>(klass)});
        return &madeObjects.back();
    }
    PlayableScriptClass GetParentClass(PlayableScriptClass klass) const override { return static_cast<const Class*>(klass)->parent; }
    bool IsGenericClass(PlayableScriptClass klass) const override { return static_cast<const Class*>(klass)->generic; }
    PlayableScriptMethod FindMethodDeclaredIn(PlayableScriptClass klass, const char* name) const override
    {
        // Counted before the declaration check, so unsuccessful searches count too. That is what
        // lets a test prove that a negative result came from the cache.
        ++searches;
        const Class* c = static_cast<const Class*>(klass);
        // Does not walk to the parent; climbing the hierarchy and stopping at the boundary is left
        // to the code under test.
        if (c->methods.count(name) == 0)
            return nullptr;
        // Hands out one Method per class and name, so repeated searches give the same pointer.
        for (const Method& m : methodStore)
            if (m.owner == c && m.name == name)
                return &m;
        methodStore.push_back(Method{c, name});
        return &methodStore.back();
    }
    bool Invoke(PlayableScriptObject, PlayableScriptMethod method, void* const* arguments, int count) override
    {
        const Method* m = static_cast<const Method*>(method);
        // Recorded before the throw check, so a throwing callback still appears in the log.
        calls.push_back(m->owner->name + "." + m->name);
        argumentCounts.push_back(count);
        // Frame data is the second argument of the callbacks that get it. Callbacks with a single
        // argument add nothing here, so frames does not run parallel to calls.
        if (count >= 2)
            frames.push_back(*static_cast<const ScriptFrameData*>(arguments[1]));
        if (m->name == throwOn)
        {
            // Reports the exception as an error message, which the log capture can count, and then
            // signals failure through the return value.
            ErrorString(("ScriptTestException: thrown by " + m->name).c_str());
            return false;
        }
        return true;
    }
    void CollectFields(PlayableScriptClass klass, dynamic_array<PlayableScriptField>& out) const override
    {
        for (const PlayableScriptField& f : static_cast<const Class*>(klass)->fields)
            out.push_back(f);
    }

    // These stores are deques because tests and cached records keep pointers to their elements.
    std::deque<Class> classes;
    // Mutable because the const search creates its Method records on demand.
    mutable std::deque<Method> methodStore;
    mutable int searches = 0;
    const Class* behaviour = nullptr;
    const Class* scriptable = nullptr;
    std::vector<std::string> calls;
    std::vector<int> argumentCounts;
    std::vector<ScriptFrameData> frames;
    std::string throwOn;
    std::deque<Object> madeObjects;
    bool failNewObject = false;
};

// Records the strong handles the playables take and release on their behaviour objects.
class RecordingObjectServices : public IScriptingObjectServices
{
public:
    int64_t AcquireStrongHandle(ScriptingObjectPtr object) override
    {
        // A handle is the one-based position in held: the first object gets handle 1 and is read
        // back from held[0]. Nothing is erased on release, so later handles keep their meaning and
        // zero is never issued.
        held.push_back(object);
        return static_cast<int64_t>(held.size());
    }
    void ReleaseHandle(int64_t handle) override { released.push_back(held[static_cast<size_t>(handle - 1)]); }
    ScriptingObjectPtr GetHandleTarget(int64_t handle) override { return held[static_cast<size_t>(handle - 1)]; }
    void SetCachedNativePointer(ScriptingObjectPtr, Object*) override {}
    bool IsScriptingManagerPresent() override { return false; }

    std::vector<ScriptingObjectPtr> held;
    std::vector<ScriptingObjectPtr> released;
};

// An evaluator that records what it is asked to write, and when it goes.
class RecordingEvaluator : public IAnimatedPropertyEvaluator
{
public:
    explicit RecordingEvaluator(std::vector<std::string>& events) : m_Events(events) {}
    // The test can no longer look at the evaluator once it is gone, so its destruction is noted in
    // the test's own list.
    ~RecordingEvaluator() override { m_Events.push_back("evaluator destroyed"); }
    void Evaluate(void* objectData, float time) override
    {
        m_Events.push_back("evaluate");
        lastObject = objectData;
        lastTime = time;
    }
    void* lastObject = nullptr;
    // Starts at a value that no evaluation in these tests passes, so an evaluator that never ran
    // can be told apart.
    float lastTime = -1.0f;

private:
    // A reference, so the vector must outlive the evaluator.
    std::vector<std::string>& m_Events;
};

// The animation module's interface as the playables use it: the base class destroys evaluators.
class EvaluatorAnimation : public IAnimation
{
public:
    bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource*, const uint32_t*, int, int16_t*) override { return false; }
    JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource*) override { return nullptr; }
    void RegisterAnimationBinding(const TypeRecord*, int, IAnimationBinding*) override {}
    void DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator** evaluator) override
    {
        // Counts the call, then leaves the deletion and the clearing of the pointer to the base
        // class.
        ++destroyCalls;
        IAnimation::DestroyAnimatedPropertyEvaluator(evaluator);
    }
    int destroyCalls = 0;
};

// Gives each test a fresh hierarchy of Object, PlayableBehaviour and ScriptableObject, and an
// empty callback cache.
class ScriptPlayableTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        root = host.AddClass("Object", nullptr);
        // The boundary class declares two callbacks of its own on purpose: a look-up that searched
        // one class too far would find them.
        host.behaviour = host.AddClass("PlayableBehaviour", root, {"PrepareFrame", "OnGraphStart"});
        host.scriptable = host.AddClass("ScriptableObject", root);
        previousHost = SetPlayableScriptHost(&host);
        ResetScriptCallbackCache();
        // Read after the reset, since the reset advances the generation and expected indices are
        // built from the current one.
        generation = GetScriptCallbackGeneration();
    }
    void TearDown() override
    {
        // The base teardown runs while the fake host is still installed. The cache is cleared
        // before the host is swapped back, because its records point at methods stored in this
        // fixture's host.
        DirectorTest::TearDown();
        ResetScriptCallbackCache();
        SetPlayableScriptHost(previousHost);
    }
    IPlayableScriptHost* previousHost = nullptr;
    FakeScriptHost host;
    FakeScriptHost::Class* root = nullptr;
    uint32_t generation = 0;
};
} // namespace

TEST_F(ScriptPlayableTest, LookupCachesOneRecordPerClassUpToTheBehaviourBoundary)
{
    EXPECT_STREQ(kScriptCallbackNames[0], "PrepareData");
    EXPECT_STREQ(kScriptCallbackNames[9], "OnGraphStop");

    const FakeScriptHost::Class* base = host.AddClass("Base", host.behaviour, {"PrepareFrame"});
    const FakeScriptHost::Class* derived = host.AddClass("Derived", base, {"OnGraphStart", "Unrelated"});
    const FakeScriptHost::Class* closedA = host.AddClass("Closed<int>", base, {}, true);
    const FakeScriptHost::Class* closedB = host.AddClass("Closed<float>", base, {}, true);
    // Declares no callbacks, and its parent is the boundary, so nothing can be found for it.
    const FakeScriptHost::Class* empty = host.AddClass("Empty", host.behaviour);

    const int16_t index = LookupScriptCallbacks(derived);
    // An index carries the generation in its low two bits and the record's slot above them. The
    // first record after a reset gets slot 1, so generation 1 gives 1 | 4 = 5.
    EXPECT_EQ(index, static_cast<int16_t>(generation | (1 << 2)));
    const ScriptCallbackSet& set = GetScriptCallbacks(index);
    for (int kind = 0; kind < kScriptCallbackCount; ++kind)
    {
        if (kind == kScriptPrepareFrame || kind == kScriptOnGraphStart)
            ASSERT_NE(set.methods[kind], nullptr) << kind;
        else
            EXPECT_EQ(set.methods[kind], nullptr) << kind;
    }
    // Found where declared, never in the boundary class itself.
    EXPECT_EQ(static_cast<const FakeScriptHost::Method*>(set.methods[kScriptPrepareFrame])->owner, base);
    EXPECT_EQ(static_cast<const FakeScriptHost::Method*>(set.methods[kScriptOnGraphStart])->owner, derived);
    EXPECT_EQ(LookupScriptCallbacks(derived), index);

    // Closed generic classes share the record of their first non-generic ancestor.
    const int16_t generic = LookupScriptCallbacks(closedA);
    EXPECT_EQ(LookupScriptCallbacks(closedB), generic);
    EXPECT_EQ(LookupScriptCallbacks(base), generic);

    // The boundary's PrepareFrame and OnGraphStart do not count as overrides, so the class has no
    // record at all.
    EXPECT_EQ(LookupScriptCallbacks(empty), -1);
    const int searches = host.searches;
    EXPECT_EQ(LookupScriptCallbacks(empty), -1);
    // The second look-up searched nothing, so the absence of callbacks is remembered as well.
    EXPECT_EQ(host.searches, searches);

    // A reset retires every stored index; the next look-up uses the new generation.
    ResetScriptCallbackCache();
    // The stale index still names slot 1 but carries the old generation, so it yields an empty set
    // and not a record of the new cache.
    EXPECT_EQ(GetScriptCallbacks(index).methods[kScriptPrepareFrame], nullptr);
    const int16_t fresh = LookupScriptCallbacks(derived);
    // The generation wraps within two bits: after 1 the new index is 2 | 4 = 6, and after 3 it is
    // 0 | 4 = 4.
    EXPECT_EQ(fresh, static_cast<int16_t>(((generation + 1) & 3) | (1 << 2)));
    EXPECT_NE(GetScriptCallbacks(fresh).methods[kScriptPrepareFrame], nullptr);
    // Neither 0 nor -1 names a record, and both can be queried and give an empty set.
    EXPECT_EQ(GetScriptCallbacks(0).methods[kScriptPrepareFrame], nullptr);
    EXPECT_EQ(GetScriptCallbacks(-1).methods[kScriptPrepareFrame], nullptr);
}

TEST_F(ScriptPlayableTest, CallbacksFireAtTheirPointsAndExceptionsDoNotStopTheGraph)
{
    DirectorLogCapture log;
    const FakeScriptHost::Class* klass = host.AddClass("Timed", host.behaviour,
        {"PrepareData", "PrepareFrame", "OnBehaviourPlay", "OnBehaviourDelay", "OnBehaviourPause", "OnGraphStart", "OnGraphStop",
            "OnPlayableDestroy"});
    // Lives on the stack, so it has to outlast the graph that calls into it.
    FakeScriptHost::Object object{klass};
    PlayableGraph* graph = CreateGraph();
    RecordingPlayable* parent = NewPlayable(graph);
    Playable* script = ONDREL_NEW(Playable, kMemDirector)(kPlayableKindAnimation, &object);
    graph->AddPlayable(script);
    // Both tests that evaluate a scripted playable mark the graph this way first.
    graph->MarkScripted();
    EXPECT_FALSE(script->HasNoScript());
    // With steps of 0.4, a delay of 1.0 leaves 0.6 after the first evaluation and 0.2 after the
    // second, and runs out during the third.
    script->m_Delay = 1.0;
    ASSERT_TRUE(Playable::Connect(script, 0, parent, -1));
    // A plain node connected after the script, used to see that a throwing callback does not cut
    // the traversal short.
    RecordingPlayable* sibling = NewPlayable(graph);
    ASSERT_TRUE(Playable::Connect(sibling, 0, parent, -1));
    NewOutput(graph, parent);
    host.throwOn = "PrepareData";

    graph->Evaluate(0.4);
    graph->Evaluate(0.4);
    graph->Evaluate(0.4);
    // The first two evaluations fall within the delay and call PrepareData, which throws each
    // time. The third starts playback and calls PrepareFrame instead.
    const std::vector<std::string> expected = {"Timed.OnGraphStart", "Timed.OnBehaviourDelay", "Timed.PrepareData",
        "Timed.PrepareData", "Timed.OnBehaviourPlay", "Timed.PrepareFrame"};
    EXPECT_EQ(host.calls, expected);
    // One error for each throwing PrepareData call.
    EXPECT_EQ(log.CountContaining("ScriptTestException"), 2u);
    EXPECT_EQ(sibling->prepareFrameCount, 3);
    // The frame after the delay ran out: 0.2 s left of 0.4, a manual evaluation.
    const ScriptFrameData& frame = host.frames.back();
    EXPECT_NEAR(frame.deltaTime, 0.2, 1e-9);
    // Masked, so the frame may carry other flags too.
    EXPECT_EQ(frame.flags & kScriptFrameEvaluate, kScriptFrameEvaluate);
    EXPECT_EQ(frame.weight, 1.0f);

    // Cleared so that the next comparison sees only what destruction reports. The class also
    // declares OnBehaviourPause, and the exact list pins that it is not called here.
    host.calls.clear();
    graph->DestroyPlayable(script->GetHandle());
    graph->PurgeDestroyed();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Timed.OnGraphStop", "Timed.OnPlayableDestroy"}));
    // OnPlayableDestroy gets one argument and therefore no frame data.
    EXPECT_EQ(host.argumentCounts.back(), 1);
    ONDREL_DELETE(graph, kMemDirector);
}

TEST(ScriptFrameDataTest, LaidOutWithoutGaps)
{
    EXPECT_EQ(offsetof(ScriptFrameData, deltaTime), 8u);
    EXPECT_EQ(offsetof(ScriptFrameData, weight), 16u);
    EXPECT_EQ(offsetof(ScriptFrameData, effectiveParentDelay), 24u);
    EXPECT_EQ(offsetof(ScriptFrameData, effectiveSpeed), 36u);
    EXPECT_EQ(offsetof(ScriptFrameData, flags), 40u);
    // 44 is not a multiple of 8, so the struct cannot have eight-byte alignment; with it the size
    // would be padded to 48 and the layout would no longer match.
    EXPECT_EQ(sizeof(ScriptFrameData), 44u);
}

TEST_F(ScriptPlayableTest, FieldPathsResolveNestedOffsetsAndWriteByKind)
{
    FakeScriptHost::Class* vector = host.AddClass("Vector", root);
    // Offsets inside the nested type start at 16, not 0. The expected results take that 16 off
    // again: position.y is 24 + 20 - 16 = 28.
    vector->fields = {{"x", 16, kPlayableScriptTypeSingle, nullptr}, {"y", 20, kPlayableScriptTypeSingle, nullptr}};
    FakeScriptHost::Class* base = host.AddClass("FieldBase", host.behaviour);
    // Declared in the parent class, so resolving "enabled" from Fields has to climb one level.
    base->fields = {{"enabled", 40, kPlayableScriptTypeBoolean, nullptr}};
    FakeScriptHost::Class* klass = host.AddClass("Fields", base);
    klass->fields = {{"position", 24, 17, vector}, {"amount", 48, kPlayableScriptTypeDouble, nullptr}, {"count", 56, 8, nullptr}};

    struct Case
    {
        const char* path;
        bool ok;
        // For a failing path, a nonzero offset means that the field was found but its type cannot
        // be animated; zero means that the offset is not checked.
        int32_t offset;
    } const cases[] = {
        {"position.y", true, 28}, {"position.x", true, 24}, {"enabled", true, 40}, {"amount", true, 48},
        {"count", false, 56}, {"position", false, 24}, {"missing", false, 0}, {"position.z", false, 0},
        {"Position.y", false, 0}, {"", false, 0}, {"position.", false, 0},
    };
    for (const Case& c : cases)
    {
        AnimatedFieldBinding binding;
        EXPECT_EQ(ResolveFieldPath(c.path, klass, binding), c.ok) << c.path;
        // "count" and "position" fail on their type after their offsets, 56 and 24, were stored,
        // so those are still compared.
        if (c.ok || c.offset != 0)
        {
            EXPECT_EQ(binding.offset, c.offset) << c.path;
        }
    }

    alignas(8) uint8_t memory[64] = {};
    WriteAnimatedValue({kPlayableScriptTypeSingle, 28, 0}, memory, 2.5f);
    float single;
    // Copied out bytewise, since reading a byte array through a float pointer would break the
    // aliasing rules.
    std::memcpy(&single, memory + 28, sizeof(single));
    EXPECT_EQ(single, 2.5f);
    // The value is given as a float and widened to the field's type; 0.25 is exact in both, so the
    // comparison can be exact.
    WriteAnimatedValue({kPlayableScriptTypeDouble, 48, 0}, memory, 0.25f);
    double wide;
    std::memcpy(&wide, memory + 48, sizeof(wide));
    EXPECT_EQ(wide, 0.25);
    // Preset to true so that writing false is visible.
    memory[40] = 1;
    WriteAnimatedValue({kPlayableScriptTypeBoolean, 40, 0}, memory, 0.0005f);
    EXPECT_EQ(memory[40], 0);
    // The magnitude decides, not the sign: 0.0005 counts as false and -0.002 as true, so the
    // threshold lies between 0.0005 and 0.002.
    WriteAnimatedValue({kPlayableScriptTypeBoolean, 40, 0}, memory, -0.002f);
    EXPECT_EQ(memory[40], 1);
    // The type that made "count" unresolvable above is also ignored when writing, and the byte
    // stays zero.
    WriteAnimatedValue({8, 56, 0}, memory, 7.0f);
    EXPECT_EQ(memory[56], 0);
}

TEST_F(ScriptPlayableTest, BehaviourObjectIsHeldStronglyOrMadeFromItsClass)
{
    DirectorLogCapture log;
    RecordingObjectServices services;
    IScriptingObjectServices* previous = SetScriptingObjectServices(&services);
    const FakeScriptHost::Class* klass = host.AddClass("Held", host.behaviour, {"OnPlayableDestroy"});
    FakeScriptHost::Object given{klass};
    PlayableGraph* graph = CreateGraph();

    // One playable is given a finished object and the other only a class, so just the second makes
    // the host create one.
    Playable* fromObject = NewPlayable<Playable>(graph, kPlayableKindAnimation, &given);
    Playable* fromClass = NewPlayable<Playable>(graph, kPlayableKindAnimation, klass, nullptr);
    ASSERT_EQ(host.madeObjects.size(), 1u);
    EXPECT_EQ(fromClass->m_ScriptObject, &host.madeObjects.front());
    // Both objects have the same class, so they share one callback record.
    EXPECT_EQ(fromClass->m_ScriptCallbackIndex, fromObject->m_ScriptCallbackIndex);
    EXPECT_EQ(services.held, (std::vector<ScriptingObjectPtr>{&given, &host.madeObjects.front()}));
    EXPECT_EQ(fromObject->m_ScriptObjectHandle.GetKind(), ScriptingObjectHandle::kStrong);
    EXPECT_EQ(fromObject->GetScriptClass(), klass);
    EXPECT_TRUE(fromObject->IsOfScriptClass(klass));
    // The comparison is exact: a base class does not match, and neither does null.
    EXPECT_FALSE(fromObject->IsOfScriptClass(host.behaviour));
    EXPECT_FALSE(fromObject->IsOfScriptClass(nullptr));

    // A class whose object cannot be made leaves a native node, with an error.
    host.failNewObject = true;
    // The class itself is valid and has a callback; only creating its object fails.
    Playable* failed = NewPlayable<Playable>(graph, kPlayableKindAnimation, klass, nullptr);
    EXPECT_TRUE(failed->HasNoScript());
    EXPECT_EQ(failed->m_ScriptObject, nullptr);
    EXPECT_EQ(log.CountContaining("could not be created"), 1u);

    // Destruction lets go of the object after its last callback.
    const HPlayable handle = fromObject->GetHandle();
    graph->DestroyPlayable(handle);
    graph->PurgeDestroyed();
    // The graph was never evaluated, so destruction is the only source of callbacks.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Held.OnPlayableDestroy"}));
    EXPECT_EQ(services.released, (std::vector<ScriptingObjectPtr>{&given}));
    graph->DestroyAll();
    // The object made from the class is released as well. The failed playable never held one, so
    // the total is two and not three.
    EXPECT_EQ(services.released.size(), 2u);
    ONDREL_DELETE(graph, kMemDirector);
    // Restored only after the graph is gone, because the recorder is local to this test.
    SetScriptingObjectServices(previous);
}

TEST_F(ScriptPlayableTest, AnimatedFieldsAreWrittenBeforePrepareFrameAndTheEvaluatorGoesWithThePlayable)
{
    std::vector<std::string> events;
    EvaluatorAnimation animation;
    IAnimation* previousAnimation = GetIAnimation();
    SetIAnimation(&animation);
    const FakeScriptHost::Class* klass = host.AddClass("Animated", host.behaviour, {"PrepareFrame"});
    FakeScriptHost::Object object{klass};
    PlayableGraph* graph = CreateGraph();
    Playable* script = NewPlayable<Playable>(graph, kPlayableKindAnimation, &object);
    graph->MarkScripted();
    // The playable takes over the evaluator, and the test never deletes it. It is freed through
    // the animation interface when the playable is purged.
    RecordingEvaluator* evaluator = ONDREL_NEW(RecordingEvaluator, kMemAnimation)(events);
    script->m_AnimatedFieldsEvaluator = evaluator;
    NewOutput(graph, script);

    graph->Evaluate(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"evaluate"}));
    // The evaluator gets the behaviour object itself, together with the playable's time after a
    // first step of 0.25.
    EXPECT_EQ(evaluator->lastObject, &object);
    EXPECT_EQ(evaluator->lastTime, 0.25f);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Animated.PrepareFrame"}));

    graph->DestroyPlayable(script->GetHandle());
    graph->PurgeDestroyed();
    EXPECT_EQ(animation.destroyCalls, 1);
    // The evaluator pointer dangles from here on, so only the event list is consulted.
    EXPECT_EQ(events.back(), "evaluator destroyed");

    // Destroying through a null pointer calls nothing and keeps it null.
    IAnimatedPropertyEvaluator* none = nullptr;
    animation.DestroyAnimatedPropertyEvaluator(&none);
    EXPECT_EQ(none, nullptr);
    // Still just the one evaluation and the one destruction.
    EXPECT_EQ(events.size(), 2u);
    // The recorder does not override creation, so this is the base class answering null when it is
    // given no binding.
    EXPECT_EQ(animation.CreateAnimatedPropertyEvaluator(nullptr, &object), nullptr);
    ONDREL_DELETE(graph, kMemDirector);
    SetIAnimation(previousAnimation);
}
