// Engine messages and calls by name: delivery by parameter type, the enabled-only option, the
// message mask, argument conversions and their error texts, and the method-name cache.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

using ScriptHarness::Harness;
using Events = std::vector<std::string>;

namespace
{
// The value is copied byte for byte into the new box, so T must have exactly the size of klass's
// managed value: double for doubleType, float for single. The integer rows below name int32_t
// outright for that reason.
template <class T>
ScriptingObjectPtr BoxOf(ScriptingClassPtr klass, T value)
{
    ScriptingObjectPtr box = Scripting::NewObject(klass);
    std::memcpy(Scripting::UnboxValue(box), &value, sizeof(value));
    return box;
}
} // namespace

TEST(ScriptMessages, DeliveryByParameterTypeAndEnabledOnlyOption)
{
    Harness harness;
    GameObject& go = harness.NewGameObject("receiver");
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Messages>(go);
    // Events recorded while the script was being attached are dropped here, so the first
    // comparison sees only the messages sent below.
    harness.TakeEvents();

    MessageData pause;
    pause.type = &MessageParameterType::Bool;
    pause.intValue = 1;
    go.SendMessageAny(kPlayerPause, pause);
    MessageData force;
    force.type = &MessageParameterType::Float;
    // The expected text holds a fractional value times ten: 2.5 appears as 25 here, and in the
    // calls by name 3 appears as 30 and 1.5 as 15.
    force.floatValue = 2.5f;
    go.SendMessageAny(kJointBreak, force);
    MessageData layer;
    layer.type = &MessageParameterType::Int;
    layer.intValue = 3;
    go.SendMessageAny(kAnimatorIK, layer);
    // A message without a parameter goes out with default data, its type left unset.
    MessageData none;
    go.SendMessageAny(kPlayerQuit, none);
    MessageData hit;
    // The type has to match the field that is filled: a class type goes with pointerValue, as Int
    // goes with intValue and Float with floatValue.
    hit.type = &ClassType::GameObject;
    hit.pointerValue = &go;
    go.SendMessageAny(kParticleCollisionEvent, hit);
    // An engine object arrives as its wrapper.
    const std::string wrapper = Scripting::GetClassName(Scripting::GetObjectClass(Scripting::GetOrCreateWrapper(&go)));
    // The whole list is compared in sending order, so an extra, missing or swapped delivery fails
    // as well.
    EXPECT_EQ(harness.TakeEvents(),
        (Events{"Messages.Pause(true)", "Messages.JointBreak(25)", "Messages.AnimatorIK(3)", "Messages.Quit", "Messages.ParticleCollision(" + wrapper + ")"}));

    // Disabled: the enabled-only message is not delivered, the others are.
    behaviour->SetEnabled(false);
    go.SendMessageAny(kAnimatorIK, layer);
    go.SendMessageAny(kPlayerQuit, none);
    EXPECT_EQ(harness.TakeEvents(), (Events{"Messages.Quit"}));

    // The mask has the bit of each mask message the script handles.
    EXPECT_EQ(behaviour->GetSupportedMessages(), 1u << (kAnimatorIK.messageID % 32));
    // Being handled does not depend on having a bit in the mask: the mask above holds a single
    // bit, although five messages were delivered to this script.
    EXPECT_TRUE(MonoBehaviour::CanHandleNotification(behaviour, kPlayerQuit.messageID, none));
    EXPECT_FALSE(MonoBehaviour::CanHandleNotification(behaviour, kEnterTrigger.messageID, none));
}

// Each row makes one call by name with one boxed argument, then compares the recorded event and,
// where one is expected, the logged error. Conversion to int cuts towards zero, so 2.9 gives 2 and
// -2.9 gives -2; NaN and 1e20, which no int can hold, both give -2147483648.
TEST(ScriptMessages, CallsByNameConvertTheirArgument)
{
    Harness harness;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    MonoBehaviour* behaviour = harness.AddScript<ScriptFixture::Messages>(harness.NewGameObject("go"));
    ScriptingClassPtr klass = behaviour->GetClass();
    harness.TakeEvents();
    const struct
    {
        const char* method;
        // Null means that the call passes no argument, which TakeInt reports as being called with
        // no parameters.
        ScriptingObjectPtr argument;
        const char* recorded; // null: no call
        const char* error;    // null: none
    } cases[] = {
        {"TakeInt", BoxOf(common.doubleType, 2.9), "Messages.TakeInt(2)", nullptr},
        {"TakeInt", BoxOf(common.single, -2.9f), "Messages.TakeInt(-2)", nullptr},
        {"TakeInt", BoxOf(common.doubleType, std::numeric_limits<double>::quiet_NaN()), "Messages.TakeInt(-2147483648)", nullptr},
        {"TakeInt", BoxOf(common.doubleType, 1e20), "Messages.TakeInt(-2147483648)", nullptr},
        {"TakeInt", BoxOf<int32_t>(common.int32, 7), "Messages.TakeInt(7)", nullptr},
        {"TakeFloat", BoxOf<int32_t>(common.int32, 3), "Messages.TakeFloat(30)", nullptr},
        {"TakeDouble", BoxOf(common.single, 1.5f), "Messages.TakeDouble(15)", nullptr},
        {"TakeString", Scripting::NewString("text"), "Messages.TakeString(text)", nullptr},
        // Reflection finds no TakeString that takes an integer.
        {"TakeString", BoxOf<int32_t>(common.int32, 4), nullptr, "System.MissingMethodException: Method 'ScriptFixture.Messages.TakeString' not found."},
        {"TakeInt", nullptr, nullptr,
            "Failed to call function TakeInt of class Messages\nCalling function TakeInt with no parameters but the function requires 1."},
        {"TakeTwo", BoxOf<int32_t>(common.int32, 1), nullptr,
            "Failed to call function TakeTwo of class Messages\nCalling function TakeTwo with 1 parameter but the function requires 2."},
        {"OnApplicationQuit", BoxOf<int32_t>(common.int32, 1), "Messages.Quit", nullptr}, // an argument to a method without parameters is ignored
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        // Without clearing, an error from an earlier row would count in this one.
        harness.Log().Clear();
        // The lookup takes only the name, so the row that passes an integer to TakeString still
        // finds a method; the mismatch comes up in the checked call.
        behaviour->InvokeMethodOrCoroutineChecked(FindMethodCached(klass, c.method), c.argument);
        // A row without a recorded text expects an empty list: a refused call must not reach the
        // method at all.
        EXPECT_EQ(harness.TakeEvents(), c.recorded != nullptr ? Events{c.recorded} : Events{});
        if (c.error != nullptr)
        {
            EXPECT_EQ(harness.Log().Count(c.error), 1u);
        }
    }

    // The name cache answers from its table, misses included.
    EXPECT_EQ(FindMethodCached(klass, "TakeInt"), FindMethodCached(klass, "TakeInt"));
    // The cached answer must be the very method that the uncached search through the parents finds
    // among instance methods.
    EXPECT_EQ(FindMethodCached(klass, "TakeInt"), Scripting::FindMethodUpHierarchy(klass, "TakeInt", Scripting::kMethodFilterInstanceOnly));
    EXPECT_EQ(FindMethodCached(klass, "NoSuchMethod"), nullptr);
    EXPECT_EQ(FindMethodCached(klass, "NoSuchMethod"), nullptr);
    // A null class gives null, just as an unknown name does.
    EXPECT_EQ(FindMethodCached(nullptr, "TakeInt"), nullptr);
}
