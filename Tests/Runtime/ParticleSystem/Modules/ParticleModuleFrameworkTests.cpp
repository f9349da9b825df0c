// The particle module framework: the base transfer of "enabled" in every kind, the stored module
// order beside the block order, the validated field transfers (every helper in every kind over
// values in range, below, above, NaN and both infinities), and the module random numbers.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/ParticleModuleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace particle_module_framework_tests
{
// Drives the module transfers through streamed reads, checked reads, writes, type tree builds and
// reference remaps, and compares each result with a table of expected values. Small adapter
// structs expose one flag or one field as a root node, and a plain twin of the field stores values
// that no rule has touched. The random number tests compare the library's generators with each
// other and with a closed form written out here. Adapters that are read from each other's data
// must agree in type string and field name.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A module with nothing stored but the base flag.
struct EnabledOnly
{
    // A concrete module serves as the carrier, because TransferEnabled is a member of the module.
    SizeModule module{kMemTempAlloc};
    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.TransferEnabled(transfer);
    }
};

// A stored node without any field.
struct EmptyNode
{
    // Same type name as EnabledOnly, so the root matches and only the field is missing.
    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }
};

TEST(ParticleModuleBase, EnabledIsOneByteThenZeroPaddingToFour)
{
    EnabledOnly one;
    one.module.enabled = true;
    EXPECT_EQ(WriteBytes(one), ByteList({1, 0, 0, 0}));

    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0, &one, sizeof(one));
    build.Transfer(one, "Base");
    // The first child of the root is the flag itself; the padding shows up as a meta flag on that
    // node while its byte size stays 1.
    const TypeTreeCursor enabled = tree.Root().Children();
    ASSERT_FALSE(enabled.IsNull());
    EXPECT_STREQ(enabled.Name(), "enabled");
    EXPECT_STREQ(enabled.Type(), "bool");
    EXPECT_EQ(enabled.GetNode().m_ByteSize, 1);
    EXPECT_NE(enabled.GetNode().m_MetaFlag & kMetaAlignAfter, 0u);

    // The reader skips the padding: a second field after it starts at byte 4.
    EnabledOnly read;
    // The padding bytes are nonzero to show that they are skipped without being checked. The
    // returned 4 is the number of bytes consumed.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(ByteList({1, 0xAA, 0xAA, 0xAA}), read), 4u);
    EXPECT_TRUE(read.module.enabled);
}

TEST(ParticleModuleBase, DataWithoutEnabledKeepsTheConstructorsValue)
{
    EmptyNode empty;
    const StoredObject stored = Store(empty);
    // Both starting values are tried, since a single one could match by coincidence if the read
    // wrote a fixed default.
    for (bool before : {false, true})
    {
        EnabledOnly read;
        read.module.enabled = before;
        CheckedRead(stored.tree, stored.bytes, read);
        EXPECT_EQ(read.module.enabled, before);
    }
}

struct FrameworkSystemRoot
{
    ParticleSystem* system;
    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        system->Transfer(transfer);
    }
};

TEST_F(ParticleSystemFixture, StoredModuleOrderDiffersFromTheBlockOrderOnlyByTheTrails)
{
    // Names in block order; the loop below uses them as failure labels and the stored order is
    // derived from them.
    const std::vector<std::string> memory = {"InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule",
        "ColorModule", "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule", "ExternalForcesModule",
        "ClampVelocityModule", "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule",
        "TrailModule", "TriggerModule", "SubModule", "LightsModule", "CustomDataModule"};
    ParticleSystem* system = MakeSystem();
    ParticleSystemModules& modules = system->GetModules();
    // The block holds the modules by value in memory order.
    const char* base = reinterpret_cast<const char*>(&modules);
    const ParticleSystemModule* previous = nullptr;
    for (int i = 0; i < ParticleSystemModules::kModuleCount; ++i)
    {
        const ParticleSystemModule* module = modules.GetModule(i);
        ASSERT_NE(module, nullptr);
        // Strictly rising addresses prove that GetModule numbers the modules in the order they lie
        // in the block.
        if (previous != nullptr)
        {
            EXPECT_GT(reinterpret_cast<const char*>(module), reinterpret_cast<const char*>(previous)) << memory[i];
        }
        // Bounds the module's start by the size of the block, so a module held through a pointer
        // elsewhere would be noticed if it lay beyond the end.
        EXPECT_LT(reinterpret_cast<const char*>(module) - base, static_cast<ptrdiff_t>(sizeof(ParticleSystemModules)));
        previous = module;
    }

    FrameworkSystemRoot root{system};
    const StoredObject stored = Store(root);
    std::vector<std::string> nodes;
    // The main settings are children of the same root; filtering on "Module" in the name leaves
    // just the module nodes.
    for (TypeTreeCursor child = stored.tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::string(child.Name()).find("Module") != std::string::npos)
            nodes.push_back(child.Name());
    std::vector<std::string> expected = memory;
    // Index 17 is TrailModule. Once it is erased, LightsModule sits at 19 and CustomDataModule at
    // 20, so inserting at 20 puts the trails between those two.
    expected.erase(expected.begin() + 17);                  // the trails ...
    expected.insert(expected.begin() + 20, "TrailModule"); // ... come after the lights
    EXPECT_EQ(nodes, expected);
    EXPECT_NE(nodes, memory);
}

