// The shape module's settings: defaults and Reset, the stored form with the conversions of each
// older version and the rules of bad stored values, the 32 binding rows, the running phases, the
// procedural bounds and the consistency of the mesh material index.
#include <zlib.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/Modules/ShapeModuleTransfer.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace shape_module_tests
{
// Makes the module itself the root of a stored object: Transfer forwards straight to the module,
// so the module's fields sit directly under the root node. The type name is the same as
// StoredShape's, so a node written by either struct can be read back through this one.
struct ShapeRoot
{
    ShapeModule module{kMemTempAlloc};
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

// A stored shape node of an older version with the fields a case needs.
struct StoredShape
{
    // The make helper below replaces the version and type; the other defaults hold unless a case
    // changes them, so an expected value that differs from them comes from a conversion or a range
    // rule.
    int version = 5;
    int32_t type = 4;
    float angle = 25.0f;
    float radiusThickness = 1.0f;
    // Each store flag decides whether its field is written at all. A cleared flag leaves the field
    // out of the node, which is different from storing a default and lets a case test how the
    // reader treats a missing field.
    bool storeBox = false;
    float boxX = 1.0f, boxZ = 1.0f;
    bool storeMeshScale = false;
    float meshScale = 1.0f;
    bool storePlainRadius = false;
    float plainRadius = 1.0f;
    bool storeArcMode = false;
    int32_t arcMode = 0;
    bool storeRandomDirection = false;
    bool randomDirection = false;
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version belongs to the node, not to a field. The reader picks its conversions by it,
        // so the same type value can be read differently at 4 and at 5.
        transfer.SetVersion(version);
        transfer.Transfer(type, "type");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(radiusThickness, "radiusThickness");
        if (storeBox)
        {
            transfer.Transfer(boxX, "boxX");
            transfer.Transfer(boxZ, "boxZ");
        }
        if (storeMeshScale)
            transfer.Transfer(meshScale, "m_MeshScale");
        if (storePlainRadius)
            transfer.Transfer(plainRadius, "radius");
        if (storeArcMode)
        {
            // Version 5 stores the arc as a whole parameter rather than a number. The mode is
            // assigned after Reset, so the case's raw number, even one out of range, is what gets
            // transferred.
            MultiModeParameter arc(kMemTempAlloc);
            arc.Reset(180.0f);
            arc.mode = arcMode;
            transfer.Transfer(arc, "arc");
        }
        if (storeRandomDirection)
            transfer.Transfer(randomDirection, "randomDirection");
    }
};

// Computes the expected name hash with zlib instead of the engine's own function, so the binding
// test has an independent reference. The terminating zero is not part of the hashed bytes.
uint32_t ZlibCrc(const char* name)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}

TEST(ShapeModuleSettings, ConstructorDefaultsAndResetKeepsTheMesh)
{
    // Reset is not called here, so these expectations hold for the constructor alone.
    ShapeModule m(kMemTempAlloc);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.radius.value, 1.0f);
    EXPECT_EQ(m.angle, 25.0f);
    EXPECT_EQ(m.length, 5.0f);
    EXPECT_EQ(m.radiusThickness, 1.0f);
    EXPECT_EQ(m.donutRadius, 0.2f);
    EXPECT_EQ(m.arc.value, 360.0f);
    EXPECT_EQ(m.arc.mode, kShapeModeRandom);
    EXPECT_EQ(m.arc.speed.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(m.arc.speed.scalar, 1.0f);
    EXPECT_TRUE(m.m_UseMeshColors);
    EXPECT_EQ(m.m_Scale, Vector3f(1.0f, 1.0f, 1.0f));
    // Every lane of the generator in its seed-0 state.
    for (int i = 0; i < 4; ++i)
    {
        // Starting from 0, each word is the previous one times 0x6C078965 plus 1, modulo 2^32: 0,
        // 1, 0x6C078966, 0x714ACB3F. The four lanes start equal.
        EXPECT_EQ(m.m_Random.x[i], 0u);
        EXPECT_EQ(m.m_Random.y[i], 1u);
        EXPECT_EQ(m.m_Random.z[i], 0x6C078966u);
        EXPECT_EQ(m.m_Random.w[i], 0x714ACB3Fu);
    }

    // Reset splits the fields into two groups: the mesh and renderer references and the generator
    // state survive, while the settings and the running phase go back to their defaults. The ids
    // are only compared, so they need not name real objects.
    m.m_Mesh = 42;
    m.m_MeshRenderer = 43;
    m.type = kShapeBox;
    m.m_ArcPhase = 3.0f;
    m.m_Random.x[0] = 99;
    m.Reset();
    EXPECT_EQ(m.m_Mesh, 42);
    EXPECT_EQ(m.m_MeshRenderer, 43);
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.m_ArcPhase, 0.0f);
    EXPECT_EQ(m.m_Random.x[0], 99u); // kept by Reset
}

