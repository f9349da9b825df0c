/*
 * Exercises the queue that carries text messages from native code on any thread to named objects,
 * and the conversion of message values into script objects. A post copies its strings into the
 * process-wide queue; delivery on the main thread then looks up the object, converts the value and
 * sends it. The fixture swaps those three steps for fakes that record "method(text)" in a global
 * list, so the queue tests need no script runtime. Because the queue is shared, the fixture drains
 * it before and after each test. The last test does without the fixture and runs the real
 * conversion against a live scripting world.
 */
#include "PlatformDependent/iPhonePlayer/NativeMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace NativeMessagesTestsDetail
{
// Messages as the fake script layer saw them: "object.method(text)".
std::vector<std::string> g_Received;
// Called from inside delivery, after the entry has been recorded, so a test can act as a script
// that posts or dawdles.
std::function<void(const std::string&)> g_OnReceive;
// Stands in for whatever object is found. Only its address is used; nothing reads it as a
// GameObject.
alignas(16) char g_KnownObject[16];

// An empty name is treated as not found, which is how a post with a null object name ends up. The
// name itself must not be null, since it is read at once.
GameObject* FakeFind(const char* name)
{
    return std::string(name) == "missing" || name[0] == '\0' ? nullptr : reinterpret_cast<GameObject*>(g_KnownObject);
}

// The value's text travels as the "argument" pointer: the fake needs no managed runtime.
ScriptingObjectPtr FakeConvert(const MessageValue& value)
{
    // The pointer still belongs to the queued message, so it is good only while that message is
    // being delivered; the fake send copies the text into its entry.
    return reinterpret_cast<ScriptingObjectPtr>(value.string.characters);
}

// Returning false means that the object has no such method. Nothing is recorded in that case, and
// delivery prints its own complaint.
bool FakeSend(GameObject*, const char* method, ScriptingObjectPtr argument)
{
    if (std::string(method) == "NoSuchMethod")
        return false;
    const char* text = reinterpret_cast<const char*>(argument);
    const std::string entry = std::string(method) + "(" + (text != nullptr ? text : "<null>") + ")";
    g_Received.push_back(entry);
    if (g_OnReceive)
        g_OnReceive(entry);
    return true;
}

const NativeMessageScriptLayer kFakeLayer = {&FakeFind, &FakeConvert, &FakeSend};

class NativeMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Received.clear();
        g_OnReceive = nullptr;
        m_Previous = SetNativeMessageScriptLayer(&kFakeLayer);
        // The fake layer is installed before draining, so leftovers go to the fakes rather than to
        // real objects. The records they make are dropped by the second clear.
        DeliverNativeMessages(GetNativeMessageQueue()); // nothing left over from other cases
        g_Received.clear();
    }
    void TearDown() override
    {
        // The hook goes first: a test's lambda captures its locals by reference, and those no
        // longer exist when the drain below delivers.
        g_OnReceive = nullptr;
        DeliverNativeMessages(GetNativeMessageQueue());
        SetNativeMessageScriptLayer(m_Previous);
    }
    const NativeMessageScriptLayer* m_Previous = nullptr;
};

