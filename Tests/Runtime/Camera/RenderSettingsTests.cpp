// Render settings: the ambient probe per mode, fog values and keywords, the consistency repairs,
// the stored form with its old versions, apply and the per-camera ambient built-ins; and the
// stored form of the SH record.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Lighting/ProbeVolumeRegistry.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Math/SphericalHarmonicsTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// ObjectTransferVia takes the type name through a template argument, so the name sits in a struct
// of its own. OldStoredRenderSettings below reports the same string, so the old layouts and the
// current one go by one type name.
struct RenderSettingsTypeName
{
    static constexpr const char* kTypeName = "RenderSettings";
};
using RenderSettingsVia = ObjectTransferVia<RenderSettingsTypeName>;

// Sets up what render settings lean on: their class data, a recording device as the current
// device, the table of built-in parameter names and the shared pass context. The names and the
// context may already exist when a test starts, so two flags note which of them this fixture made,
// and TearDown releases just those.
class RenderSettingsFixture : public TransformTest::TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        RenderSettings::InitializeClass();
        // The settings publish to the current device, so the recorder has to be in place before a
        // test applies anything. The previous device is kept for TearDown.
        m_SavedDevice = SetGfxDevice(&m_Device);
        int probe = -1;
        // Asked before InitBuiltinShaderParamNames, because afterwards the name would be found no
        // matter who had set up the table. The index written to probe is not used.
        m_OwnsNames = !FindBuiltinVectorParam("ondrel_FogParams", probe);
        InitBuiltinShaderParamNames();
        if (GetSharedPassContext() == nullptr)
        {
            InitSharedPassContext();
            m_OwnsContext = true;
        }
    }
    // Undoes SetUp in reverse order, the base fixture last.
    void TearDown() override
    {
        if (m_OwnsContext)
            CleanupSharedPassContext();
        if (m_OwnsNames)
            CleanupBuiltinShaderParamNames();
        SetGfxDevice(m_SavedDevice);
        // Tests that switch to linear space install a query and leave it there. Dropping it here
        // keeps the choice from reaching the next test.
        SetActiveColorSpaceQuery(nullptr);
        RenderSettings::CleanupClass();
        TransformFixture::TearDown();
    }
    RenderSettings* MakeSettings() { return Make<RenderSettings>(ClassType::RenderSettings); }
    // Reads back what the device holds for a built-in vector. A name that is not found is reported
    // without stopping the test, because a fatal assertion cannot be used in a function that
    // returns a value.
    BuiltinShaderVector Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        return m_Device.GetBuiltinParamValues().GetVectorParam(index);
    }
    // A vector of floats compares with == and prints its elements on a mismatch, so one exact
    // check covers four components.
    static std::vector<float> Values(const BuiltinShaderVector& v) { return {v.x, v.y, v.z, v.w}; }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    bool m_OwnsContext = false;
    bool m_OwnsNames = false;
};