TEST(ShapeModuleStoredForm, OlderVersionsConvert)
{
    struct Case
    {
        const char* name;
        StoredShape stored;
        int32_t type;
        float radiusThickness;
        Vector3f scale;
        float angle;
        int32_t arcMode;
        // Compared only for versions up to 2; in the rows of later versions this column is a
        // filler and says nothing about the amount read.
        float randomDirectionAmount;
    };
    auto make = [](int version, int32_t type) {
        StoredShape s;
        s.version = version;
        s.type = type;
        return s;
    };
    // The old box sizes become the scale: boxX 2 gives x = 2, the boxY that is not stored leaves y
    // at 1, and the negative boxZ is raised to 0.
    StoredShape box = make(4, kShapeBox);
    box.storeBox = true;
    box.boxX = 2.0f;
    box.boxZ = -3.0f;
    // The single old mesh scale is spread over the three axes, so 3 becomes (3, 3, 3).
    StoredShape meshScale = make(4, kShapeFromMesh);
    meshScale.storeMeshScale = true;
    meshScale.meshScale = 3.0f;
    // The old on/off switch turns into an amount: true is read as 1.
    StoredShape random2 = make(2, kShapeCone);
    random2.storeRandomDirection = true;
    random2.randomDirection = true;
    // At the current version no conversion applies, only the range rules: type 20 ends at
    // kShapeDonut, angle -5 at 0 and arc mode 7 at kShapeModeBurstSpread.
    StoredShape type20 = make(5, 20);
    type20.angle = -5.0f;
    type20.storeArcMode = true;
    type20.arcMode = 7;
    // The legacy rim and surface types of version 4 become their plain shape with a thickness of
    // 0, although the node stores 1. The version 5 row holds the same kind of legacy value and
    // keeps both type and thickness, which shows that the version triggers the conversion and not
    // the value.
    const Case cases[] = {
        {"v4 rim cone", make(4, kShapeLegacyConeRim), kShapeCone, 0.0f, Vector3f(1, 1, 1), 25.0f, 0, 0.0f},
        {"v4 sphere surface", make(4, kShapeLegacySphereSurface), kShapeSphere, 0.0f, Vector3f(1, 1, 1), 25.0f, 0, 0.0f},
        {"v4 circle rim", make(4, kShapeLegacyCircleRim), kShapeCircle, 0.0f, Vector3f(1, 1, 1), 25.0f, 0, 0.0f},
        {"v4 box sizes", box, kShapeBox, 1.0f, Vector3f(2, 1, 0), 25.0f, 0, 0.0f},
        {"v4 box without sizes", make(4, kShapeBoxEdge), kShapeBoxEdge, 1.0f, Vector3f(1, 1, 1), 25.0f, 0, 0.0f},
        {"v4 mesh scale", meshScale, kShapeFromMesh, 1.0f, Vector3f(3, 3, 3), 25.0f, 0, 0.0f},
        {"v5 keeps a legacy value", make(5, kShapeLegacyConeRim), kShapeLegacyConeRim, 1.0f, Vector3f(1, 1, 1), 25.0f, 0, 0.0f},
        {"v2 random direction", random2, kShapeCone, 1.0f, Vector3f(1, 1, 1), 25.0f, 0, 1.0f},
        {"v2 without random direction", make(2, kShapeCone), kShapeCone, 1.0f, Vector3f(1, 1, 1), 25.0f, 0, 0.0f},
        {"v5 out of range", type20, kShapeDonut, 1.0f, Vector3f(1, 1, 1), 0.0f, kShapeModeBurstSpread, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The table is const while Transfer is not a const method, so a copy is stored.
        StoredShape stored = c.stored;
        const StoredObject s = Store(stored);
        ShapeRoot read;
        read.module.randomDirectionAmount = 0.5f; // an older node without the field gives 0
        CheckedRead(s.tree, s.bytes, read);
        const ShapeModule& m = read.module;
        EXPECT_EQ(m.type, c.type) << c.name;
        EXPECT_EQ(m.radiusThickness, c.radiusThickness) << c.name;
        EXPECT_EQ(m.m_Scale, c.scale) << c.name;
        EXPECT_EQ(m.angle, c.angle) << c.name;
        EXPECT_EQ(m.arc.mode, c.arcMode) << c.name;
        if (c.stored.version <= 2)
        {
            EXPECT_EQ(m.randomDirectionAmount, c.randomDirectionAmount) << c.name;
        }
    }

    // Version 3 kept the radius and arc as numbers.
    StoredShape plain = make(3, kShapeCone);
    // Below the smallest radius, so this read checks the conversion and the lower limit together:
    // 0.001 becomes 0.01.
    plain.storePlainRadius = true;
    plain.plainRadius = 0.001f;
    const StoredObject s = Store(plain);
    ShapeRoot read;
    // These presets differ from the defaults on purpose. If the conversion replaced just the
    // value, the old mode, spread or speed would remain and the loop below would catch it. The
    // node has no arc, so 20 must also give way to 360.
    read.module.arc.value = 20.0f;
    read.module.arc.mode = kShapeModeLoop;
    read.module.radius.spread = 0.5f;
    read.module.radius.speed.Reset(kMinMaxCurveConstant, 4.0f);
    CheckedRead(s.tree, s.bytes, read);
    const ShapeModule& m = read.module;
    EXPECT_EQ(m.radius.value, 0.01f);
    EXPECT_EQ(m.arc.value, 360.0f);
    for (const MultiModeParameter* p : {&m.radius, &m.arc})
    {
        EXPECT_EQ(p->mode, kShapeModeRandom);
        EXPECT_EQ(p->spread, 0.0f);
        EXPECT_EQ(p->speed.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(p->speed.scalar, 1.0f);
    }
}

TEST(ShapeModuleStoredForm, LayoutAndTheRulesOfBadStoredValues)
{
    ShapeRoot source;
    ShapeModule& m = source.module;
    // The bad values go straight into the fields, past the limits that the bindings apply in
    // SetValue.
    m.type = -3;
    m.angle = NAN;
    m.length = -INFINITY;
    m.boxThickness = Vector3f(NAN, 2.0f, -1.0f);
    m.radiusThickness = INFINITY;
    m.donutRadius = NAN;
    m.m_Position = Vector3f(NAN, INFINITY, 1.0f);
    m.m_Scale = Vector3f(-1.0f, NAN, 2.0f);
    m.placementMode = 9;
    m.m_MeshMaterialIndex = -4;
    m.randomDirectionAmount = NAN;
    m.randomPositionAmount = -2.0f;
    m.radius.value = NAN;
    m.radius.spread = 5.0f;
    m.radius.mode = -1;
    m.radius.speed.scalar = NAN;
    m.arc.value = INFINITY;
    m.length = INFINITY;
    m.m_Scale.z = 1e30f;
    m.m_Mesh = 0;
    const StoredObject stored = Store(source);
    // The version, the child names and the type strings are part of the stored layout; changing
    // one of them changes what is written, so this test has to change with it.
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 5);
    EXPECT_STREQ(stored.tree.Root().FindChild("radius").Type(), "MultiModeParameter");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_Mesh").Type(), "PPtr<Mesh>");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_SkinnedMeshRenderer").Type(), "PPtr<SkinnedMeshRenderer>");
    // The same bytes are read twice, first through the stored type tree and then by the plain
    // binary reader. Both paths must apply the same rules, so a correction made in just one of
    // them fails here.
    for (int binary = 0; binary < 2; ++binary)
    {
        ShapeRoot read;
        if (binary != 0)
            ReadBytes<BinaryReadTransfer>(stored.bytes, read);
        else
            CheckedRead(stored.tree, stored.bytes, read);
        const ShapeModule& r = read.module;
        EXPECT_EQ(r.type, 0);
        EXPECT_EQ(r.angle, 0.0f);
        // Each axis is limited to 0 to 1 on its own: NaN becomes 0, 2 becomes 1 and -1 becomes 0.
        EXPECT_EQ(r.boxThickness, Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(r.radiusThickness, 1.0f);
        // NaN falls to the lower limit of the field, which is 0.01 here and not 0; radius.value
        // behaves the same way. Infinity goes to the upper limit, as with the thickness of 1 and
        // the arc of 360.
        EXPECT_EQ(r.donutRadius, 0.01f);
        // Only finiteness is required of the position; the replacement value is left open.
        EXPECT_TRUE(std::isfinite(r.m_Position.x) && std::isfinite(r.m_Position.y));
        EXPECT_EQ(r.m_Scale, Vector3f(0.0f, 0.0f, 100000.0f)); // no scale may turn placement into NaN
        EXPECT_EQ(r.length, 100000.0f);
        EXPECT_EQ(r.placementMode, 2);
        EXPECT_EQ(r.m_MeshMaterialIndex, 0);
        EXPECT_EQ(r.randomDirectionAmount, 0.0f);
        EXPECT_EQ(r.randomPositionAmount, 0.0f);
        EXPECT_EQ(r.radius.value, 0.01f);
        EXPECT_EQ(r.radius.spread, 1.0f);
        EXPECT_EQ(r.radius.mode, 0);
        EXPECT_EQ(r.radius.speed.scalar, 0.0f);
        EXPECT_EQ(r.arc.value, 360.0f);
    }
}

