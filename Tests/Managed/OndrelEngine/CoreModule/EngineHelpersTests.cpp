// The small helpers the engine and scripts share: PropertyName identifiers against known CRC-32
// values, playable handle identity and null values with recording fakes of the two handle
// queries, the playable asset hooks called by name, and the managed-stream helpers' check order.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/ManagedStreamHelpers.h"
#include "Managed/OndrelEngine/CoreModule/PropertyName.h"
#include "Managed/OndrelEngine/CoreModule/Playables/PlayableAsset.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/Managed/EngineHelpersFixture/EngineHelpersFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using OndrelEngine::PropertyName;
using OndrelEngine::PropertyNameUtils;
using OndrelEngine::Playables::Playable;
using OndrelEngine::Playables::PlayableHandle;
using OndrelEngine::Playables::PlayableOutputHandle;

// "Class: message" of the exception a call by name left, or "none".
std::string HelperException(ScriptingExceptionPtr exception)
{
    // A null pointer here means the call by name returned normally. The word it maps to can sit in
    // the same expected-value column as real messages, so success and failure share one comparison
    // in the tests.
    if (exception == nullptr)
        return "none";
    // The invocation hands back an untyped object pointer, so it is rewrapped as an exception
    // before its message is read. Only the short class name is used, without a namespace, and
    // expected strings must be written that way.
    mr::Ref<System::Exception> e = mr::Ref<System::Exception>::FromObject(static_cast<mr::Object*>(exception));
    return std::string(e->GetClass()->m_Name) + ": " + e->get_Message().ToUtf8();
}

// gtest constructs this fixture anew for each test, so each one runs with its own harness and no
// object or event recorded by one test is seen through the harness of the next.
class EngineHelpers : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{EngineHelpersFixture::kAssembly}};
};

TEST_F(EngineHelpers, PropertyNameIsTheCrc32OfTheTextsBytes)
{
    // The id column is the unsigned checksum reinterpreted as a signed 32-bit value. For
    // "123456789" the checksum is 0xCBF43926, or 3421780262, and subtracting 4294967296 gives
    // -873187034.
    struct Row
    {
        // The text is kept as UTF-16 code units rather than UTF-8 because a lone surrogate has no
        // valid UTF-8 spelling to start from.
        std::u16string text;
        int32_t id; // zlib's crc32 of the UTF-8 bytes, as int32
    };
    // The surrogate row is split into two adjacent literals on purpose: a hex escape takes as many
    // hex digits as follow it, so a "b" in the same literal would be read as part of the escape.
    const Row rows[] = {
        {u"123456789", -873187034},
        {u"_MainTex", 1835697097},
        {u"The quick brown fox jumps over the lazy dog", 1095738169},
        {u"\u00e9", 235179326}, // below 256 but not ASCII: its UTF-8 bytes, not its low byte
        {u"Gr\u00fc\u00dfe", -70029199},
        {u"\u65e5\u672c", -944255540},
        {u"a\xd800" u"b", 119731546}, // an unpaired surrogate: its 3-byte form
        {u"", 0},
    };
    for (const Row& row : rows)
    {
        const mr::String text = mr::String::FromUtf16(row.text.data(), static_cast<int32_t>(row.text.size()));
        // The starting value -1 matches no row, so even the row that expects 0 proves that the
        // call wrote its out parameter.
        PropertyName out{-1};
        // The id comes back twice, as the return value and through the out parameter, and the two
        // must agree.
        EXPECT_EQ(PropertyNameUtils::PropertyNameFromString_Injected(text, out), row.id) << text.ToUtf8();
        EXPECT_EQ(out.id, row.id);
        // The constructor has to reach the same id as the static helper. The hash code is that id
        // unchanged, and ToString prints it in decimal instead of the source text, so "_MainTex"
        // prints as 1835697097.
        PropertyName name{};
        name.ctor(text);
        EXPECT_EQ(name.id, row.id);
        EXPECT_EQ(name.GetHashCode(), row.id);
        EXPECT_EQ(name.ToString().ToUtf8(), std::to_string(row.id));
    }
    // A default-constructed string handle yields the same id as empty text and does not throw.
    EXPECT_EQ(PropertyNameUtils::PropertyNameFromString(mr::String()).id, 0);

    // The two equal names are built by separate calls, so equality has to come from the id they
    // compute and not from a shared instance.
    const PropertyName a = PropertyNameUtils::PropertyNameFromString(mr::String::FromUtf8("_Color"));
    const PropertyName b = PropertyNameUtils::PropertyNameFromString(mr::String::FromUtf8("_Color"));
    const PropertyName other = PropertyNameUtils::PropertyNameFromString(mr::String::FromUtf8("_Colour"));
    EXPECT_TRUE(PropertyName::op_Equality(a, b));
    EXPECT_FALSE(PropertyName::op_Equality(a, other));
    EXPECT_TRUE(PropertyName::op_Inequality(a, other));
    EXPECT_TRUE(a.Equals(mr::Box(b)));
    EXPECT_FALSE(a.Equals(mr::Box(other)));
    EXPECT_FALSE(a.Equals(mr::Box(a.id))); // a boxed int with the same value
    // Comparing with null answers false instead of throwing.
    EXPECT_FALSE(a.Equals(nullptr));
}

