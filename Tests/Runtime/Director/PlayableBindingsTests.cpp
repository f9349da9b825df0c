// The managed PlayableHandle's internal calls and the argument check of the handles that managed
// callers pass: stale, default, null and live handles; a script-defined playable through the
// scripting bridge's host, and a negative count raised to a managed caller.
#include "Runtime/Director/Core/PlayableBindings.h"

#include <string>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ShadowStack.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingPlayableHost.h"
#include "Tests/Runtime/Director/DirectorTestSupport.h"
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// The managed exception a native call raised, or null when it returned.
template <class F>
mr::Object* PlayableBindingsRaised(F call, std::string& className)
{
    try
    {
        call();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // The wrapper carries the managed object untyped, so it is cast back before its class name
        // is read. A C++ exception of another type is not caught here and fails the test.
        mr::Object* raised = static_cast<mr::Object*>(e.Object());
        className = raised->GetClass()->m_FullName;
        return raised;
    }
    // Clears what an earlier call may have left in the caller's string, so an empty name means
    // that nothing was raised.
    className.clear();
    return nullptr;
}

// A host whose behaviour objects are of one real managed class, so the reflection type can be compared.
class OneClassScriptHost : public IPlayableScriptHost
{
public:
    explicit OneClassScriptHost(ScriptingClassPtr klass) : m_Class(klass) {}
    PlayableScriptClass GetPlayableBehaviourClass() const override { return nullptr; }
    PlayableScriptClass GetScriptableObjectClass() const override { return nullptr; }
    // The one real answer of this host. It ignores the object it is given, so whatever pointer a
    // playable carries as its script object has the class from the constructor.
    PlayableScriptClass GetObjectClass(PlayableScriptObject) const override { return m_Class; }
    PlayableScriptObject NewObject(PlayableScriptClass) override { return nullptr; }
    PlayableScriptClass GetParentClass(PlayableScriptClass) const override { return nullptr; }
    bool IsGenericClass(PlayableScriptClass) const override { return false; }
    PlayableScriptMethod FindMethodDeclaredIn(PlayableScriptClass, const char*) const override { return nullptr; }
    bool Invoke(PlayableScriptObject, PlayableScriptMethod, void* const*, int) override { return false; }
    void CollectFields(PlayableScriptClass, dynamic_array<PlayableScriptField>&) const override {}

private:
    ScriptingClassPtr m_Class;
};

// The scripting world is a member, so it exists before SetUp creates the director and outlives
// TearDown, which destroys it.
class PlayableBindingsTest : public DirectorTest
{
protected:
    ScriptingTestHarness::ScriptingWorld world;
};
} // namespace