// Eight posts split into four deliveries and four complaints, covering null and empty text, null
// names, an absent object and an absent method.
TEST_F(NativeMessagesTest, PostsAreCopiedAndDeliveredOnceInPostingOrder)
{
    GLConsoleCapture console;
    std::string text = "first";
    SendMessageFromNative("Player", "OnSave", text.c_str());
    text = "changed"; // the post kept its own copy
    SendMessageFromNative("Player", "OnLoad", "");
    SendMessageFromNative("Player", "OnNull", nullptr);
    SendMessageFromNative("missing", "OnSave", "x");
    SendMessageFromNative("missing", "OnSave", "y");
    SendMessageFromNative(nullptr, "OnSave", "z");
    SendMessageFromNative("Player", "NoSuchMethod", "w");
    SendMessageFromNative("Player", nullptr, "v");

    const NativeMessageQueue& queue = GetNativeMessageQueue();
    // All eight are queued, bad names included, because objects and methods are looked up only at
    // delivery.
    ASSERT_EQ(queue.messages.size(), 8u);
    const MessageValue& value = queue.messages[0].value;
    EXPECT_EQ(value.type, kMessageValueString);
    // A string value leaves its unused number fields at -1.
    EXPECT_EQ(value.intValue, -1);
    EXPECT_EQ(value.floatValue, -1.0f);
    EXPECT_STREQ(value.string.characters, "first");
    EXPECT_EQ(queue.messages[1].value.string.length, 0u);

    DeliverNativeMessages(GetNativeMessageQueue());
    // Empty and null text both reach the converter as a null pointer. A null method name becomes
    // an empty one and is still sent, hence "(v)".
    EXPECT_EQ(g_Received, (std::vector<std::string>{"OnSave(first)", "OnLoad(<null>)", "OnNull(<null>)", "(v)"}));
    // The absent object is reported for each of its two posts, with no merging of equal messages.
    // The null object name prints as nothing, which leaves the double space.
    EXPECT_EQ(console.Text(), "SendMessage: object missing not found!\n"
                              "SendMessage: object missing not found!\n"
                              "SendMessage: object  not found!\n"
                              "SendMessage: object Player does not have receiver for function NoSuchMethod!\n");
    g_Received.clear();
    DeliverNativeMessages(GetNativeMessageQueue());
    // A second delivery finds nothing, since the first one removed every message, including those
    // that failed.
    EXPECT_TRUE(g_Received.empty());
    EXPECT_TRUE(GetNativeMessageQueue().messages.empty());
}

// Posts made during delivery go to the end of the queue: "Reentrant" is posted while "First" is
// handled, yet arrives after "Second", which was already waiting. One delivery call handles all
// four.
TEST_F(NativeMessagesTest, PostsDuringDeliveryArriveInTheSamePassWithoutBlockingPosters)
{
    SendMessageFromNative("Player", "First", "1");
    SendMessageFromNative("Player", "Second", "2");
    bool otherThreadReturned = false;
    g_OnReceive = [&](const std::string& entry) {
        if (entry == "First(1)")
            SendMessageFromNative("Player", "Reentrant", "3"); // main thread, during delivery
        if (entry == "Second(2)")
        {
            // A slow script: a plug-in thread posts meanwhile and must not wait for it.
            std::promise<void> posted;
            std::thread poster([&] {
                SendMessageFromNative("Player", "FromThread", "4");
                posted.set_value();
            });
            // This wait happens inside the receiving call, so delivery is certainly still under
            // way. If the queue stayed locked while scripts run, the other thread could not post,
            // the wait would run out and the flag would stay false.
            otherThreadReturned = posted.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
            poster.join();
        }
    };
    DeliverNativeMessages(GetNativeMessageQueue());
    EXPECT_TRUE(otherThreadReturned);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"First(1)", "Second(2)", "Reentrant(3)", "FromThread(4)"}));
}

// Posts from different threads may mix in any way, but each thread's numbers must arrive unbroken
// from 0 to 199. The received list needs no lock, because only the main thread delivers.
TEST_F(NativeMessagesTest, PostsFromManyThreadsKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPosts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPosts; ++i)
                SendMessageFromNative("Player", ("T" + std::to_string(t)).c_str(), std::to_string(i).c_str());
        });
    // The main thread delivers while the others post.
    for (int round = 0; round < 20; ++round)
        DeliverNativeMessages(GetNativeMessageQueue());
    for (std::thread& thread : threads)
        thread.join();
    // The twenty rounds may end before the posters do, so one more delivery after the joins
    // collects the rest and brings the total to 4 * 200 = 800.
    DeliverNativeMessages(GetNativeMessageQueue());
    ASSERT_EQ(g_Received.size(), static_cast<size_t>(kThreads * kPosts));
    int next[kThreads] = {};
    for (const std::string& entry : g_Received)
    {
        // A single digit names the thread, so this holds for up to ten threads. For example
        // "T2(17)" gives t = 2 and is right only if next[2] is 17 by then.
        const int t = entry[1] - '0';
        EXPECT_EQ(entry, "T" + std::to_string(t) + "(" + std::to_string(next[t]) + ")");
        ++next[t];
    }
}