TEST_F(RenderSettingsFixture, AmbientProbePerMode)
{
    RenderSettings* s = MakeSettings();
    s->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.25f, 0.75f, 1.0f);
    s->m_AmbientEquatorColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
    s->m_AmbientGroundColor = ColorRGBAf(0.05f, 0.05f, 0.05f, 1.0f);
    // The values run from 0.01 to 0.27, distinct and not zero, so a custom probe that was lost,
    // reordered or scaled fails the byte comparison further down.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        s->m_AmbientProbe.m_Coefficients[i] = 0.01f * static_cast<float>(i + 1);

    // Skybox mode without a skybox and flat mode: the constant term only, the linear sky colour.
    for (int mode : {kAmbientSkybox, kAmbientFlat})
    {
        SCOPED_TRACE(mode);
        s->SetAmbientMode(mode);
        const SphericalHarmonicsL2& p = s->GetRenderingAmbientProbe();
        // Coefficient 0 of a channel is the converted colour itself, with no basis factor to
        // divide out. The other eight would make the light depend on direction, so they must
        // vanish.
        EXPECT_FLOAT_EQ(p.Get(0, 0), GammaToLinearSpace(0.5f));
        EXPECT_FLOAT_EQ(p.Get(1, 0), GammaToLinearSpace(0.25f));
        EXPECT_FLOAT_EQ(p.Get(2, 0), GammaToLinearSpace(0.75f));
        for (int channel = 0; channel < 3; ++channel)
            for (int k = 1; k < 9; ++k)
                EXPECT_NEAR(p.Get(channel, k), 0.0f, 1e-7f) << channel << "," << k;
    }
    // Custom mode: bit for bit, whatever the intensity.
    s->SetAmbientIntensity(3.0f);
    s->SetAmbientMode(kAmbientCustom);
    // The intensity of 3 was set just before. A probe that took it in would start with 0.03
    // instead of 0.01 and differ here.
    EXPECT_EQ(std::memcmp(&s->GetRenderingAmbientProbe(), &s->m_AmbientProbe, sizeof(SphericalHarmonicsL2)), 0);
    // Three colours: a gradient from ground to sky along y.
    s->SetAmbientMode(kAmbientTrilight);
    const SphericalHarmonicsL2& p = s->GetRenderingAmbientProbe();
    // Red goes from 0.05 at the ground to 0.5 at the sky, so the slope is positive. Summing
    // coefficients 1 to 3 keeps the check independent of which of them stands for y.
    EXPECT_GT(p.Get(0, 1) + p.Get(0, 2) + p.Get(0, 3), 0.0f) << "sky brighter than ground shows in the linear band";
}

