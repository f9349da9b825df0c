/*
 * Exercises calls from native code into managed methods, from argument packing to result.
 * Arguments are appended to a ScriptingArgumentList or a ScriptingMethodCall, which keeps a kind
 * and a pointer for each, and an Invoke variant then runs the method and yields an object, a bool
 * or an int. The fixture methods in BridgeFixture.dll turn what they receive into text or numbers,
 * so a misplaced argument shows in the result. The static counter s_Invocations tells whether a
 * method ran at all, which a null or zero result alone cannot.
 */
#include "Runtime/Mono/ScriptingMethodCall.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

using ScriptingTestHarness::LogEntryCapture;
using ScriptingTestHarness::ScriptingWorld;

namespace
{
ScriptingMethodPtr CallsMethod(const char* name)
{
    return Scripting::FindMethodInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls", name);
}

// The cast is unchecked, so the object must be a managed string. The characters are copied into
// the std::string before the temporary core::string dies at the end of the statement.
std::string Text(ScriptingObjectPtr string)
{
    return Scripting::StringToCoreString(static_cast<ScriptingStringPtr>(string)).c_str();
}
} // namespace

TEST(ScriptingMethodCall, EveryArgumentKindReachesTheMethod)
{
    ScriptingWorld world;
    ScriptingClassPtr calls = Scripting::FindClassInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls");
    ScriptingMethodCall call(CallsMethod("Describe"));
    int32_t byRef = 21;
    ScriptingClassPtr int32Class = mirrak_class_from_name(mirrak_get_corlib(), "System", "Int32");
    EXPECT_TRUE(call.AddBoolean(true));
    EXPECT_TRUE(call.AddInt(-3));
    EXPECT_TRUE(call.AddFloat(1.5f));
    EXPECT_TRUE(call.AddDouble(2.25));
    EXPECT_TRUE(call.AddString("text"));
    EXPECT_TRUE(call.AddObject(Scripting::NewObject(calls)));
    // The address of the local itself is passed, so the method writes straight into byRef; the
    // value is looked at again after the call.
    EXPECT_TRUE(call.AddStructPointer(&byRef));
    EXPECT_TRUE(call.AddArray(Scripting::NewArray(int32Class, 4, 3)));
    // Kinds are numbered in the order of the Add calls above, AddBoolean 0 up to AddArray 7; the
    // second call goes on from AddEnum 8 to AddOutArgument 12.
    const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < call.GetCount(); ++i)
        EXPECT_EQ(call.GetKind(i), kinds[i]);
    // Eight arguments give seven words: the by-reference integer is not in the text and shows only
    // through byRef, which goes from 21 to 42.
    EXPECT_EQ(Text(call.Invoke()), "true -3 1.500000 2.250000 text Calls 3");
    EXPECT_EQ(byRef, 42);

    ScriptingMethodCall wide(CallsMethod("DescribeWide"));
    ScriptingStringPtr out = nullptr;
    wide.AddEnum(2);
    // The value does not fit in 32 bits, so a truncated argument would change the text. The next
    // two check other readings: 0x1234 must print as 4660, and 18000000000000000000 lies above the
    // largest signed 64-bit number, so it prints correctly only as unsigned.
    wide.AddInt64(-5000000000LL);
    wide.AddIntPtr(reinterpret_cast<void*>(0x1234));
    wide.AddValue64(18000000000000000000ULL);
    // The callee gets the address of the local pointer and stores a string reference there, so out
    // is null until Invoke has returned.
    wide.AddOutArgument(&out);
    const int32_t wideKinds[] = {8, 9, 10, 11, 12};
    for (int i = 0; i < wide.GetCount(); ++i)
        EXPECT_EQ(wide.GetKind(i), wideKinds[i]);
    EXPECT_EQ(Text(wide.Invoke()), "2 -5000000000 4660 18000000000000000000");
    EXPECT_EQ(Text(out), "written");

    // A copy owns its value slots and keeps the pointers; a copied boolean is 1 only from byte 1.
    ScriptingArgumentList source;
    source.AddBoolean(true);
    source.AddBoolean(true);
    source.AddInt(9);
    source.AddStructPointer(&byRef);
    // Puts 2 into the first byte of the second boolean, a value that is neither true nor false as
    // AddBoolean stores it; the copy must turn it into 0.
    source.GetValueSlot(1)[0] = 2;
    ScriptingArgumentList copy(source);
    EXPECT_EQ(copy.GetCount(), 4);
    // The pointer must lead to the copy's own slot. One copied unchanged would still lead into
    // source and dangle once source is gone.
    EXPECT_EQ(copy.GetPointers()[0], copy.GetValueSlot(0));
    EXPECT_EQ(copy.GetValueSlot(0)[0], 1);
    EXPECT_EQ(copy.GetValueSlot(1)[0], 0);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(copy.GetPointers()[2]), 9);
    EXPECT_EQ(copy.GetPointers()[3], &byRef);
    const ScriptingArgumentList& itself = copy;
    copy = itself; // assigned to itself: nothing changes
    EXPECT_EQ(copy.GetCount(), 4);
    copy.Clear();
    EXPECT_EQ(copy.GetCount(), 0);
    // Clear also resets the pointers, not just the count, so no stale address remains in the
    // array.
    EXPECT_EQ(copy.GetPointers()[0], nullptr);
}