// Records the handles the two queries see.
std::vector<std::string> g_HandleQueries;

// Only address 0x40 counts as valid, which gives the test one accepted and one rejected handle.
// The log prints values in decimal, so 0x40 appears as 64.
bool RecordingIsValid(const PlayableHandle* handle)
{
    g_HandleQueries.push_back("IsValid " + std::to_string(handle->m_Handle.m_Value) + "," + std::to_string(handle->m_Version));
    return handle->m_Handle.m_Value == 0x40;
}

// The answer is the same type object for any handle, so the test can check by identity that the
// result passes through the caller unchanged.
ScriptingObjectPtr RecordingGetPlayableType(const PlayableHandle* handle)
{
    g_HandleQueries.push_back("GetPlayableType " + std::to_string(handle->m_Handle.m_Value) + "," + std::to_string(handle->m_Version));
    return mr::TypeOf<EngineHelpersFixture::TimedAsset>().ObjectStart();
}

TEST_F(EngineHelpers, PlayableHandlesCompareHandleAndVersion)
{
    // The null value is a zero address together with version 10. The version is part of its
    // identity, which is why a zero-initialised handle does not compare equal to it.
    const PlayableHandle nullHandle = PlayableHandle::get_Null();
    EXPECT_EQ(nullHandle.m_Handle.m_Value, 0);
    EXPECT_EQ(nullHandle.m_Version, 10);
    EXPECT_TRUE(PlayableHandle::op_Equality(Playable::get_Null().GetHandle(), nullHandle));
    const PlayableOutputHandle nullOutput = PlayableOutputHandle::get_Null();
    EXPECT_EQ(nullOutput.m_Handle.m_Value, 0);
    // Output handles use a different null version, the largest 32-bit signed integer, so the two
    // null values cannot be swapped for one another.
    EXPECT_EQ(nullOutput.m_Version, 2147483647);
    EXPECT_TRUE(PlayableOutputHandle::op_Equality(OndrelEngine::Playables::PlayableOutput::get_Null().GetHandle(), nullOutput));

    // A default handle is neither null value.
    EXPECT_FALSE(PlayableHandle::op_Equality(PlayableHandle{}, nullHandle));
    EXPECT_FALSE(PlayableOutputHandle::op_Equality(PlayableOutputHandle{}, nullOutput));

    // Each of the other two handles differs from the first in exactly one field, so a comparison
    // that ignored either the address or the version would fail one of the checks below.
    const PlayableHandle ten{mr::IntPtr{0x40}, 10};
    const PlayableHandle eleven{mr::IntPtr{0x40}, 11};
    const PlayableHandle elsewhere{mr::IntPtr{0x80}, 10};
    EXPECT_FALSE(PlayableHandle::op_Equality(ten, eleven));
    EXPECT_TRUE(PlayableHandle::op_Inequality(ten, elsewhere));
    EXPECT_TRUE(PlayableHandle::op_Equality(ten, PlayableHandle{mr::IntPtr{0x40}, 10}));
    EXPECT_TRUE(ten.Equals(mr::Box(ten)));
    EXPECT_FALSE(ten.Equals(mr::Box(eleven)));
    // A boxed output handle with the same fields is another type.
    EXPECT_FALSE(ten.Equals(mr::Box(PlayableOutputHandle{mr::IntPtr{0x40}, 10})));
    // These two differ in version as well as in type, so the check above, where both fields match,
    // is the one that isolates the type test.
    EXPECT_FALSE(nullOutput.Equals(mr::Box(nullHandle)));
    EXPECT_TRUE(nullOutput.Equals(mr::Box(PlayableOutputHandle::get_Null())));
    EXPECT_FALSE(ten.Equals(nullptr));

    // The queries hand this handle to their internal calls.
    g_HandleQueries.clear();
    {
        // The fakes live only inside this block. The checks after it depend on them being gone,
        // because those go through the real functions.
        ScriptingTestHarness::FakeInternalCall valid("OndrelEngine.Playables.PlayableHandle::IsValid_Injected", &RecordingIsValid);
        ScriptingTestHarness::FakeInternalCall type("OndrelEngine.Playables.PlayableHandle::GetPlayableType_Injected", &RecordingGetPlayableType);
        mr::testing::ResetBindingSlots(); // bindings resolved earlier see the fakes
        PlayableHandle handle = ten;
        EXPECT_TRUE(handle.IsValid());
        PlayableHandle stale = elsewhere;
        EXPECT_FALSE(stale.IsValid());
        EXPECT_EQ(handle.GetPlayableType().ObjectStart(), mr::TypeOf<EngineHelpersFixture::TimedAsset>().ObjectStart());
    }
    // The log keeps call order, with 0x40 shown as 64 and 0x80 as 128. The type query adds a
    // single entry, so it does not ask for validity through the other internal call first.
    EXPECT_EQ(g_HandleQueries, (std::vector<std::string>{"IsValid 64,10", "IsValid 128,10", "GetPlayableType 64,10"}));

    // Through the real natives: a default handle is not valid, and asking its type throws.
    PlayableHandle defaultHandle{};
    EXPECT_FALSE(defaultHandle.IsValid());
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { defaultHandle.GetPlayableType(); }),
        "ArgumentException: The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
}