// Runs good and bad handles through the argument check and compares exception class and text, then
// expects the type query to raise the same class for the bad ones.
TEST_F(PlayableBindingsTest, HandleChecksRaiseOneExceptionPerKindOfBadHandle)
{
    PlayableGraph* graph = CreateGraph();
    Playable* live = NewPlayable(graph);
    const HPlayable valid = live->GetHandle();
    Playable* doomed = NewPlayable(graph);
    const HPlayable stale = doomed->GetHandle();
    // Destroying only marks the node; the purge is what frees it and turns the copied handle
    // stale. The copy has to be taken first, while the node still exists.
    graph->DestroyPlayable(stale);
    graph->PurgeDestroyed();

    struct Case
    {
        const char* name;
        HPlayable handle;
        // Lets only the real null handle through. The default managed value also has a null node
        // but version 0, where HPlayable::Null() has version 10, so it is refused even when null
        // is allowed.
        bool allowNull;
        const char* exception; // null: the check passes
        const char* message;
    } const cases[] = {
        {"live", valid, false, nullptr, nullptr},
        {"null allowed", HPlayable::Null(), true, nullptr, nullptr},
        {"default managed value", HPlayable{nullptr, 0}, true, "System.ArgumentException", kPlayableHandleNeverCreatedMessage},
        {"version 0 on a live node", HPlayable{valid.node, 0}, false, "System.ArgumentException", kPlayableHandleNeverCreatedMessage},
        {"destroyed", stale, true, "System.InvalidOperationException", kPlayableHandleDeletedMessage},
        {"null", HPlayable::Null(), false, "System.ArgumentNullException", nullptr},
    };
    for (const Case& c : cases)
    {
        std::string className;
        bool passed = false;
        // An exception leaves the lambda before the assignment, so passed stays false unless the
        // check returned true.
        mr::Object* raised = PlayableBindingsRaised([&] { passed = CheckPlayableHandleArgument(c.handle, c.allowNull); }, className);
        if (c.exception == nullptr)
        {
            EXPECT_TRUE(passed) << c.name;
            EXPECT_EQ(raised, nullptr) << c.name << ": " << className;
            // Passing cases stop here because the type query below never allows null: for "null
            // allowed" it would raise where the check did not.
            continue;
        }
        ASSERT_NE(raised, nullptr) << c.name;
        EXPECT_EQ(className, c.exception) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_EQ(static_cast<System::Exception*>(raised)->message.ToUtf8(), c.message) << c.name;
        }
        else
        {
            // For the null handle the text travels in paramName rather than in message, which is
            // why that case has no message in the table.
            EXPECT_EQ(static_cast<System::ArgumentException*>(raised)->paramName.ToUtf8(), kPlayableHandleNullMessage) << c.name;
        }

        // The type query checks the same way (null never allowed); validity only answers.
        std::string typeClass;
        PlayableBindingsRaised([&] { PlayableHandle_GetPlayableType(&c.handle); }, typeClass);
        EXPECT_EQ(typeClass, className) << c.name;
        EXPECT_FALSE(PlayableHandle_IsValid(&c.handle)) << c.name;
    }
    std::string nullTypeClass;
    const HPlayable null = HPlayable::Null();
    PlayableBindingsRaised([&] { PlayableHandle_GetPlayableType(&null); }, nullTypeClass);
    EXPECT_EQ(nullTypeClass, "System.ArgumentNullException");
    EXPECT_TRUE(PlayableHandle_IsValid(&valid));
    // A null pointer in place of a handle is answered with false as well, not raised.
    EXPECT_FALSE(PlayableHandle_IsValid(nullptr));
    ONDREL_DELETE(graph, kMemDirector);
}

// A playable with a script object gets its type from the installed host, a native one from the
// core scripting classes. Both internal calls must also resolve by their full managed name to the
// expected function and shape.
TEST_F(PlayableBindingsTest, TypeQueryAnswersTheScriptClassAndBothCallsAreRegisteredByName)
{
    const ScriptingClassPtr behaviourClass = mr::ClassOf<BridgeFixture::Calls>();
    OneClassScriptHost host(behaviourClass);
    // The previous host is kept and put back at the end, since this one is a local and the global
    // pointer to it would dangle after the test.
    IPlayableScriptHost* previousHost = SetPlayableScriptHost(&host);
    PlayableGraph* graph = CreateGraph();
    // Only its address is used, as a non-null script object; the host above never looks at what it
    // points to.
    int object = 0;
    Playable* script = NewPlayable<Playable>(graph, kPlayableKindAnimation, &object);
    Playable* native = NewPlayable(graph);

    const HPlayable scriptHandle = script->GetHandle();
    const HPlayable nativeHandle = native->GetHandle();
    // Without this check the next comparison could pass with null on both sides.
    ASSERT_NE(Scripting::ClassToSystemType(behaviourClass), nullptr);
    EXPECT_EQ(PlayableHandle_GetPlayableType(&scriptHandle), Scripting::ClassToSystemType(behaviourClass));
    EXPECT_EQ(native->GetScriptClass(), GetCoreScriptingClasses().playable);
    EXPECT_EQ(PlayableHandle_GetPlayableType(&nativeHandle), Scripting::ClassToSystemType(GetCoreScriptingClasses().playable));

    const mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    EXPECT_EQ(registry.Resolve("OndrelEngine.Playables.PlayableHandle::IsValid_Injected"), reinterpret_cast<void*>(&PlayableHandle_IsValid));
    EXPECT_STREQ(registry.ResolveShape("OndrelEngine.Playables.PlayableHandle::IsValid_Injected"), "b(p)");
    EXPECT_EQ(registry.Resolve("OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected"),
        reinterpret_cast<void*>(&PlayableHandle_GetPlayableType));
    EXPECT_STREQ(registry.ResolveShape("OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected"), "p(p)");

    // The nodes go while the test's host is still installed and object is still alive; only then
    // is the previous host restored.
    graph->DestroyAll();
    ONDREL_DELETE(graph, kMemDirector);
    SetPlayableScriptHost(previousHost);
}