TEST_F(RenderSettingsFixture, FogValuesAndKeywords)
{
    RenderSettings* s = MakeSettings();
    // The fog keywords live in the shared pass context and not in the settings object, so their
    // state carries over from one row to the next.
    ShaderKeywordSet& keywords = GetSharedPassContext()->keywords;
    struct Case
    {
        bool fog;
        int mode;
        float start, end, density;
        std::vector<float> params;
        int keyword; // -1: none
    };
    // For linear fog the last two values are -1 / (end - start) and end / (end - start). A range
    // of 10 to 20 gives -0.1 and 2, so z times distance plus w is 1 at distance 10 and 0 at 20.
    // The empty range 10 to 10 gives zeros in place of a division by zero. The first two values
    // follow the density in linear mode too. Mode 7 is not a known mode: its density values still
    // go out, but no keyword is on.
    const Case cases[] = {
        {true, kFogLinear, 10.0f, 20.0f, 0.5f, {0.5f * 1.2011224f, 0.5f * 1.442695f, -0.1f, 2.0f}, kKeywordFogLinear},
        {true, kFogLinear, 10.0f, 10.0f, 0.5f, {0.5f * 1.2011224f, 0.5f * 1.442695f, 0.0f, 0.0f}, kKeywordFogLinear},
        {true, kFogExp, 0.0f, 300.0f, 0.25f, {0.25f * 1.2011224f, 0.25f * 1.442695f, 0.0f, 0.0f}, kKeywordFogExp},
        {true, kFogExp2, 0.0f, 300.0f, 0.25f, {0.25f * 1.2011224f, 0.25f * 1.442695f, 0.0f, 0.0f}, kKeywordFogExp2},
        {true, 7, 0.0f, 300.0f, 0.25f, {0.25f * 1.2011224f, 0.25f * 1.442695f, 0.0f, 0.0f}, -1},
        {false, kFogExp2, 0.0f, 300.0f, 0.25f, {0.0f, 0.0f, 0.0f, 0.0f}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.fog << " mode " << c.mode << " start " << c.start);
        // Two keywords are switched on beforehand, so a row passes only if the update also turns
        // off what does not belong. The third is covered by the order of the rows: the kFogExp2
        // row leaves it on for the mode 7 row after it.
        keywords.Enable(kKeywordFogLinear);
        keywords.Enable(kKeywordFogExp);
        s->m_FogMode = c.mode;
        s->m_LinearFogStart = c.start;
        s->m_LinearFogEnd = c.end;
        s->m_FogDensity = c.density;
        // Comes last, because the plain member writes above publish nothing. The first five rows
        // pass true one after another, so the call has to publish even when the flag does not
        // change.
        s->SetUseFog(c.fog);
        const std::vector<float> params = Values(Builtin("ondrel_FogParams"));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(params[i], c.params[i], 1e-6f) << i;
        for (int k : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
            EXPECT_EQ(keywords.IsEnabled(k), k == c.keyword) << k;
        if (!c.fog)
        {
            // With fog off, start and end move far out and the density is 0. The three checks look
            // at different components of their vectors.
            EXPECT_EQ(Builtin("ondrel_FogStart").x, 10000.0f);
            EXPECT_EQ(Builtin("ondrel_FogEnd").w, 20000.0f);
            EXPECT_EQ(Builtin("ondrel_FogDensity").y, 0.0f);
        }
    }
    // Distance 10 times density 0.1 is 1, so the expected amount is 1 - 1/e, about 0.632.
    EXPECT_NEAR(ComputeExpSquaredFogAmount(10.0f, 0.1f), 1.0f - std::exp(-1.0f), 1e-6f);
}

TEST_F(RenderSettingsFixture, ConsistencyRepairs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Six inputs, then the wanted results. The fog start has no wanted value; its repair shows
    // only through the fog end, which depends on it.
    struct Case
    {
        int32_t resolution, bounces;
        float fogStart, fogEnd, density, halo;
        int32_t wantResolution, wantBounces;
        float wantFogEnd, wantDensity, wantHalo;
    };
    // The resolution goes to the nearest power of two within 16 to 2048: 100 is 28 away from 128
    // and 36 from 64, so it becomes 128. Zero, negative numbers and the largest int32 must get
    // through that rounding too. Bounces stay within 1 to 5. A fog end below its start moves just
    // past it, so 50 and 10 give 50.01. Density -1 becomes 0 and halo 2 becomes 1, but a NaN has
    // no nearest bound and is replaced: 0.01 for density, 0.5 for halo, 300 for the fog end.
    const Case cases[] = {
        {48, 0, 0, 300, 0.01f, 0.5f, 64, 1, 300, 0.01f, 0.5f},
        {12, 9, 0, 300, 0.01f, 0.5f, 16, 5, 300, 0.01f, 0.5f},
        {5000, 3, 50, 10, -1.0f, 2.0f, 2048, 3, 50.01f, 0.0f, 1.0f},
        {0, -4, 0, 300, nan, nan, 16, 1, 300, 0.01f, 0.5f},
        {64, 1, nan, nan, 0.01f, 0.5f, 64, 1, 300, 0.01f, 0.5f},
        {-7, 1, 0, 300, 0.01f, 0.5f, 16, 1, 300, 0.01f, 0.5f},
        {std::numeric_limits<int32_t>::max(), 1, 0, 300, 0.01f, 0.5f, 2048, 1, 300, 0.01f, 0.5f},
        {100, 1, 0, 300, 0.01f, 0.5f, 128, 1, 300, 0.01f, 0.5f},
        {96, 1, 0, 300, 0.01f, 0.5f, 128, 1, 300, 0.01f, 0.5f}, // a tie rounds up
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        RenderSettings* s = MakeSettings();
        s->m_DefaultReflectionResolution = c.resolution;
        s->m_ReflectionBounces = c.bounces;
        s->m_LinearFogStart = c.fogStart;
        s->m_LinearFogEnd = c.fogEnd;
        s->m_FogDensity = c.density;
        s->m_HaloStrength = c.halo;
        s->CheckConsistency();
        EXPECT_EQ(s->m_DefaultReflectionResolution, c.wantResolution);
        EXPECT_EQ(s->m_ReflectionBounces, c.wantBounces);
        // NaN is unequal to everything, so these three checks also fail if a NaN is left in place.
        EXPECT_FLOAT_EQ(s->m_LinearFogEnd, c.wantFogEnd);
        EXPECT_FLOAT_EQ(s->m_FogDensity, c.wantDensity);
        EXPECT_FLOAT_EQ(s->m_HaloStrength, c.wantHalo);
    }
}

TEST_F(RenderSettingsFixture, StoredFormRoundTripAndTypeTree)
{
    RenderSettings* s = MakeSettings();
    s->m_Fog = true;
    s->m_FogMode = 1;
    s->m_AmbientMode = 4;
    s->m_DefaultReflectionResolution = 256;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        s->m_AmbientProbe.m_Coefficients[i] = static_cast<float>(i) * 0.5f;
    RenderSettingsVia via{s};
    const std::vector<uint8_t> bytes = WriteBytes(via);
    // Booleans padded: 4 + colour 16 + 4 × 4 + 3 colours + 2 values + shadow colour + reference,
    // strengths and two references, reflection values and a reference, the probe, two references
    // and the specular colour.
    EXPECT_EQ(bytes.size(), 4u + 16 + 16 + 48 + 8 + 16 + 12 + 12 + 24 + 16 + 12 + 108 + 24 + 16);
    RenderSettings* read = MakeSettings();
    RenderSettingsVia readVia{read};
    // The reader has to use up the whole buffer, and writing the object it filled has to give the
    // same bytes again. That compares the stored fields at once, including those this test does
    // not name.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(bytes, readVia), bytes.size());
    EXPECT_EQ(WriteBytes(readVia), bytes);
    EXPECT_EQ(read->m_AmbientMode, 4);
    EXPECT_EQ(std::memcmp(&read->m_AmbientProbe, &s->m_AmbientProbe, sizeof(SphericalHarmonicsL2)), 0);

    // The second route reads through the type tree kept beside the bytes, so here the version and
    // the field names count as well as the data.
    StoredObject stored = Store(via);
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, RenderSettings::kClassVersion);
    const TypeTreeCursor probe = stored.tree.Root().FindChild("m_AmbientProbe");
    EXPECT_STREQ(probe.Type(), "SphericalHarmonicsL2");
    TypeTreeCursor coefficient = probe.Children();
    std::vector<std::string> names;
    for (; !coefficient.IsNull(); coefficient = coefficient.Next())
        names.emplace_back(coefficient.Name());
    ASSERT_EQ(names.size(), 27u);
    // The index is padded with a space to two places, so 5 gives "sh[ 5]" while 15 needs no
    // padding. The names belong to the stored form: data written with this spelling is not matched
    // by a reader that asks for "sh[5]".
    EXPECT_EQ(names[5], "sh[ 5]");
    EXPECT_EQ(names[15], "sh[15]");
    EXPECT_EQ(names[26], "sh[26]");
    RenderSettings* checked = MakeSettings();
    RenderSettingsVia checkedVia{checked};
    CheckedRead(stored.tree, stored.bytes, checkedVia);
    EXPECT_EQ(WriteBytes(checkedVia), bytes);
}

