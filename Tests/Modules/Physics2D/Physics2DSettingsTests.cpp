// 2D physics settings: defaults and the tunables push, repair of stored data (clamps, NaN,
// gravity, iteration limits, matrix rows), the layer test, the stored form with the older field
// names, and what loading does to sleeping bodies and contacts.
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Engine/b2Settings.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace Physics2DComponentTest;

namespace
{
// Gives the transfer wrapper the same type name that OldSettings returns from GetTypeString, so
// the current and the older form are stored as one type.
struct SettingsTypeName
{
    static constexpr const char* kTypeName = "Physics2DSettings";
};
using SettingsVia = ObjectTransferVia<SettingsTypeName>;

// NaN compares false with every number, so a plain range clamp can let it pass. The repair cases
// feed it in to see that it is replaced by the reset value.
constexpr float kSettingsNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSettingsInf = std::numeric_limits<float>::infinity();

// Settings as stored by an older build: the renamed fields and a short layer matrix.
struct OldSettings
{
    // Each initial value differs from what Reset gives the field it loads into: the two raycast
    // flags reset to true, the callback flag to false, the offset to 0.01 and the iterations to 8.
    // A name that was not matched would leave the reset value and fail the checks.
    bool raycastsHitTriggers = false;
    bool raycastsStartInColliders = false;
    bool deleteStopsCallbacks = true;
    float minPenetrationForPenalty = 0.05f;
    // Below the lower limit of 1, so the value must first be loaded and then be raised by
    // CheckConsistency; the test expects 1, not the default 8.
    int32_t velocityIterations = 0;
    dynamic_array<uint32_t> matrix{kMemTempAlloc};
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template <class T>
    void Transfer(T& t)
    {
        // One below the version 3 that the current settings store, so the reader meets this data
        // as the older form.
        t.SetVersion(2);
        t.Transfer(velocityIterations, "m_VelocityIterations");
        t.Transfer(minPenetrationForPenalty, "m_MinPenetrationForPenalty");
        t.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        t.Transfer(raycastsStartInColliders, "m_RaycastsStartInColliders");
        t.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        // Pads after the three bools so that the array behind them starts aligned; a reader that
        // expects the padding would otherwise take the row count from the wrong bytes.
        t.Align();
        t.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

class Physics2DSettingsTest : public Physics2DFixture
{
};

TEST_F(Physics2DSettingsTest, ResetWritesDefaultsAndPushesTunablesInRadians)
{
    // A reference to the live values: the edits below go past any setter, and the checks after
    // Reset read what Reset wrote in place.
    Physics2DSettingsValues& v = m_Settings->GetValues();
    v.maxAngularCorrection = 45.0f;
    v.maxRotationSpeed = 90.0f;
    v.angularSleepTolerance = 10.0f;
    v.defaultContactOffset = 0.5f;
    // Copies the stored values into the engine's namespace-wide variables, which outlive the
    // settings object. The later Reset also puts those variables back to their defaults.
    m_Settings->PushTunables();
    // Angles are stored in degrees and pushed in radians: 45 becomes 0.7854. The rotation speed is
    // pushed squared, so 90 degrees is 1.5708 rad and arrives as about 2.4674.
    EXPECT_FLOAT_EQ(physics2d::b2_maxAngularCorrection, 45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxRotationSquared, (90.0f * 0.017453292f) * (90.0f * 0.017453292f));
    EXPECT_FLOAT_EQ(physics2d::b2_angularSleepTolerance, 10.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(physics2d::b2_polygonRadius, 0.5f);

    // Clears one row so that Reset has something to restore; with an untouched matrix the loop at
    // the end would prove nothing.
    m_Settings->SetIgnoreLayerCollisionRow(3, 0);
    m_Settings->Reset();
    EXPECT_EQ(v.gravity.y, -9.81f);
    EXPECT_EQ(v.velocityIterations, 8);
    EXPECT_EQ(v.positionIterations, 3);
    EXPECT_TRUE(v.queriesHitTriggers && v.queriesStartInColliders && v.callbacksOnDisable && v.autoSyncTransforms && v.autoSimulation);
    EXPECT_FALSE(v.changeStopsCallbacks);
    // No PushTunables call stands between Reset and this check, so Reset has to push by itself: 8
    // degrees is about 0.1396 rad, and the polygon radius goes from 0.5 back to 0.01.
    EXPECT_FLOAT_EQ(physics2d::b2_maxAngularCorrection, 8.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(physics2d::b2_polygonRadius, 0.01f);
    ASSERT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 32u);
    for (int a = 0; a < 32; ++a)
        EXPECT_EQ(m_Settings->GetLayerCollisionMatrix()[a], 0xFFFFFFFFu) << a;
}

TEST_F(Physics2DSettingsTest, CheckConsistencyRepairsStoredNumbers)
{
    // One repair case: set spoils the values after a Reset, and check judges them after
    // CheckConsistency.
    struct Case
    {
        const char* what;
        // Plain function pointers are enough because the lambdas in the table capture nothing.
        void (*set)(Physics2DSettingsValues&);
        bool (*check)(const Physics2DSettingsValues&);
        // Whether the repair is logged. Counts below 1 and ordinary out-of-range numbers are
        // corrected silently, while a count above 1000, a NaN or a non-finite gravity gives a
        // warning.
        bool warns;
    };
    // The limits seen here are 1 to 1000 for iterations, 0.0001 to 1 for the contact offset, and
    // 0.0001 to 1000000 for the tolerances. Gravity is replaced as a whole: (inf, 3) becomes (0,
    // -9.81), so the finite 3 is not kept.
    const Case cases[] = {
        {"iterations 0 -> 1", [](Physics2DSettingsValues& v) { v.velocityIterations = 0; v.positionIterations = -5; },
            [](const Physics2DSettingsValues& v) { return v.velocityIterations == 1 && v.positionIterations == 1; }, false},
        {"iterations above 1000 clamped", [](Physics2DSettingsValues& v) { v.velocityIterations = 2147483647; },
            [](const Physics2DSettingsValues& v) { return v.velocityIterations == 1000; }, true},
        {"contact offset 5 -> 1", [](Physics2DSettingsValues& v) { v.defaultContactOffset = 5.0f; },
            [](const Physics2DSettingsValues& v) { return v.defaultContactOffset == 1.0f; }, false},
        {"contact offset 0 -> 0.0001", [](Physics2DSettingsValues& v) { v.defaultContactOffset = 0.0f; },
            [](const Physics2DSettingsValues& v) { return v.defaultContactOffset == 0.0001f; }, false},
        {"tolerance range", [](Physics2DSettingsValues& v) { v.timeToSleep = -1.0f; v.baumgarteScale = 1e9f; },
            [](const Physics2DSettingsValues& v) { return v.timeToSleep == 0.0001f && v.baumgarteScale == 1000000.0f; }, false},
        {"NaN takes the reset value", [](Physics2DSettingsValues& v) { v.velocityThreshold = kSettingsNaN; v.defaultContactOffset = kSettingsNaN; },
            [](const Physics2DSettingsValues& v) { return v.velocityThreshold == 1.0f && v.defaultContactOffset == 0.01f; }, true},
        {"non-finite gravity", [](Physics2DSettingsValues& v) { v.gravity = Vector2f(kSettingsInf, 3.0f); },
            [](const Physics2DSettingsValues& v) { return v.gravity.x == 0.0f && v.gravity.y == -9.81f; }, true},
        {"finite gravity kept", [](Physics2DSettingsValues& v) { v.gravity = Vector2f(1.0f, 2.0f); },
            [](const Physics2DSettingsValues& v) { return v.gravity.x == 1.0f && v.gravity.y == 2.0f; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts each case from the defaults, so a value spoiled by the previous case cannot add a
        // repair or a warning.
        m_Settings->Reset();
        c.set(m_Settings->GetValues());
        Physics2DLogCapture log;
        m_Settings->CheckConsistency();
        EXPECT_TRUE(c.check(m_Settings->GetValues()));
        // The count is 1 even for the case with two NaN fields: one warning covers the whole pass.
        EXPECT_EQ(log.CountContaining("Physics2DSettings repaired"), c.warns ? 1u : 0u);
    }

    // Matrix rows: missing rows collide with every layer, extra rows are dropped; one warning.
    for (size_t rows : {size_t(0), size_t(5), size_t(40)})
    {
        SCOPED_TRACE(rows);
        m_Settings->GetLayerCollisionMatrixForWriting().clear();
        // Rows of zero stand apart from the all-ones rows that the repair adds, so the two can be
        // told from each other afterwards.
        m_Settings->GetLayerCollisionMatrixForWriting().resize_initialized(rows, 0u);
        Physics2DLogCapture log;
        m_Settings->CheckConsistency();
        ASSERT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 32u);
        // Row 31 is stored only when 40 rows were given; with 0 or 5 rows it is one of those
        // filled in. Row 0 is filled in only when nothing was stored. With 5 rows, then, row 0
        // stays 0 and row 31 becomes all ones.
        EXPECT_EQ(m_Settings->GetLayerCollisionMatrix()[31], rows >= 32 ? 0u : 0xFFFFFFFFu);
        EXPECT_EQ(m_Settings->GetLayerCollisionMatrix()[0], rows == 0 ? 0xFFFFFFFFu : 0u);
        EXPECT_EQ(log.CountContaining("layer collision matrix had"), 1u);
    }
}

TEST_F(Physics2DSettingsTest, IgnoreLayerCollisionReadsRowBitsAndRefusesOutOfRange)
{
    // A cleared bit means the pair is ignored. This value clears bit 31 alone, so layer 31 ignores
    // itself and still collides with layer 30.
    m_Settings->SetIgnoreLayerCollisionRow(31, 0x7FFFFFFFu);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(31, 31));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(31, 30));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(30, 31)) << "rows are read as stored, not mirrored";
    // Steps over the upper end of each argument and the lower end of the first. A refused pair
    // reads as not ignored and logs one error.
    for (auto pair : {std::make_pair(32, 0), std::make_pair(-1, 0), std::make_pair(0, 32)})
    {
        Physics2DLogCapture log;
        EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(pair.first, pair.second));
        EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 1u);
    }
}