TEST_F(EngineHelpers, PlayableAssetHooksByName)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Both hooks are looked up by name, and a null entry means the lookup found nothing. The test
    // stops here because the calls further down need the methods.
    ASSERT_NE(core.internal_CreatePlayable, nullptr);
    ASSERT_NE(core.internal_GetPlayableAssetDuration, nullptr);
    GameObject& owner = harness.NewGameObject("owner");
    MonoBehaviour* timed = harness.NewScriptableObject(mr::ClassOf<EngineHelpersFixture::TimedAsset>());
    MonoBehaviour* untimed = harness.NewScriptableObject(mr::ClassOf<EngineHelpersFixture::UntimedAsset>());
    MonoBehaviour* destroyed = harness.NewScriptableObject(mr::ClassOf<EngineHelpersFixture::TimedAsset>());
    ASSERT_TRUE(timed != nullptr && untimed != nullptr && destroyed != nullptr);
    // The wrapper has to be fetched while the native object still exists. After the destroy only
    // the managed side remains, and that leftover wrapper is the input for the destroyed case.
    ScriptingObjectPtr destroyedWrapper = Scripting::GetOrCreateWrapperForObject(destroyed);
    harness.DestroyObject(*destroyed);

    struct CreateCase
    {
        const char* name;
        ScriptingObjectPtr asset;
        int64_t handle;
        int32_t version;
        std::vector<std::string> events;
    };
    // A destroyed or null asset is not an error for this hook: it yields the null playable,
    // address 0 and version 10, and the script is never entered, hence no event. In the live row
    // the event text carries the graph's second field, 3, and the owner's name.
    const CreateCase creates[] = {
        {"script asset", Scripting::GetOrCreateWrapperForObject(timed), 0x1234, 7, {"CreatePlayable:3:owner"}},
        {"destroyed asset", destroyedWrapper, 0, 10, {}},
        {"null asset", nullptr, 0, 10, {}},
    };
    for (const CreateCase& c : creates)
    {
        SCOPED_TRACE(c.name);
        OndrelEngine::Playables::PlayableGraph graph{mr::IntPtr{0x99}, 3};
        // Both fields start at -1, which no row expects, so the null result must really be written
        // by the hook and cannot be a leftover.
        Playable result{{mr::IntPtr{-1}, -1}};
        // Drains whatever earlier steps recorded, so the comparison at the end of the loop sees
        // only this call's events.
        harness.TakeEvents();
        // Arguments go in by position: asset, graph, owner, then the address that receives the
        // playable. That address points at a local, which must stay alive until the invocation has
        // returned.
        ScriptingMethodCall call(core.internal_CreatePlayable);
        call.AddObject(c.asset);
        call.AddStructPointer(&graph);
        call.AddObject(Scripting::GetOrCreateWrapperForObject(&owner));
        call.AddIntPtr(&result);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        EXPECT_EQ(HelperException(exception), "none");
        EXPECT_EQ(result.m_Handle.m_Handle.m_Value, c.handle);
        EXPECT_EQ(result.m_Handle.m_Version, c.version);
        EXPECT_EQ(harness.TakeEvents(), c.events);
    }

    struct DurationCase
    {
        const char* name;
        ScriptingObjectPtr asset;
        double duration;
        std::string thrown;
    };
    // This value is both the starting content of the result and the expected result of the failing
    // row, which shows that a call that throws writes nothing.
    const double untouched = -7.0;
    // Unlike the creation hook, this one throws for a null asset. An asset that does not override
    // its duration reports infinity.
    const DurationCase durations[] = {
        {"overridden", Scripting::GetOrCreateWrapperForObject(timed), 2.5, "none"},
        {"default", Scripting::GetOrCreateWrapperForObject(untimed), std::numeric_limits<double>::infinity(), "none"},
        {"null", nullptr, untouched, "NullReferenceException"},
    };
    for (const DurationCase& c : durations)
    {
        SCOPED_TRACE(c.name);
        double result = untouched;
        ScriptingMethodCall call(core.internal_GetPlayableAssetDuration);
        call.SetLogException(false);
        call.AddObject(c.asset);
        call.AddIntPtr(&result);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        const std::string thrown = HelperException(exception);
        // Only the class name is compared, cut at the first colon. For "none" there is no colon,
        // so find returns npos and substr keeps the whole word.
        EXPECT_EQ(thrown.substr(0, thrown.find(':')), c.thrown);
        EXPECT_EQ(result, c.duration);
    }

    EXPECT_EQ(OndrelEngine::Playables::PlayableBinding::get_None().get_Length(), 0);
    EXPECT_EQ(OndrelEngine::Playables::PlayableBinding::get_DefaultDuration(), std::numeric_limits<double>::infinity());

    // Clone copies every field into a new instance of the same class.
    mr::Ref<EngineHelpersFixture::CountingBehaviour> behaviour = mr::New<EngineHelpersFixture::CountingBehaviour>();
    // All three fields get non-default values, so a field that the clone skipped would show up as
    // zero or null.
    behaviour->count = 41;
    behaviour->weight = 0.25;
    behaviour->payload = mr::Ref<mr::Object>(mr::String::FromUtf8("payload").ObjectStart());
    mr::Ref<mr::Object> copy = behaviour->Clone();
    ASSERT_NE(copy.ObjectStart(), behaviour.ObjectStart());
    ASSERT_EQ(copy->GetClass(), mr::ClassOf<EngineHelpersFixture::CountingBehaviour>());
    mr::Ref<EngineHelpersFixture::CountingBehaviour> copied = mr::Cast<EngineHelpersFixture::CountingBehaviour>(copy);
    EXPECT_EQ(copied->count, 41);
    EXPECT_EQ(copied->weight, 0.25);
    // The copy is shallow: both instances refer to the same payload object.
    EXPECT_EQ(copied->payload.ObjectStart(), behaviour->payload.ObjectStart());
    // Writing to the copy and rereading the source shows that the value fields have separate
    // storage.
    copied->count = 1;
    EXPECT_EQ(behaviour->count, 41);
}