// Conversion allocates real script objects, so this test needs the runtime and a world in place
// before the first value is converted.
TEST(NativeMessageValue, DeepCopiesAndConvertsAtMostTenNestedLevels)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ScriptingTestHarness::ScriptingWorld world;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();

    // Twelve nested arrays; the innermost holds an int, a float, an empty text and a text.
    MessageValue root;
    // Points at the array being filled, one level deeper each turn. At depth 12 it stays put, so
    // after the loop it is the innermost array with its five elements. Outer arrays are not
    // resized again while it points into them.
    MessageValue* level = &root;
    for (int depth = 1; depth <= 12; ++depth)
    {
        level->type = kMessageValueArray;
        level->ResizeArray(depth == 12 ? 5 : 1);
        if (depth < 12)
            level = &level->arrayElements[0];
    }
    level->arrayElements[0].type = kMessageValueInt;
    level->arrayElements[0].intValue = 42;
    level->arrayElements[1].type = kMessageValueFloat;
    level->arrayElements[1].floatValue = 2.5f;
    // Only the type is set here, so the characters stay null; this is the empty text that must
    // still convert to a string object.
    level->arrayElements[2].type = kMessageValueString;
    level->arrayElements[3].type = kMessageValueString;
    level->arrayElements[3].SetString("hi", 2);
    level->arrayElements[4].type = 9; // unknown kinds are null

    const MessageValue copy = root; // deep: the original may go
    // Empties the original's whole tree. Had the copy shared any level, the walk below would read
    // released elements.
    root.ResizeArray(0);
    const MessageValue* walk = &copy;
    // Eleven steps lead from the outermost array to the twelfth, which shows that copying has no
    // depth limit even though conversion has one.
    for (int depth = 1; depth < 12; ++depth)
        walk = &walk->arrayElements[0];
    ASSERT_EQ(walk->arrayCount, 5);
    EXPECT_STREQ(walk->arrayElements[3].string.characters, "hi");
    EXPECT_EQ(walk->arrayElements[2].string.characters, nullptr);

    // Depths 1..10 convert to object arrays; the value at depth 11 arrives as null.
    ScriptingObjectPtr converted = ConvertMessageValue(copy);
    for (int depth = 1; depth <= 10; ++depth)
    {
        ASSERT_NE(converted, nullptr) << depth;
        ScriptingArrayPtr array = static_cast<ScriptingArrayPtr>(converted);
        ASSERT_EQ(Scripting::GetArrayLength(array), 1u) << depth;
        // At depth 10 this reads the slot where the eleventh array would be, and the loop ends
        // with null in hand.
        converted = *Scripting::GetArrayElementPtr(array, 0);
    }
    EXPECT_EQ(converted, nullptr);

    // The innermost values on their own (depth 1).
    ScriptingObjectPtr boxedInt = ConvertMessageValue(walk->arrayElements[0]);
    ASSERT_NE(boxedInt, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(boxedInt), classes.int32);
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxValue(boxedInt)), 42);
    ScriptingObjectPtr boxedFloat = ConvertMessageValue(walk->arrayElements[1]);
    ASSERT_NE(boxedFloat, nullptr);
    EXPECT_EQ(Scripting::GetObjectClass(boxedFloat), classes.single);
    EXPECT_EQ(*static_cast<float*>(Scripting::UnboxValue(boxedFloat)), 2.5f);
    ScriptingObjectPtr empty = ConvertMessageValue(walk->arrayElements[2]);
    ASSERT_NE(empty, nullptr); // an empty string, not null
    EXPECT_EQ(Scripting::GetStringLength(static_cast<ScriptingStringPtr>(empty)), 0);
    EXPECT_EQ(Scripting::StringToCoreString(static_cast<ScriptingStringPtr>(ConvertMessageValue(walk->arrayElements[3]))), "hi");
    EXPECT_EQ(ConvertMessageValue(walk->arrayElements[4]), nullptr);
}
} // namespace NativeMessagesTestsDetail