TEST_F(Physics2DSettingsTest, StoredFormRoundTripsAndReadsOlderNames)
{
    // The values chosen differ from the defaults (7 position iterations against 3, for instance),
    // so the read-back below cannot pass on defaults alone.
    Physics2DSettingsValues& v = m_Settings->GetValues();
    v.gravity = Vector2f(1.5f, -2.5f);
    v.positionIterations = 7;
    v.changeStopsCallbacks = true;
    m_Settings->SetIgnoreLayerCollisionRow(2, 0x1234u);
    SettingsVia via{m_Settings};
    StoredObject stored = Store(via);
    const TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 3);
    const char* const kOrder[] = {"m_Gravity", "m_DefaultMaterial", "m_VelocityIterations", "m_PositionIterations",
        "m_VelocityThreshold", "m_MaxLinearCorrection", "m_MaxAngularCorrection", "m_MaxTranslationSpeed", "m_MaxRotationSpeed",
        "m_BaumgarteScale", "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep", "m_LinearSleepTolerance",
        "m_AngularSleepTolerance", "m_DefaultContactOffset", "m_AutoSimulation", "m_QueriesHitTriggers",
        "m_QueriesStartInColliders", "m_ChangeStopsCallbacks", "m_CallbacksOnDisable", "m_AutoSyncTransforms",
        "m_LayerCollisionMatrix"};
    // A missing child also gets -1, and -1 is never greater than previous, so this loop catches an
    // absent name as well as one that is out of order.
    int previous = -1;
    for (const char* name : kOrder)
    {
        const int index = root.FindChild(name).IsNull() ? -1 : static_cast<int>(root.FindChild(name).GetPosition());
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    EXPECT_STREQ(root.FindChild("m_Gravity").Type(), "Vector2f");
    // Tests a single bit of the flags and leaves the others free.
    EXPECT_EQ(root.FindChild("m_Gravity").GetNode().m_MetaFlag & 0x200000, 0x200000);
    EXPECT_STREQ(root.FindChild("m_DefaultMaterial").Type(), "PPtr<PhysicsMaterial2D>");
    EXPECT_STREQ(root.FindChild("m_LayerCollisionMatrix").Type(), "vector");

    Physics2DSettings* read = Make<Physics2DSettings>(ClassType::Physics2DSettings);
    SettingsVia readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    EXPECT_EQ(read->GetValues().gravity.x, 1.5f);
    EXPECT_EQ(read->GetValues().positionIterations, 7);
    EXPECT_TRUE(read->GetValues().changeStopsCallbacks);
    EXPECT_EQ(read->GetLayerCollisionMatrix()[2], 0x1234u);

    // Older names load into the current fields; a short matrix is repaired by the consistency pass.
    Physics2DSettings::InitializeClass();
    OldSettings old;
    // Three rows with bits 0 and 2 set. After the repair, row 2 still holds 0x5 and row 3 is the
    // first one filled with ones.
    old.matrix.resize_initialized(3, 0x5u);
    StoredObject oldStored = Store(old);
    Physics2DSettings* converted = Make<Physics2DSettings>(ClassType::Physics2DSettings);
    // Gives the fields that the older data does not carry a defined value, and makes the loaded
    // ones stand out from the defaults.
    converted->Reset();
    SettingsVia convertedVia{converted};
    CheckedRead(oldStored.tree, oldStored.bytes, convertedVia);
    Physics2DLogCapture log;
    converted->CheckConsistency();
    EXPECT_FALSE(converted->GetValues().queriesHitTriggers);
    EXPECT_FALSE(converted->GetValues().queriesStartInColliders);
    EXPECT_TRUE(converted->GetValues().changeStopsCallbacks);
    // The old minimum penetration of 0.05 ends up in the contact offset. It lies inside the
    // offset's range, so the consistency pass leaves it alone.
    EXPECT_FLOAT_EQ(converted->GetValues().defaultContactOffset, 0.05f);
    EXPECT_EQ(converted->GetValues().velocityIterations, 1);
    ASSERT_EQ(converted->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(converted->GetLayerCollisionMatrix()[2], 0x5u);
    EXPECT_EQ(converted->GetLayerCollisionMatrix()[3], 0xFFFFFFFFu);
}

// Each of the three bodies differs in one condition: the first is dynamic with gravity, the second
// has a gravity scale of 0 and the third is kinematic. Only the first may wake, and only once the
// world's gravity is not zero.
TEST_F(Physics2DSettingsTest, AfterLoadWakesOnlyDynamicSleepersWithGravityAndDropsContactsWhenNotPlaying)
{
    Rigidbody2D *dynamicBody = nullptr, *unscaled = nullptr, *kinematic = nullptr;
    MakeDynamicBox("dynamic", 0.0f, 0.0f, &dynamicBody);
    MakeDynamicBox("unscaled", 5.0f, 0.0f, &unscaled);
    unscaled->SetGravityScale(0.0f);
    GameObject* k = MakeObject("kinematic", 10.0f, 0.0f);
    kinematic = AddRigidbody(*k, Rigidbody2D::kKinematic);
    k->Activate();
    // All three must be asleep beforehand, so that a body found awake later was woken by
    // AfterLoad.
    for (Rigidbody2D* rb : {dynamicBody, unscaled, kinematic})
        rb->SetSleeping(true);

    m_Settings->GetValues().gravity = Vector2f(0.0f, 0.0f);
    m_Settings->AfterLoad(0);
    EXPECT_TRUE(dynamicBody->IsSleeping()) << "zero gravity wakes nothing";

    m_Settings->GetValues().gravity = Vector2f(0.0f, -9.81f);
    m_Settings->AfterLoad(0);
    // AfterLoad also hands the stored gravity to the world; the test changed only the settings'
    // value.
    EXPECT_EQ(m_Manager->GetWorld()->GetGravity().y, -9.81f);
    EXPECT_FALSE(dynamicBody->IsSleeping());
    EXPECT_TRUE(unscaled->IsSleeping());
    EXPECT_TRUE(kinematic->IsSleeping());

    // Two touching boxes: the contact survives a load while playing and is dropped otherwise.
    MakeDynamicBox("touching", 0.5f, 0.0f);
    // Without gravity the step does not pull the bodies, so the two boxes half a unit apart stay
    // in touch.
    m_Settings->GetValues().gravity = Vector2f(0.0f, 0.0f);
    // Contacts come into being during a step, so one has to run before there is anything to keep
    // or drop.
    m_Manager->Simulate(0.02f);
    ASSERT_GT(m_Manager->GetWorld()->GetContactCount(), 0);
    m_Settings->AfterLoad(0);
    EXPECT_GT(m_Manager->GetWorld()->GetContactCount(), 0);
    // The playing flag is all that changes between the two loads, so it alone accounts for the
    // contacts going away.
    g_Playing = false;
    m_Settings->AfterLoad(0);
    EXPECT_EQ(m_Manager->GetWorld()->GetContactCount(), 0);
}
} // namespace