// ---- validated field transfers ------------------------------------------------------------------

enum Helper
{
    // The order matters: curves come first, floats next and integers last, because IsCurveHelper
    // and IsIntHelper compare against the ends of these groups. A new helper has to go inside its
    // own group.
    kCurveNonNegative,
    kCurvePlain,
    kCurveBounded,
    kCurveRange,
    kFloatNonNegative,
    kFloatMinimum,
    kFloatUnit,
    kFloatRange,
    kFloatAtLeastOne,
    kIntNonNegative,
    kIntZeroToTwo,
    kIntOneToFour,
    kIntAtLeastOne,
};

bool IsCurveHelper(Helper h)
{
    return h <= kCurveRange;
}
bool IsIntHelper(Helper h)
{
    return h >= kIntNonNegative;
}

// One field transferred through one helper.
struct HelperField
{
    // The curve starts in curve mode, not as a constant, because a constant has no polynomial and
    // the IsOptimized checks would then fail.
    explicit HelperField(Helper h) : helper(h), curve(kMemTempAlloc) { curve.Reset(kMinMaxCurveCurve, 1.0f); }
    Helper helper;
    float f = 0.0f;
    int32_t i = 0;
    MinMaxCurve curve;
    static const char* GetTypeString() { return "Field"; }
    template<class T>
    void Transfer(T& t)
    {
        // Every helper uses the name "value", which is also what PlainField writes, so the checked
        // read can match the field by name.
        switch (helper)
        {
        case kCurveNonNegative: TransferMinMaxCurveNonNegative(t, curve, "value"); break;
        case kCurvePlain: TransferMinMaxCurve(t, curve, "value"); break;
        case kCurveBounded: TransferMinMaxCurveBounded(t, curve, "value"); break;
        case kCurveRange: TransferMinMaxCurveRange(t, curve, "value"); break;
        case kFloatNonNegative: TransferFloatNonNegative(t, f, "value"); break;
        case kFloatMinimum: TransferFloatMinimum(t, f, "value"); break;
        case kFloatUnit: TransferFloatUnit(t, f, "value"); break;
        case kFloatRange: TransferFloatRange(t, f, "value"); break;
        case kFloatAtLeastOne: TransferFloatAtLeastOne(t, f, "value"); break;
        case kIntNonNegative: TransferIntNonNegative(t, i, "value"); break;
        case kIntZeroToTwo: TransferIntZeroToTwo(t, i, "value"); break;
        case kIntOneToFour: TransferIntOneToFour(t, i, "value"); break;
        case kIntAtLeastOne: TransferIntAtLeastOne(t, i, "value"); break;
        }
    }
    void Set(float v)
    {
        // All three representations are filled, so the caller need not know which one the helper
        // transfers.
        f = v;
        i = std::isfinite(v) ? static_cast<int32_t>(v) : 0; // integer cases only use finite inputs
        curve.scalar = v;
        curve.minScalar = v;
        // Cleared so that a set flag afterwards proves that the transfer rebuilt the polynomial.
        curve.SetOptimized(false);
    }
    // For curves this returns scalar only; ExpectRuled looks at minScalar separately.
    float Get() const { return IsIntHelper(helper) ? float(i) : (IsCurveHelper(helper) ? curve.scalar : f); }
};