// A probe record without its last coefficient keeps the value it had.
struct ShortProbe
{
    // One float short of the 27 in the real record. The names come from the same FieldNames table,
    // so the 26 that are present match.
    float values[26];
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class T>
    void Transfer(T& t)
    {
        const char* const* names = SphericalHarmonicsTransferDetail::FieldNames();
        for (int i = 0; i < 26; ++i)
            t.Transfer(values[i], names[i]);
    }
};

// Makes a probe the root of a transfer. Calling its traits directly puts the coefficients right
// under the root, where ShortProbe stores them, instead of one level deeper under a field name.
// The member is a reference, so the read lands in the caller's probe, which must outlive the
// holder.
struct ProbeHolder
{
    SphericalHarmonicsL2& probe;
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class T>
    void Transfer(T& t)
    {
        SerializeTraits<SphericalHarmonicsL2>::Transfer(probe, t);
    }
};

TEST(SphericalHarmonicsStoredForm, MissingFieldKeepsItsValue)
{
    ShortProbe shortProbe;
    for (int i = 0; i < 26; ++i)
        shortProbe.values[i] = static_cast<float>(i + 1);
    StoredObject stored = Store(shortProbe);
    SphericalHarmonicsL2 probe;
    // The value -5 lies outside the stored 1 to 26, so the last check can tell a kept coefficient
    // from one that was read or zeroed.
    for (float& v : probe.m_Coefficients)
        v = -5.0f;
    ProbeHolder holder{probe};
    CheckedRead(stored.tree, stored.bytes, holder);
    EXPECT_EQ(probe.m_Coefficients[0], 1.0f);
    EXPECT_EQ(probe.m_Coefficients[25], 26.0f);
    EXPECT_EQ(probe.m_Coefficients[26], -5.0f);
}