TEST(ScriptingMethodCall, ThirteenthArgumentIsRefused)
{
    ScriptingArgumentList list;
    // Fills the list with 0 to 11. The last slot must still hold 11 after the three refusals,
    // which shows that a refused argument overwrites nothing.
    for (int i = 0; i < ScriptingArgumentList::kMaxArguments; ++i)
        EXPECT_TRUE(list.AddInt(i));
    ConsoleCapture console;
    EXPECT_FALSE(list.AddInt(12));
    EXPECT_FALSE(list.AddString("thirteen"));
    EXPECT_FALSE(list.AddObject(nullptr));
    EXPECT_EQ(list.GetCount(), 12);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(list.GetPointers()[11]), 11);
    EXPECT_NE(console.console.find("A managed call takes at most 12 arguments; the argument was not added."), std::string::npos);

    // A method with more parameters than the list can pass is never called.
    ScriptingWorld world;
    // The counter is static and keeps its value between tests, so the check compares with a
    // starting value instead of zero.
    const int before = BridgeFixture::Calls::s_Invocations;
    ScriptingMethodCall call(CallsMethod("Thirteen"));
    // The lookup itself succeeds; it is the invocation that refuses, and InvokeInt then answers 0.
    ASSERT_NE(call.GetMethod(), nullptr);
    for (int i = 0; i < ScriptingArgumentList::kMaxArguments; ++i)
        call.AddInt(i);
    EXPECT_EQ(call.InvokeInt(), 0);
    EXPECT_EQ(BridgeFixture::Calls::s_Invocations, before);
    EXPECT_NE(console.console.find("The managed method Thirteen takes more than 12 arguments and cannot be called from native code."),
        std::string::npos);
}