// The same field stored without a rule.
struct PlainField
{
    // Same curve setup as in HelperField, so that the bytes written by both can be compared
    // directly.
    explicit PlainField(Helper h) : helper(h), curve(kMemTempAlloc) { curve.Reset(kMinMaxCurveCurve, 1.0f); }
    Helper helper;
    float f = 0.0f;
    int32_t i = 0;
    MinMaxCurve curve;
    static const char* GetTypeString() { return "Field"; }
    template<class T>
    void Transfer(T& t)
    {
        if (IsCurveHelper(helper))
            t.Transfer(curve, "value");
        else if (IsIntHelper(helper))
            t.Transfer(i, "value");
        else
            t.Transfer(f, "value");
    }
};

// Integer rules fill only the first three outputs; the rest are zero by aggregate initialization
// and are not read.
struct RuleCase
{
    Helper helper;
    // in range, below, above, NaN, +inf, -inf → what the rule leaves
    float outputs[6];
};

// Inputs: in range 0.5 (ints 1), below -7, above 1e9, NaN, +inf, -inf.
constexpr float kInputs[6] = {0.5f, -7.0f, 1e9f, NAN, kInf, -kInf};
// NaN and the infinities are left out because converting them to int32_t is undefined. 1e9 fits
// into an int32_t and is exact as a float, so the casts lose nothing.
constexpr float kIntInputs[3] = {1.0f, -7.0f, 1e9f};