// Old render settings: the single ambient colour, the mixed shadow colour and old intensities.
struct OldStoredRenderSettings
{
    // Selects the layout that Transfer writes, so a test changes it before calling Store. At
    // version 1 the mode is not stored.
    int version = 1;
    ColorRGBAf ambient{0.2f, 0.2f, 0.2f, 1.0f};
    ColorRGBAf mixedShadow{0.1f, 0.2f, 0.3f, 1.0f};
    float intensity = 2.0f;
    float reflection = 0.5f;
    int mode = 1;
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        if (version <= 1)
            t.Transfer(ambient, "m_Ambient"); // the oldest name of "m_AmbientLight"
        else
        {
            // One member fills all three colours, so after the upgrade they should still be equal,
            // scaled by the same factor.
            t.Transfer(ambient, "m_AmbientSkyColor");
            t.Transfer(ambient, "m_AmbientEquatorColor");
            t.Transfer(ambient, "m_AmbientGroundColor");
            t.Transfer(mode, "m_AmbientMode");
        }
        t.Transfer(intensity, "m_AmbientSkyboxAmount"); // the old name of the intensity
        t.Transfer(reflection, "m_ReflectionIntensity");
        t.Transfer(mixedShadow, "m_MixedShadowColor");
    }
};

TEST_F(RenderSettingsFixture, OldVersionsUpgrade)
{
    // Version 1 in gamma space: flat mode, all three colours the old ambient times the intensity.
    OldStoredRenderSettings old;
    StoredObject stored = Store(old);
    RenderSettings* s = MakeSettings();
    RenderSettingsVia via{s};
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_EQ(s->m_AmbientMode, kAmbientFlat);
    for (const ColorRGBAf* c : {&s->m_AmbientSkyColor, &s->m_AmbientEquatorColor, &s->m_AmbientGroundColor})
    {
        // The old ambient 0.2 times the intensity 2 is 0.4. Alpha is scaled along with the rest,
        // from 1 to 2.
        EXPECT_FLOAT_EQ(c->r, 0.4f);
        EXPECT_FLOAT_EQ(c->a, 2.0f);
    }
    // The reflection strength is converted here although no linear-space query is installed, so
    // this step does not wait for linear space.
    EXPECT_FLOAT_EQ(s->m_ReflectionIntensity, LinearToGammaSpace(0.5f));
    EXPECT_FLOAT_EQ(s->m_SubtractiveShadowColor.b, 0.3f);

    // Version 5 in linear space, three-colour mode: the ambient intensity stays, reflection converts.
    SetActiveColorSpaceQuery(+[] { return 1; });
    old.version = 5;
    old.mode = kAmbientTrilight;
    old.intensity = 0.5f;
    stored = Store(old);
    s = MakeSettings();
    RenderSettingsVia via5{s};
    CheckedRead(stored.tree, stored.bytes, via5);
    EXPECT_FLOAT_EQ(s->m_AmbientIntensity, 0.5f);
    // Green 0.2 times the unconverted intensity 0.5 is 0.1. The colours are scaled in this mode as
    // well.
    EXPECT_FLOAT_EQ(s->m_AmbientSkyColor.g, 0.1f);
    // Flat mode in linear space: the intensity goes to gamma before the colours are scaled.
    old.mode = kAmbientFlat;
    // Only the mode differs from the record before, so a different result below comes from the
    // mode alone.
    stored = Store(old);
    s = MakeSettings();
    RenderSettingsVia via5f{s};
    CheckedRead(stored.tree, stored.bytes, via5f);
    EXPECT_FLOAT_EQ(s->m_AmbientIntensity, LinearToGammaSpace(0.5f));
    EXPECT_FLOAT_EQ(s->m_AmbientEquatorColor.r, 0.2f * LinearToGammaSpace(0.5f));
}

