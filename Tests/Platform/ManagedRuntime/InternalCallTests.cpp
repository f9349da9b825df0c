/*
 * Tests how a managed call finds its native function: by name in a registry, then through a
 * binding that keeps what it found. Small native functions give results that tell them apart, and
 * the Call helpers wrap one MR_ICALL each, so repeated calls share a binding. Several tests
 * register into the process-wide registry and leave their entries there, which is why no binding
 * name is used by two tests. Order matters in the binding test: the failing calls come before the
 * first registration, and a replaced registration shows after the binding slots are reset.
 */
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"
#include "Tests/Platform/ManagedRuntime/Fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>

namespace {

// For an argument of 2 this gives 3 and NativeLate gives 6, so the result alone tells which of the
// two a binding reached.
int32_t NativeM(int32_t v) { return v + 1; }
int32_t NativeLate(int32_t v) { return v * 3; }
#ifndef NDEBUG
// Takes and returns a float, so its shape differs from the int32_t binding it is registered under
// in the debug-only shape test.
float NativeFloat(float v) { return v; }
#endif

// Filled by NativeCapture and read by the test once the exception has left the native; each call
// replaces the earlier contents.
std::vector<mr::ShadowFrameRecord> g_FramesInNative;

// Raises from inside a frame of its own, after noting the stack it runs on.
void NativeCapture()
{
    // Taken before the inner frame is pushed, so it holds just what surrounded the call. A frame
    // pushed by the binding itself would show up here as one too many.
    g_FramesInNative = mr::CaptureCurrentStack(0);
    mr::ShadowFrame inner("Fixture.Frames::Inner", "inner.cpp", 7);
    mr::Throw<System::InvalidOperationException>();
}

void CallCaptureBinding()
{
    MR_ICALL("Fixture.Frames::Capture()", void (*)())();
}

// The exception keeps its frames as a raw address and a count. They are copied into a vector,
// innermost frame first, so that the test can index and compare them.
std::vector<mr::ShadowFrameRecord> RecordedFrames(const mr::MirrakExceptionWrapper& e)
{
    const auto* frames = reinterpret_cast<const mr::ShadowFrameRecord*>(e.Get()->stackFrames.m_Value);
    return std::vector<mr::ShadowFrameRecord>(frames, frames + e.Get()->stackFrameCount);
}

// The calls before registration, after it and after the slot reset all go through this one
// binding, so the test sees what the binding remembers between them.
int32_t CallLateBinding(int32_t v)
{
    return MR_ICALL("Fixture.Late::Compute(System.Int32)", int32_t (*)(int32_t))(v);
}

// A native named with raw types, bound with other types of the same shapes: a handle for the
// object pointer, an enum for its integer, a struct of the same size, a reference for a pointer.
enum class FormMode : uint8_t { kLow = 3, kHigh = 250 };
// This struct and FormPacked both take 12 bytes, but common calling conventions pass three floats
// in floating-point registers and three int32_t in general ones. Merely casting the function
// pointer could therefore hand the native wrong values.
struct FormTriple {
    float x, y, z;
};
struct FormPacked {
    int32_t a, b, c;
};
// Every argument affects the returned struct or *out, so one that is lost, cut short or misplaced
// changes a value the test compares.
FormPacked NativeMixed(void* object, int32_t mode, FormPacked p, int64_t wide, float* out, double d)
{
    *out = static_cast<float>(d) + static_cast<float>(p.c);
    // With wide = 0x12 << 40 the shift gives back 0x12, which a value cut to 32 bits would lose.
    // The mode must arrive zero-extended: 250, not -6.
    return {static_cast<int32_t>(wide >> 40), mode, object != nullptr ? p.a + p.b : -1};
}

FormTriple CallMixedBinding(mr::Ref<mr::Object> object, FormMode mode, FormTriple t, int64_t wide, float& out, double d)
{
    return MR_ICALL("Fixture.Forms::Mixed(System.Object,System.Byte,FormTriple,System.Int64,System.Single&,System.Double)",
                    FormTriple (*)(mr::Ref<mr::Object>, FormMode, FormTriple, int64_t, float&, double))(object, mode, t, wide, out, d);
}

#ifndef NDEBUG
using MismatchedBinding = mr::ICall<mr::Fixed{"Fixture.Shape::Check(System.Int32)"}, int32_t (*)(int32_t)>;
#endif

}  // namespace