TEST_F(EngineHelpers, StreamHelpersCheckTheAddressThenTheStream)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Each byte equals its own index, so the bytes a read returns also reveal the position it
    // started from.
    mr::Array<uint8_t> bytes = mr::Array<uint8_t>::New(10);
    for (int32_t i = 0; i < 10; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    mr::Ref<System::IO::Stream> memory = mr::New<System::IO::MemoryStream>(bytes);
    mr::Ref<System::IO::Stream> closed = mr::New<System::IO::MemoryStream>(bytes);
    closed->Close();
    using Switchable = EngineHelpersFixture::SwitchableStream;
    // As the rows below expect, the first flag governs reading and the second seeking. The
    // unreadable stream refuses both, so its message shows which check runs first.
    mr::Ref<System::IO::Stream> unreadable = mr::New<Switchable>(false, false, 4);
    mr::Ref<System::IO::Stream> unseekable = mr::New<Switchable>(true, false, 4);

    const std::string noAddress = "ArgumentException: Return value cannot be null.\nParameter name: result";
    const std::string noStream = "ArgumentNullException: Stream cannot be null.\nParameter name: stream";
    const std::string noRead = "ArgumentException: Stream does not support reading.\nParameter name: stream";
    const std::string noSeek = "ArgumentException: Stream does not support seeking.\nParameter name: stream";
    struct Case
    {
        const char* name;
        mr::Ref<System::IO::Stream> stream;
        bool address;
        std::string thrown;
    };
    // The first row breaks two rules at once, a zero address and a null stream, and the address
    // must be the one reported. A closed stream counts as one that cannot be read.
    const Case cases[] = {
        {"zero address before a null stream", nullptr, false, noAddress},
        {"null stream", nullptr, true, noStream},
        {"closed stream", closed, true, noRead},
        {"unreadable before unseekable", unreadable, true, noRead},
        {"unseekable", unseekable, true, noSeek},
        {"memory stream", memory, true, "none"},
    };
    mr::Array<uint8_t> buffer = mr::Array<uint8_t>::New(8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No byte of this pattern is zero, so a write that covers only part of the slot can be
        // told from one that covers all of it.
        const uint64_t untouched = 0xA5A5A5A5A5A5A5A5ull;
        uint64_t read = untouched, seek = untouched, length = untouched;
        // Appends the two trailing arguments that all three helpers share, the stream and then the
        // result address. Callers must add their own arguments before calling this, or the
        // positions shift.
        auto Run = [&](ScriptingMethodCall& call, uint64_t& slot) {
            call.SetLogException(false);
            call.AddObject(c.stream.ObjectStart());
            call.AddIntPtr(c.address ? &slot : nullptr);
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception);
            return HelperException(exception);
        };
        if (c.stream.ObjectStart() == memory.ObjectStart())
            memory->set_Position(0);
        // The stream holds 10 bytes, so an offset of -3 from the end lands on position 7.
        ScriptingMethodCall seekCall(core.managedStreamSeek);
        seekCall.AddInt64(-3);
        seekCall.AddInt(2); // from the end
        EXPECT_EQ(Run(seekCall, seek), c.thrown);
        // This must follow the seek, since it reads from where the seek left the stream. It asks
        // for 5 bytes at buffer offset 1, but only 3 remain.
        ScriptingMethodCall readCall(core.managedStreamRead);
        readCall.AddArray(static_cast<ScriptingArrayPtr>(buffer.get()));
        readCall.AddInt(1);
        readCall.AddInt(5);
        EXPECT_EQ(Run(readCall, read), c.thrown);
        ScriptingMethodCall lengthCall(core.managedStreamLength);
        EXPECT_EQ(Run(lengthCall, length), c.thrown);
        if (c.thrown != "none")
        {
            EXPECT_EQ(read, untouched);
            EXPECT_EQ(seek, untouched);
            EXPECT_EQ(length, untouched);
            continue;
        }
        // Seek to 7, then three bytes are left: a 32-bit count beside untouched high bytes.
        EXPECT_EQ(seek, 7u);
        // The count is stored as 32 bits, so the low half becomes 3 and the high half keeps the
        // pattern: 0xA5A5A5A500000003.
        EXPECT_EQ(read, (untouched & 0xFFFFFFFF00000000ull) | 3u);
        EXPECT_EQ(std::vector<int>({buffer[1], buffer[2], buffer[3]}), std::vector<int>({7, 8, 9}));
        // The full slot equals 10, so the length, unlike the read count, is written as 64 bits.
        EXPECT_EQ(length, 10u);
    }
}
} // namespace