TEST_F(RenderSettingsFixture, ApplyAndCameraAmbient)
{
    RenderSettings* s = MakeSettings();
    // Two different ids, so the later checks can tell which of them Apply handed to the reflection
    // probes.
    s->m_GeneratedSkyboxReflection = 77;
    s->m_CustomReflection = 88;
    s->m_ReflectionIntensity = 0.5f;
    s->m_SpotCookie = 123456; // gone
    s->Apply();
    EXPECT_EQ(s->m_SpotCookie, 0) << "no built-in resources here: the lookup of the soft cookie gives 0";
    ASSERT_NE(GetReflectionProbes(), nullptr);
    ASSERT_NE(GetProbeVolumeRegistry(), nullptr);
    EXPECT_FALSE(GetProbeVolumeRegistry()->IsEnabled());
    EXPECT_EQ(GetProbeVolumeRegistry()->FindVolumeIndex(42), -1) << "no volumes in this build";
    // The mode the object starts with selects the generated reflection; mode 1 below selects the
    // custom one.
    EXPECT_EQ(GetReflectionProbes()->GetDefaultTexture(), 77);
    EXPECT_EQ(GetReflectionProbes()->GetDefaultIntensity(), 0.5f);
    s->m_DefaultReflectionMode = 1;
    s->Apply();
    EXPECT_EQ(GetReflectionProbes()->GetDefaultTexture(), 88);
    const ColorRGBAf specular = s->m_IndirectSpecularColor;
    EXPECT_EQ(std::vector<float>({specular.r, specular.g, specular.b, specular.a}), std::vector<float>({0, 0, 0, 1})) << "no skybox";

    s->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    s->m_SubtractiveShadowColor = ColorRGBAf(0.25f, 0.5f, 1.0f, 0.75f);
    s->SetupAmbient(m_Device);
    // In gamma space this vector is half the sky colour in all four components: 0.5 gives 0.25 and
    // alpha 1 gives 0.5. The shadow colour goes out unchanged.
    EXPECT_EQ(Values(Builtin("glstate_lightmodel_ambient")), std::vector<float>({0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(Values(Builtin("ondrel_ShadowColor")), std::vector<float>({0.25f, 0.5f, 1.0f, 0.75f}));
    EXPECT_EQ(Values(Builtin("ondrel_IndirectSpecColor")), std::vector<float>({0, 0, 0, 1}));
    // The unary plus turns the lambda without captures into a plain function pointer. Returning 1
    // selects linear space until TearDown clears the query, so the gamma checks have to come
    // first.
    SetActiveColorSpaceQuery(+[] { return 1; });
    s->SetupAmbient(m_Device);
    const float linearHalf = GammaToLinearSpace(0.5f);
    // In linear space red, green and blue are converted and alpha is left alone, hence the sky
    // alpha of 1 and the shadow alpha of 0.75 below.
    EXPECT_EQ(Values(Builtin("ondrel_AmbientSky")), std::vector<float>({linearHalf, linearHalf, linearHalf, 1.0f}));
    EXPECT_FLOAT_EQ(Builtin("ondrel_ShadowColor").x, GammaToLinearSpace(0.25f));
    EXPECT_FLOAT_EQ(Builtin("ondrel_ShadowColor").w, 0.75f);
    // This test sets neither the equator nor the ground colour, so these values come from the
    // object's initial ones.
    EXPECT_NE(Builtin("ondrel_AmbientEquator").x, 0.0f);
    EXPECT_NE(Builtin("ondrel_AmbientGround").x, 0.0f);
}
} // namespace