TEST_F(ParticleSystemFixture, ShapeBindingsFollowTheirRowRules)
{
    const ShapeModulePropertyBindings b;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    b.RegisterBindings(table);
    // Sorting reorders the rows, so the loop looks them up by name and then checks that each still
    // carries its original index, the number that GetValue and SetValue take.
    table.Sort();
    ASSERT_EQ(table.size(), 32u);
    for (int32_t i = 0; i < ShapeModulePropertyBindings::kRowCount; ++i)
    {
        const PropertyBindingRow* row = table.Find(ShapeModulePropertyBindings::kNames[i]);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->nameHash, ZlibCrc(ShapeModulePropertyBindings::kNames[i])) << i;
        EXPECT_EQ(row->index, i);
        // Rows outside these four are bound as floats, even row 15, which keeps whole numbers and
        // reads 2 after 2.9 is set.
        const bool boolRow = i == 0 || i == 17 || i == 21 || i == 22;
        EXPECT_EQ(row->valueType, boolRow ? ParticleBindingBoolType() : ParticleBindingFloatType()) << i;
    }

    ParticleSystem* system = MakeSystem();
    EXPECT_EQ(b.GetValue(*system, 22), 1.0f); // m_UseMeshColors after Reset
    // Row 32 is one past the last: reading it gives 0, and the last case below shows that setting
    // it has no effect on that.
    EXPECT_EQ(b.GetValue(*system, 32), 0.0f);
    struct Case
    {
        int32_t row;
        float value;
        float read;
    };
    // Row 15 drops the fraction, row 9 is capped at 1, and row 17 treats 0.5 as true and reads 1.
    // Row 13 is a speed and keeps its sign, so -2.5 stays as it is.
    const Case cases[] = {
        {15, 2.9f, 2.0f}, {15, -0.5f, 0.0f}, {15, NAN, 0.0f}, {9, 3.0f, 1.0f}, {29, -1.0f, 0.0f}, {1, 0.001f, 0.01f},
        {2, 4.0f, 1.0f}, {5, -1.0f, 0.0f}, {6, 120.0f, 90.0f}, {7, -2.0f, 0.0f}, {11, 400.0f, 360.0f}, {12, NAN, 0.0f},
        {13, -2.5f, -2.5f}, {14, 7.0f, 7.0f}, {16, -0.25f, -0.25f}, {17, 0.5f, 1.0f}, {18, 2.0f, 1.0f}, {19, -3.0f, 0.0f},
        {20, 5.0f, 5.0f}, {23, NAN, 0.0f}, {27, 45.0f, 45.0f}, {31, 3.0f, 3.0f}, {0, 0.0f, 0.0f}, {32, 9.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        b.SetValue(*system, c.row, c.value);
        EXPECT_EQ(b.GetValue(*system, c.row), c.read) << c.row;
    }
    // The cases share one system, so their writes add up. Looking at the fields directly shows
    // that the limited values reached the module and were not merely adjusted by GetValue.
    const ShapeModule& m = system->GetModules().shape;
    EXPECT_EQ(m.arc.speed.scalar, -2.5f);
    EXPECT_EQ(m.m_Scale, Vector3f(0.0f, 1.0f, 3.0f));
    EXPECT_EQ(m.boxThickness, Vector3f(0.0f, 1.0f, 0.0f));
}