// Follows one behaviour object from its creation by the host through a frame, an animated field
// write and a refused input count to its destruction.
TEST_F(PlayableBindingsTest, AScriptDefinedPlayableGetsItsCallbacksThroughTheBridgesHost)
{
    using BridgeFixture::CountingBehaviour;
    // The managed runtime's start installed it with the bridge's other services.
    EXPECT_EQ(GetPlayableScriptHost(), &Scripting::GetScriptingPlayableHost());
    // Sets the host that is expected to be there already; the call is needed for its return value,
    // which the end of the test restores.
    IPlayableScriptHost* previousHost = SetPlayableScriptHost(&Scripting::GetScriptingPlayableHost());
    // Callbacks looked up by earlier tests must not be used here; the same reset at the end keeps
    // this test's lookups from the next ones.
    ResetScriptCallbackCache();
    // The counters are static and outlive a test, so the exact counts below hold only from a
    // zeroed start.
    CountingBehaviour::s_GraphStarts = CountingBehaviour::s_Frames = CountingBehaviour::s_Destroys = 0;
    const ScriptingClassPtr klass = mr::ClassOf<CountingBehaviour>();
    PlayableGraph* graph = CreateGraph();
    // The host makes the behaviour object of the class.
    Playable* script = NewPlayable<Playable>(graph, kPlayableKindAnimation, klass, nullptr);
    // Stops here on null, because the field check further down reads through this pointer.
    ASSERT_NE(script->m_ScriptObject, nullptr);
    EXPECT_EQ(script->GetScriptClass(), klass);
    NewOutput(graph, script);
    graph->MarkScripted();

    // The first evaluation both starts the graph and runs one frame, hence one call of each. 0.25
    // is exact in binary, so the delta can be compared with plain equality.
    graph->Evaluate(0.25);
    EXPECT_EQ(CountingBehaviour::s_GraphStarts, 1);
    EXPECT_EQ(CountingBehaviour::s_Frames, 1);
    EXPECT_EQ(CountingBehaviour::s_LastDelta, 0.25);

    // Animated fields are found on the runtime's field records and written into the object.
    AnimatedFieldBinding binding;
    // Resolving fills the binding from the class alone; the object comes in only when the value is
    // written. Writing through an unresolved binding would be meaningless, so a failure ends the
    // test.
    ASSERT_TRUE(ResolveFieldPath("strength", klass, binding));
    WriteAnimatedValue(binding, script->m_ScriptObject, 0.75f);
    EXPECT_EQ(static_cast<CountingBehaviour*>(script->m_ScriptObject)->strength, 0.75f);

    // A negative count from a script is raised to it; from native code it is logged.
    mr::ShadowStack* stack = mr::CurrentShadowStack();
    ASSERT_NE(stack, nullptr);
    // With this frame on the shadow stack the call counts as coming from managed code, so the
    // error is raised instead of logged.
    const uint32_t depth = stack->Push(nullptr, nullptr, 0, "a script's call");
    std::string className;
    mr::Object* raised = PlayableBindingsRaised([&] { script->SetInputCount(-1); }, className);
    // The helper has already caught the exception, so the pop runs whether or not the call raised.
    // A frame left behind would turn the next call, meant to be native, into a managed one.
    stack->PopTo(depth);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(className, "System.ArgumentException");
    EXPECT_EQ(static_cast<System::Exception*>(raised)->message.ToUtf8(), kPlayableNegativeInputCountMessage);
    {
        DirectorLogCapture log;
        // The same call with the frame gone: it returns false and leaves one log message.
        EXPECT_FALSE(script->SetInputCount(-1));
        EXPECT_EQ(log.Count(kPlayableNegativeInputCountMessage), 1u);
    }

    graph->DestroyAll();
    // Checked before the graph is deleted, so it is DestroyAll itself that has to deliver the
    // destroy callback, and only once.
    EXPECT_EQ(CountingBehaviour::s_Destroys, 1);
    ONDREL_DELETE(graph, kMemDirector);
    ResetScriptCallbackCache();
    SetPlayableScriptHost(previousHost);
}