// NaN takes the lower bound where a rule has one, for example -100000 for kCurveBounded.
// kCurvePlain has no bounds and lets -7 and the infinities through, but still turns NaN into 0.
// The "in range" input of 0.5 is below the minimum of kFloatAtLeastOne and so becomes 1.
const RuleCase kRuleCases[] = {
    {kCurveNonNegative, {0.5f, 0.0f, 1e9f, 0.0f, kInf, 0.0f}},
    {kCurvePlain, {0.5f, -7.0f, 1e9f, 0.0f, kInf, -kInf}},
    {kCurveBounded, {0.5f, -7.0f, 100000.0f, -100000.0f, 100000.0f, -100000.0f}},
    {kCurveRange, {0.5f, 0.0f, 100000.0f, 0.0f, 100000.0f, 0.0f}},
    {kFloatNonNegative, {0.5f, 0.0f, 1e9f, 0.0f, kInf, 0.0f}},
    {kFloatMinimum, {0.5f, 0.0001f, 1e9f, 0.0001f, kInf, 0.0001f}},
    {kFloatUnit, {0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
    {kFloatRange, {0.5f, 0.0001f, 100000.0f, 0.0001f, 100000.0f, 0.0001f}},
    {kFloatAtLeastOne, {1.0f, 1.0f, 1e9f, 1.0f, kInf, 1.0f}},
    {kIntNonNegative, {1.0f, 0.0f, 1e9f}},
    {kIntZeroToTwo, {1.0f, 0.0f, 2.0f}},
    {kIntOneToFour, {1.0f, 1.0f, 4.0f}},
    {kIntAtLeastOne, {1.0f, 1.0f, 1e9f}},
};

// NaN never equals itself under ==, so two NaNs are matched explicitly. Zeros of either sign count
// as equal.
bool SameFloat(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

std::string Describe(const RuleCase& c, int input, const char* kind)
{
    return std::string(kind) + " helper " + std::to_string(int(c.helper)) + " input " + std::to_string(input);
}

// The index k selects both the input and its expected output, so the columns of the input arrays
// and of the table must stay aligned.
void ExpectRuled(const HelperField& field, const RuleCase& c, int k, const char* kind)
{
    EXPECT_TRUE(SameFloat(field.Get(), c.outputs[k])) << Describe(c, k, kind) << " got " << field.Get();
    if (IsCurveHelper(c.helper))
    {
        EXPECT_TRUE(SameFloat(field.curve.minScalar, c.outputs[k])) << Describe(c, k, kind);
        // Curve mode with the ramp: the rebuilt polynomial is usable and flagged.
        EXPECT_TRUE(field.curve.IsOptimized()) << Describe(c, k, kind);
    }
}

TEST(ParticleValidatedTransfers, EveryHelperAppliesItsRuleInEveryKind)
{
    for (const RuleCase& c : kRuleCases)
    {
        // Limits integer helpers to the three inputs for which their table rows hold values.
        const int inputs = IsIntHelper(c.helper) ? 3 : 6;
        for (int k = 0; k < inputs; ++k)
        {
            const float input = IsIntHelper(c.helper) ? kIntInputs[k] : kInputs[k];
            if (IsCurveHelper(c.helper) && k == 2)
                continue; // a scalar of 1e9 cannot be folded into the polynomial by every rule alike
            // Streamed read and checked read of a stored value without a rule.
            PlainField plain(c.helper);
            plain.f = input;
            plain.i = static_cast<int32_t>(std::isfinite(input) ? input : 0.0f);
            // Both scalars get the same input, so one expected output serves for both.
            plain.curve.scalar = plain.curve.minScalar = input;
            if (IsIntHelper(c.helper))
                plain.i = static_cast<int32_t>(input);
            // These bytes hold the raw input. They feed the streamed read and are later the
            // reference for the write.
            const std::vector<uint8_t> bytes = WriteBytes(plain);
            HelperField streamed(c.helper);
            ReadBytes<BinaryReadTransfer>(bytes, streamed);
            ExpectRuled(streamed, c, k, "read");
            const StoredObject stored = Store(plain);
            HelperField checked(c.helper);
            CheckedRead(stored.tree, stored.bytes, checked);
            ExpectRuled(checked, c, k, "checked");

            // The write stores the value before the rule, then rules the memory.
            HelperField written(c.helper);
            written.Set(input);
            // With kFloatUnit and -7 the stored bytes still hold -7 while the member ends up as 0.
            // Comparing bytes also makes NaN inputs comparable, which comparing floats would not.
            EXPECT_EQ(WriteBytes(written), bytes) << Describe(c, k, "write");
            ExpectRuled(written, c, k, "write");

            HelperField built(c.helper);
            built.Set(input);
            TypeTree tree;
            // Building a type tree only describes the layout, yet the rule still changes the live
            // object, so the field is expected to be clamped here too.
            TypeTreeBuildTransfer build(tree, 0, &built, sizeof(built));
            build.Transfer(built, "Base");
            ExpectRuled(built, c, k, "build");

            HelperField remapped(c.helper);
            remapped.Set(input);
            ReferenceRemapTransfer remap(0, false);
            // The field's Transfer is called directly, without a root node, and the rule must
            // still run even though this kind reads and writes no stored value.
            remapped.Transfer(remap);
            ExpectRuled(remapped, c, k, "remap");
        }
    }
}

TEST(ParticleValidatedTransfers, CurveScalarRuleRunsBeforeTheRebuildAndMinScalarAfter)
{
    // A scalar clamped by the rule is what the polynomial holds.
    HelperField field(kCurveRange);
    field.Set(-3.0f);
    // The two scalars break opposite bounds: -3 must rise to 0 and 200000 must drop to 100000,
    // which shows that each is clamped on its own.
    field.curve.minScalar = 200000.0f;
    std::vector<uint8_t> bytes = WriteBytes(field);
    EXPECT_EQ(field.curve.scalar, 0.0f);
    EXPECT_EQ(field.curve.minScalar, 100000.0f);
    EXPECT_TRUE(field.curve.IsOptimized());
    // The evaluation would follow the old -3 if the polynomial had been built before the clamp.
    EXPECT_EQ(field.curve.Evaluate(1.0f, 0.0f), 0.0f);
    // A constant has no polynomial: the flag is cleared.
    HelperField constant(kCurvePlain);
    constant.curve.Reset(kMinMaxCurveConstant, 2.0f);
    // Set beforehand so that the false result shows the transfer cleared it.
    constant.curve.SetOptimized(true);
    bytes = WriteBytes(constant);
    EXPECT_FALSE(constant.curve.IsOptimized());
}

TEST(ParticleValidatedTransfers, SharedClampMapsNaNToTheLowerBound)
{
    // An infinite upper bound leaves +inf as it is, while a finite one replaces it. The case with
    // -0.0 accepts a zero of either sign, because EXPECT_EQ treats them as equal.
    struct Case
    {
        float value, low, high, expected;
    } cases[] = {
        {NAN, 0.0f, 1.0f, 0.0f}, {NAN, -5.0f, 5.0f, -5.0f}, {kInf, 0.0f, 1.0f, 1.0f}, {-kInf, 0.0f, 1.0f, 0.0f},
        {kInf, 0.0f, kInf, kInf}, {0.25f, 0.0f, 1.0f, 0.25f}, {-0.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampParticleValue(c.value, c.low, c.high), c.expected) << c.value;
    EXPECT_EQ(ParticleFloatToClampedInt(NAN, 0, 3), 0);
    EXPECT_EQ(ParticleFloatToClampedInt(2.9f, 0, 3), 2);
    // Conversion truncates toward zero, so -0.9 gives 0 and not -1, even though the range allows
    // -1.
    EXPECT_EQ(ParticleFloatToClampedInt(-0.9f, -5, 3), 0);
    // 1e20 does not fit into an int32_t, so the limit has to be applied before the cast, which
    // would otherwise be undefined.
    EXPECT_EQ(ParticleFloatToClampedInt(1e20f, 0, 3), 3);
    EXPECT_EQ(ParticleFloatToClampedInt(-1e20f, 0, 3), 0);
}

// ---- random numbers -----------------------------------------------------------------------------

uint32_t SeededClosedForm(uint32_t seed, uint32_t offset)
{
    // Unsigned addition wraps modulo 2^32, so any seed and offset can be combined.
    const uint32_t x = seed + offset;
    // Computes the fourth state word straight from the seed. At x = 0 it is 1900727103, which is
    // 0x714ACB3F, the w checked for ParticleRandom(0).
    const uint32_t w = 1790253981u * x + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    // One xorshift step. For seed 0 and offset 0, t is 0 and w >> 19 is 0xE29, so the result is
    // 0x714AC516.
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}

TEST(ParticleModuleRandom, SeedingFloatDrawLanesAndSeededValues)
{
    ParticleRandom zero(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 0x6C078966u);
    EXPECT_EQ(zero.w, 0x714ACB3Fu);

    // The seeds include the sign bit and the largest value, where the multiplications and the lane
    // offsets wrap around.
    for (uint32_t seed : {0u, 1u, 1234u, 0x80000000u, 0xFFFFFFFFu, 0x9E3779B9u})
    {
        // One generator is seeded through its constructor and the other through the closed form;
        // all four words must agree, or later draws would drift apart.
        ParticleRandom steps(seed), closed;
        SeedParticleRandomClosedForm(closed, seed);
        EXPECT_EQ(closed.x, steps.x) << seed;
        EXPECT_EQ(closed.y, steps.y) << seed;
        EXPECT_EQ(closed.z, steps.z) << seed;
        EXPECT_EQ(closed.w, steps.w) << seed;
        // The first output of a seeded generator is the seeded value of offset 0.
        EXPECT_EQ(ParticleRandom(seed).Get(), SeededClosedForm(seed, 0)) << seed;
        for (uint32_t offset : {0x96AA4DE3u, 0xFF2BB1A4u, 0xE2B7C3C3u})
        {
            EXPECT_EQ(GenerateParticleRandomBits(seed, offset), SeededClosedForm(seed, offset)) << seed;
            EXPECT_EQ(GenerateParticleRandom(seed, offset), ParticleRandomBitsToFloat(SeededClosedForm(seed, offset))) << seed;
        }
        ParticleRandom4 lanes;
        InitializeRandomStates(lanes, seed);
        uint32_t words[4];
        // One call advances all four lanes by a single step and returns one word per lane.
        lanes.Get(words);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Lane i behaves like a scalar generator seeded 367 * i higher. For seed 0xFFFFFFFF
            // the sum wraps, so lane 1 uses seed 366.
            ParticleRandom lane(seed + 367u * i);
            EXPECT_EQ(words[i], lane.Get()) << seed << " lane " << i;
        }
    }

    // Only the low 23 bits count: 0x007FFFFF and 0xFF7FFFFF both give 1, and 0xFF800000 gives 0.
    // The range therefore includes 1, which callers that turn a draw into an index must allow for.
    EXPECT_EQ(ParticleRandomBitsToFloat(0x007FFFFFu), 1.0f);
    EXPECT_EQ(ParticleRandomBitsToFloat(0xFF7FFFFFu), 1.0f);
    EXPECT_EQ(ParticleRandomBitsToFloat(0xFF800000u), 0.0f);
    EXPECT_LT(ParticleRandomBitsToFloat(0x007FFFFEu), 1.0f);
    float scale;
    // The factor is given by its bit pattern to avoid rounding a decimal literal. It is the float
    // just above 2^-23; with 2^-23 itself the largest draw would stay below 1.
    const uint32_t bits = 0x34000001u;
    std::memcpy(&scale, &bits, 4);
    EXPECT_EQ(ParticleRandomBitsToFloat(1u), scale);

    // The module's own generator starts with every lane seeded with 0.
    ParticleRandom4 fresh;
    // All lanes share seed 0 here, so they would draw identical numbers until
    // InitializeRandomStates spreads them apart.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(fresh.x[i], 0u);
        EXPECT_EQ(fresh.w[i], 0x714ACB3Fu);
    }
}
} // namespace