TEST(ShapeModulePhases, SpeedsAdvanceThePhasesOncePerStep)
{
    ShapeModule m(kMemTempAlloc);
    ParticleSystemMainSettings settings(kMemTempAlloc);
    settings.Reset(1);
    ParticleSystemState state(kMemTempAlloc);
    state.cycleTime = 1.0f;
    // With two constants the phase advances by the larger one and ignores minScalar: 3 × 0.1 is
    // 0.3 per step, so 0.6 after two steps with 0.3 as the previous phase. The radius speed is
    // negative, and its phase runs below 0 without wrapping.
    m.arc.speed.Reset(kMinMaxCurveTwoConstants, 3.0f);
    m.arc.speed.minScalar = 1.0f;
    m.radius.speed.Reset(kMinMaxCurveConstant, -2.0f);
    m.Update(settings, state, 0.1f);
    m.Update(settings, state, 0.1f);
    EXPECT_FLOAT_EQ(m.m_ArcPhase, 0.6f);
    EXPECT_FLOAT_EQ(m.m_PreviousArcPhase, 0.3f);
    EXPECT_FLOAT_EQ(m.m_RadiusPhase, -0.4f);
    EXPECT_FLOAT_EQ(m.m_PreviousRadiusPhase, -0.2f);
    // A curve speed is read at the normalized playback time (a ramp: 1 s of a 5 s cycle is 0.2).
    m.arc.speed.Reset(kMinMaxCurveCurve, 10.0f);
    // The curve was just replaced, so its optimized form is rebuilt before Update evaluates it.
    m.arc.speed.RebuildOptimized();
    m.Update(settings, state, 0.5f);
    // The phase goes on from 0.6, so the step is measured as a difference: 0.5 s × 10 × 0.2 = 1.
    // The playback time stays at 1 s because the module's Update does not advance it.
    EXPECT_NEAR(m.m_ArcPhase - m.m_PreviousArcPhase, 0.5f * 10.0f * 0.2f, 1e-5f);

    settings.randomSeed = 77;
    // Unlike Reset, this refills the generator, using the seed from the settings, and clears the
    // phases, so a replay starts from the same state. The memcmp covers the four lanes bit for
    // bit.
    m.ResetSeed(settings);
    EXPECT_EQ(m.m_ArcPhase, 0.0f);
    EXPECT_EQ(m.m_PreviousRadiusPhase, 0.0f);
    ParticleRandom4 expected;
    InitializeRandomStates(expected, 77);
    EXPECT_EQ(std::memcmp(&expected, &m.m_Random, sizeof(expected)), 0);
}