TEST(ManagedInternalCalls, ResolutionTable)
{
    // A registry of its own keeps these entries away from the global one and starts empty.
    mr::InternalCallRegistry registry;
    void* m = reinterpret_cast<void*>(&NativeM);
    registry.Add("A.B::M", m);
    struct Case {
        const char* text;
        void* expected;
    };
    // Text that is not found whole is cut at its first parenthesis and looked up again.
    // "A.B::M(x)(y)" becomes "A.B::M"; a cut at the last parenthesis would leave "A.B::M(x)" and
    // find nothing. An unclosed parenthesis is cut the same way.
    const Case cases[] = {
        {"A.B::M", m},
        {"A.B::M(System.Int32)", m},
        {"A.B::M(x)(y)", m},
        {"A.B::N(System.Int32)", nullptr},
        {"", nullptr},
        {"A.B::M(", m},
        {"A.B::", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(registry.Resolve(c.text), c.expected);
    }
    // A second registration replaces the first; the exact text wins over the cut one.
    void* late = reinterpret_cast<void*>(&NativeLate);
    registry.Add("A.B::M", late);
    EXPECT_EQ(registry.Resolve("A.B::M(System.Int32)"), late);
    registry.Add("A.B::M(System.Int32)", m);
    EXPECT_EQ(registry.Resolve("A.B::M(System.Int32)"), m);
    // There is no exact entry for the System.Single text, so it falls back to the cut name and
    // finds late, although the System.Int32 text now has a function of its own.
    EXPECT_EQ(registry.Resolve("A.B::M(System.Single)"), late);
    // Removing the exact text brings back the cut one; only exact texts count as contained.
    EXPECT_TRUE(registry.Contains("A.B::M(System.Int32)"));
    EXPECT_FALSE(registry.Contains("A.B::M(System.Single)"));
    registry.Remove("A.B::M(System.Int32)");
    EXPECT_FALSE(registry.Contains("A.B::M(System.Int32)"));
    EXPECT_EQ(registry.Resolve("A.B::M(System.Int32)"), late);
    // Removing an absent name or null must simply return.
    registry.Remove("A.B::Missing");
    registry.Remove(nullptr);
    EXPECT_FALSE(registry.Contains(nullptr));

    // The C functions follow the same rule: stored without a parameter list, found with one.
    mirrak_add_internal_call("Fixture.Global::Call", m);
    EXPECT_EQ(mirrak_resolve_internal_call("Fixture.Global::Call(System.Int32)"), m);
    EXPECT_EQ(mirrak_resolve_internal_call(nullptr), nullptr);
}

TEST(ManagedInternalCalls, BindingRetriesUntilRegisteredThenCaches)
{
    // Two attempts, because a failed lookup must not be remembered: the second has to throw again,
    // and the first call after registration has to succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            CallLateBinding(1);
            ADD_FAILURE() << "no exception";
        } catch (const mr::MirrakExceptionWrapper& e) {
            EXPECT_TRUE(e.Is<System::MissingMethodException>());
            EXPECT_EQ(e.Get()->get_Message().ToUtf8(), "Fixture.Late::Compute(System.Int32)");
        }
    }
    mr::RegisterInternalCall("Fixture.Late::Compute", &NativeLate);
    EXPECT_EQ(CallLateBinding(2), 6);
    // Cached: replacing the registration does not change the bound function.
    mr::RegisterInternalCall("Fixture.Late::Compute", &NativeM);
    EXPECT_EQ(CallLateBinding(2), 6);
    // Once the slots are reset the next call looks its name up again and reaches NativeM, so 2
    // gives 3 instead of 6.
    mr::testing::ResetBindingSlots();
    EXPECT_EQ(CallLateBinding(2), 3);

    // The call pushes no frame (the native sees only the frames around the binding), but an
    // exception leaving it names the binding and where it was called, between the frames the
    // native pushed and those around the call.
    mr::RegisterInternalCall("Fixture.Frames::Capture", &NativeCapture);
    for (int outerFrames : {0, 2}) {
        // Optionals declared outside the if keep the frames alive until the end of the iteration.
        // They are destroyed in reverse order, second before first, as a stack of frames needs.
        std::optional<mr::ShadowFrame> first, second;
        if (outerFrames == 2) {
            first.emplace("Fixture.Frames::First", "outer.cpp", 1);
            second.emplace("Fixture.Frames::Second", "outer.cpp", 2);
        }
        try {
            CallCaptureBinding();
            ADD_FAILURE() << "no exception";
        } catch (const mr::MirrakExceptionWrapper& e) {
            EXPECT_EQ(g_FramesInNative.size(), static_cast<size_t>(outerFrames));
            const std::vector<mr::ShadowFrameRecord> frames = RecordedFrames(e);
            // Inner and the binding account for two records, so the total is 2 without outer
            // frames and 4 with both.
            ASSERT_EQ(frames.size(), static_cast<size_t>(2 + outerFrames));
            EXPECT_STREQ(frames[0].m_Binding, "Fixture.Frames::Inner");
            EXPECT_STREQ(frames[1].m_Binding, "Fixture.Frames::Capture()");
            // A binding is identified by its text and call site, so its record carries no method.
            EXPECT_EQ(frames[1].m_Method, nullptr);
            EXPECT_NE(std::string(frames[1].m_File).find("InternalCallTests.cpp"), std::string::npos);
            EXPECT_GT(frames[1].m_Line, 0);
            if (outerFrames == 2) {
                EXPECT_STREQ(frames[2].m_Binding, "Fixture.Frames::Second");
                EXPECT_STREQ(frames[3].m_Binding, "Fixture.Frames::First");
            }
        }
        // Unwinding has popped Inner, but the outer frames are still in scope, so the second round
        // expects 2 here and reaches 0 when the iteration ends.
        EXPECT_EQ(mr::CurrentShadowStack()->Depth(), static_cast<uint32_t>(outerFrames));
    }
    EXPECT_EQ(mr::CurrentShadowStack()->Depth(), 0u);

    bool listed = false;
    for (const mr::BindingRecord& b : mr::AllBindings())
        listed |= std::string(b.m_Name) == "Fixture.Late::Compute(System.Int32)";
    EXPECT_TRUE(listed);
    // The audit lists every binding of the program the registry lacks.
    mr::InternalCallRegistry empty;
    std::vector<std::string> missing = mr::FindUnresolvedBindings(empty);
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Fixture.Late::Compute(System.Int32)"), missing.end());
    // The name was registered without its parameter list, yet that is enough for the audit to
    // count the binding as resolved.
    missing = mr::FindUnresolvedBindings(mr::InternalCallRegistry::Global());
    EXPECT_EQ(std::find(missing.begin(), missing.end(), "Fixture.Late::Compute(System.Int32)"), missing.end());
}