TEST(ScriptingMethodCall, InvokeOutcomes)
{
    ScriptingWorld world;
    LogEntryCapture log;
    BridgeFixture::Calls::s_Invocations = 0;
    // Each row is one call: the arguments are the integers 2, 3 and so on, so Sum with two of them
    // gives 5. A throwing method must yield the empty value of its Invoke variant: null, false or
    // 0.
    const struct
    {
        const char* method;
        int arguments;
        bool logging;
        const char* expected; // "null", "true", "7" ...
        bool throws;
    } cases[] = {
        {"ReturnTrue", 0, true, "true", false},
        {"ReturnSeven", 0, true, "7", false},
        {"Sum", 2, true, "5", false},
        {"Throw", 0, true, "null", true},
        {"Throw", 0, false, "null", true},
        {"ThrowBool", 0, true, "false", true},
        {"ThrowInt", 0, true, "0", true},
    };
    int expectedLogs = 0;
    for (const auto& c : cases)
    {
        ScriptingMethodCall call(CallsMethod(c.method));
        call.SetInstanceID(77);
        call.SetLogException(c.logging);
        for (int i = 0; i < c.arguments; ++i)
            call.AddInt(2 + i);
        // Starts as a non-null dummy, so a call that succeeds passes only if it writes null into
        // the exception itself.
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
        std::string result;
        if (std::string(c.method) == "ReturnTrue" || std::string(c.method) == "ThrowBool")
            result = call.InvokeBool(&exception) ? "true" : "false";
        else if (std::string(c.method) == "Throw")
            result = call.Invoke(&exception) == nullptr ? "null" : "object";
        else
            result = std::to_string(call.InvokeInt(&exception));
        EXPECT_EQ(result, c.expected) << c.method;
        EXPECT_EQ(exception != nullptr, c.throws) << c.method;
        if (c.throws && c.logging)
            ++expectedLogs;
        // The log is not cleared between rows, so the total is compared: it reaches 1 at Throw,
        // stays there when logging is off, and ends at 3 after ThrowBool and ThrowInt.
        ASSERT_EQ(static_cast<int>(log.Entries().size()), expectedLogs) << c.method;
        if (c.throws && c.logging)
        {
            EXPECT_EQ(log.Entries().back().instanceID, 77);
            EXPECT_EQ(log.Entries().back().type, LogType_Exception);
        }
    }

    // A call checked against the parameter count does not run with one argument too many.
    const int before = BridgeFixture::Calls::s_Invocations;
    ScriptingMethodCall checked(CallsMethod("Sum"));
    checked.AddInt(1);
    checked.AddInt(2);
    checked.AddInt(3);
    EXPECT_EQ(checked.InvokeChecked(), nullptr);
    EXPECT_EQ(BridgeFixture::Calls::s_Invocations, before);
    // Cuts the list to the two parameters of Sum, after which the same call object passes the
    // check and runs.
    checked.AdjustArgumentCount();
    EXPECT_EQ(checked.GetCount(), 2);
    EXPECT_NE(checked.InvokeChecked(nullptr), nullptr);
    EXPECT_EQ(BridgeFixture::Calls::s_Invocations, before + 1);

    // By name: a method that is not there calls nothing and answers null.
    ScriptingObjectPtr target = Scripting::NewObject(Scripting::FindClassInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls"));
    ScriptingMethodCall missing = ScriptingMethodCall::ScriptingMethodCallByName(target, "NoSuchMethod");
    EXPECT_EQ(missing.GetMethod(), nullptr);
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    EXPECT_EQ(missing.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(ScriptingMethodCall(nullptr).InvokeBool());
    EXPECT_EQ(ScriptingMethodCall(nullptr).InvokeInt(), 0);
    EXPECT_EQ(ScriptingMethodCall::ScriptingMethodCallOnClass(nullptr, "Sum").GetMethod(), nullptr);
    EXPECT_EQ(ScriptingMethodCall::ScriptingMethodCallInAssembly("BridgeFixture.dll", "BridgeFixture", "Calls", "Sum").GetMethod(), CallsMethod("Sum"));
    // Only the adjusted Sum call raised the counter; the calls without a method left it alone.
    EXPECT_EQ(BridgeFixture::Calls::s_Invocations, before + 1);
}

TEST(ScriptingMethodCall, ValueTypeMethodChangesTheBoxedValue)
{
    ScriptingWorld world;
    ScriptingClassPtr counter = Scripting::FindClassInAssembly("BridgeFixture.dll", "BridgeFixture", "Counter");
    ScriptingObjectPtr box = Scripting::NewObject(counter);
    // The method must work on the value inside the box. If it got a copy, the two increments would
    // be lost and count would not reach 2.
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(box, Scripting::FindMethod(counter, "Increment"));
    call.Invoke();
    call.Invoke();
    EXPECT_EQ(static_cast<BridgeFixture::Counter*>(Scripting::UnboxValue(box))->count, 2);

    BridgeFixture::Counter value{10};
    ScriptingMethodCall onValue(Scripting::FindMethod(counter, "Increment"));
    // The target is the address of a plain native struct, with no box involved, so the increment
    // from 10 to 11 lands in the local.
    onValue.SetValueTarget(&value);
    onValue.Invoke();
    EXPECT_EQ(value.count, 11);
}
