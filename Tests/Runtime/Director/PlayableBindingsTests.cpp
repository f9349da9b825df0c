// The managed PlayableHandle's internal calls and the argument check of the handles that managed
// callers pass: stale, default, null and live handles.
#include "Runtime/Director/Core/PlayableBindings.h"

#include <string>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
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
        mr::Object* raised = static_cast<mr::Object*>(e.Object());
        className = raised->GetClass()->m_FullName;
        return raised;
    }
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

class PlayableBindingsTest : public DirectorTest
{
protected:
    ScriptingTestHarness::ScriptingWorld world;
};
} // namespace

TEST_F(PlayableBindingsTest, HandleChecksRaiseOneExceptionPerKindOfBadHandle)
{
    PlayableGraph* graph = CreateGraph();
    Playable* live = NewPlayable(graph);
    const HPlayable valid = live->GetHandle();
    Playable* doomed = NewPlayable(graph);
    const HPlayable stale = doomed->GetHandle();
    graph->DestroyPlayable(stale);
    graph->PurgeDestroyed();

    struct Case
    {
        const char* name;
        HPlayable handle;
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
        mr::Object* raised = PlayableBindingsRaised([&] { passed = CheckPlayableHandleArgument(c.handle, c.allowNull); }, className);
        if (c.exception == nullptr)
        {
            EXPECT_TRUE(passed) << c.name;
            EXPECT_EQ(raised, nullptr) << c.name << ": " << className;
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
    EXPECT_FALSE(PlayableHandle_IsValid(nullptr));
    ONDREL_DELETE(graph, kMemDirector);
}

TEST_F(PlayableBindingsTest, TypeQueryAnswersTheScriptClassAndBothCallsAreRegisteredByName)
{
    const ScriptingClassPtr behaviourClass = mr::ClassOf<BridgeFixture::Calls>();
    OneClassScriptHost host(behaviourClass);
    SetPlayableScriptHost(&host);
    PlayableGraph* graph = CreateGraph();
    int object = 0;
    Playable* script = NewPlayable<Playable>(graph, kPlayableKindAnimation, &object);
    Playable* native = NewPlayable(graph);

    const HPlayable scriptHandle = script->GetHandle();
    const HPlayable nativeHandle = native->GetHandle();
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

    graph->DestroyAll();
    ONDREL_DELETE(graph, kMemDirector);
    SetPlayableScriptHost(nullptr);
}