TEST(ManagedInternalCalls, BindingOfOtherTypesOfTheSameShapesPassesEachValue)
{
    mr::RegisterInternalCall("Fixture.Forms::Mixed", &NativeMixed);
    // Results are compared as bits because -1 read as a float is a NaN, which does not equal
    // itself.
    const auto bits = [](float v) { return std::bit_cast<int32_t>(v); };
    mr::Ref<mr::Object> object = mr::New<FixtureNs::FixtureTarget>();
    struct Case {
        mr::Ref<mr::Object> object;
        FormMode mode;
        FormTriple in;
        FormPacked expected;  // the native's result, read back as the binding's struct
        float out;
    };
    // The floats carry integer bit patterns, since the native reads them as int32_t. The first
    // case gives 20 + 22 = 42 and 0.5 + 5 = 5.5. In the second, the null object gives -1 instead
    // of 0 + 0, and out becomes 0.5 - 7 = -6.5.
    const Case cases[] = {
        {object, FormMode::kHigh, {std::bit_cast<float>(20), std::bit_cast<float>(22), std::bit_cast<float>(5)}, {0x12, 250, 42}, 5.5f},
        {nullptr, FormMode::kLow, {0.0f, 0.0f, std::bit_cast<float>(-7)}, {0x12, 3, -1}, -6.5f},
    };
    for (const Case& c : cases) {
        float out = 0.0f;
        const FormTriple r = CallMixedBinding(c.object, c.mode, c.in, int64_t{0x12} << 40, out, 0.5);
        EXPECT_EQ(bits(r.x), c.expected.a);
        EXPECT_EQ(bits(r.y), c.expected.b);
        EXPECT_EQ(bits(r.z), c.expected.c);
        EXPECT_EQ(out, c.out);
    }

    // These go through the invoker; a binding of the native's own C++ type calls it directly.
    const mr::InternalCallRegistry& registry = mr::InternalCallRegistry::Global();
    using MixedBinding = FormTriple (*)(mr::Ref<mr::Object>, FormMode, FormTriple, int64_t, float&, double);
    const char* mixed = "Fixture.Forms::Mixed(System.Object,System.Byte,FormTriple,System.Int64,System.Single&,System.Double)";
    // The binding's C++ type differs from NativeMixed's while the shapes agree, so the target
    // found for it must come with an invoker.
    const mr::InternalCallTarget* viaInvoker =
        registry.ResolveTarget(mixed, mr::CallShape<MixedBinding>::Get().c_str(), &mr::ExactCallType<MixedBinding>::s_Key);
    ASSERT_NE(viaInvoker, nullptr);
    EXPECT_NE(viaInvoker->m_Invoker, nullptr);
    using Exact = int32_t (*)(int32_t);
    mr::RegisterInternalCall("Fixture.Exact::Compute", &NativeLate);
    const mr::InternalCallTarget* direct =
        registry.ResolveTarget("Fixture.Exact::Compute(System.Int32)", mr::CallShape<Exact>::Get().c_str(), &mr::ExactCallType<Exact>::s_Key);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->m_Function, reinterpret_cast<void*>(&NativeLate));
    EXPECT_EQ(direct->m_Invoker, nullptr);
    EXPECT_EQ((MR_ICALL("Fixture.Exact::Compute(System.Int32)", Exact)(4)), 12);
}

#ifndef NDEBUG
TEST(ManagedInternalCalls, ShapeMismatchIsReported)
{
    mr::RegisterInternalCall("Fixture.Shape::Check", &NativeFloat);
    RuntimeTests::CapturedErrors errors;
    // A mismatch is reported but does not stop the lookup: the function is still returned. It is
    // compared and not called, since its real type takes a float.
    EXPECT_EQ(mr::ResolveBindingOrThrow("Fixture.Shape::Check(System.Int32)", &MismatchedBinding::Shape),
              reinterpret_cast<void*>(&NativeFloat));
    EXPECT_TRUE(errors.Contains("Fixture.Shape::Check(System.Int32)"));
    EXPECT_EQ(mr::CallShape<int32_t (*)(int32_t)>::Get(), "i(i)");
    // A shape is the result's letter followed by one letter per parameter: v for void, then p, d,
    // b and l for the pointer, double, bool and int64_t.
    EXPECT_EQ(mr::CallShape<void (*)(float*, double, bool, int64_t)>::Get(), "v(pdbl)");
}
#endif