TEST(ShapeModuleBounds, ShapeBoxesWidenedByTheirDirections)
{
    struct Case
    {
        const char* name;
        int32_t type;
        float radius;
        Vector3f emitterScale;
        float nearDistance, farDistance;
        float randomDirection;
        // Minimum x, y, z followed by maximum x, y, z, the same order as the bounds array.
        float expected[6];
    };
    // The emitter scale applies to the shape but not to the travelled distance: the sphere gives 2
    // × 1 + 5 = 7 on x and 2 × 2 + 5 = 9 on y. Random directions widen the box on every side by
    // the largest reach regardless of sign, 0.5 + 2 = 2.5. The cone volume's side is 1 + 5 × sin
    // 25° = 3.1130913, from the default length and angle.
    const Case cases[] = {
        {"sphere", kShapeSphere, 2.0f, Vector3f(1, 2, 1), 0.0f, 5.0f, 0.0f, {-7, -9, -7, 7, 9, 7}},
        {"box goes along +z", kShapeBox, 1.0f, Vector3f(1, 1, 1), 0.0f, 2.0f, 0.0f, {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 2.5f}},
        {"edge goes along +y", kShapeEdge, 3.0f, Vector3f(1, 1, 1), 0.0f, 1.0f, 0.0f, {-3, -0.1f, -0.1f, 3, 1.1f, 0.1f}},
        {"box with random directions and a negative reach", kShapeBox, 1.0f, Vector3f(1, 1, 1), -1.0f, -2.0f, 1.0f,
            {-2.5f, -2.5f, -2.5f, 2.5f, 2.5f, 2.5f}},
        {"cone volume reaches its length near the axis", kShapeConeVolume, 1.0f, Vector3f(1, 1, 1), 0.0f, 0.0f, 0.0f,
            {-3.1130913f, -3.1130913f, 0, 3.1130913f, 3.1130913f, 5}},
        {"hemisphere near distance", kShapeHemisphere, 1.0f, Vector3f(1, 1, 1), 3.0f, 3.0f, 0.0f, {-4, -4, 0, 4, 4, 4}},
    };
    for (const Case& c : cases)
    {
        ShapeModule m(kMemTempAlloc);
        m.type = c.type;
        m.radius.value = c.radius;
        m.randomDirectionAmount = c.randomDirection;
        // An inverted box, so none of the expected numbers can be left over from the input.
        float bounds[6] = {100, 100, 100, -100, -100, -100};
        m.CalculateProceduralBounds(bounds, c.emitterScale, c.nearDistance, c.farDistance);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(bounds[i], c.expected[i], 1e-5f) << c.name << " " << i;
    }
    // A legacy value left in memory keeps the caller's box.
    for (int32_t type : {1, 3, 7, 9, 11})
    {
        ShapeModule m(kMemTempAlloc);
        m.type = type;
        // Six different values, so a write to any one of them shows up.
        float bounds[6] = {1, 2, 3, 4, 5, 6};
        m.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), 0.0f, 5.0f);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(bounds[i], float(i + 1)) << type;
    }
    // The rotation turns the box: 90 degrees about z lays the edge along y.
    ShapeModule m(kMemTempAlloc);
    m.type = kShapeEdge;
    m.radius.value = 2.0f;
    // In degrees. Before the turn the edge spans ±2 on x and ±0.1 on y; afterwards the long side
    // is on y, so bounds[1] and bounds[4] are -2 and 2, and the minimum x is -0.1.
    m.m_Rotation = Vector3f(0.0f, 0.0f, 90.0f);
    float bounds[6];
    m.CalculateProceduralBounds(bounds, Vector3f(1, 1, 1), 0.0f, 0.0f);
    EXPECT_NEAR(bounds[1], -2.0f, 1e-5f);
    EXPECT_NEAR(bounds[4], 2.0f, 1e-5f);
    EXPECT_NEAR(bounds[0], -0.1f, 1e-5f);
}

TEST_F(ParticleSystemFixture, MaterialIndexIsCheckedAgainstACachedMeshOnly)
{
    ParticleSystem* system = MakeSystem();
    ShapeModule& m = system->GetModules().shape;
    // Without a cached mesh there is no submesh count to compare with, so even a large index is
    // left alone.
    m.m_MeshMaterialIndex = 7;
    system->CheckConsistency();
    EXPECT_EQ(m.m_MeshMaterialIndex, 7);
    Mesh* mesh = Make<Mesh>(ClassType::Mesh);
    ASSERT_NE(mesh, nullptr);
    mesh->SetSubMeshCount(3, false);
    // With three submeshes the last valid index is 2, so 7 is lowered to it.
    m.m_CachedMesh = mesh;
    system->CheckConsistency();
    EXPECT_EQ(m.m_MeshMaterialIndex, 2);
    // With no submeshes, count minus one would be -1; the index must stop at 0.
    mesh->SetSubMeshCount(0, false);
    system->CheckConsistency();
    EXPECT_EQ(m.m_MeshMaterialIndex, 0);
    // The mesh going away only forgets the cached pointer.
    m.OnMeshDeleted();
    EXPECT_EQ(m.m_CachedMesh, nullptr);
}
} // namespace shape_module_tests
