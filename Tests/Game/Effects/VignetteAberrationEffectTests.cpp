// The vignette and aberration effect's recorded frames: the defaults (vignette only), the corner
// blur at half size with its offsets and the full aberration, both strengths off, the property
// values at their edges (1 and above, NaN, a luma dependency of 0), a 1-pixel source, an
// unsupported device, and the materials kept from frame to frame.
#include <cmath>
#include <limits>

#include "Game/Effects/VignetteAberrationEffect.h"
#include "Tests/Game/Effects/EffectTestSupport.h"

namespace
{
using namespace EffectTestSupport;
using Brelloq::AberrationStyle;
using Brelloq::VignetteAberrationEffect;

// 1 / (1 - 0.036) - 1 in float arithmetic.
const std::string kDefaultIntensity = Record::Number(1.0f / (1.0f - 0.036f) - 1.0f);

// The aberration material's writes (material3 is the aberration material) at the defaults.
const Names kAberration = {
    "material3._ChromaticAberration = 0.2",
    "material3._AxialAberration = 0.5",
    "material3._BlurDistance = (-2.5,2.5,0,0)",
    "material3._Luminance = 4",
};

// Replays the vignette effect's rendering against recorded graphics calls and compares the
// complete list, in order. Effect builds a component, gives it its three shaders, runs one step
// and uses up the material entries, so a test's next Take holds just its own frames. Temporaries
// appear as t1, t2 and so on, materials as material1 to material3, and both numberings come from
// counters in Record. Those counters must be reset at the right moment for the expected names to
// match.
class VignetteTest : public EffectTest
{
public:
    mr::Ref<VignetteAberrationEffect> Effect(const char* name)
    {
        // The names restart at material1 for each component. kAberration has material3 written
        // into it, so without this reset a test that builds a second effect would see material6
        // there.
        Record::materials = 0;
        GameObject& holder = harness.NewGameObject(name);
        StandInOn<OE::Camera>(holder);
        mr::Ref<VignetteAberrationEffect> effect = Add<VignetteAberrationEffect>(holder);
        // The shaders have to be set before the step below, because that step makes the materials
        // from them.
        effect->vignetteShader = Shader("vignetteShader");
        effect->cornerBlurShader = Shader("cornerBlurShader");
        effect->aberrationShader = Shader("aberrationShader");
        Record::labels[effect.ObjectStart()] = "effect";
        Steps(1);
        // Take empties the record as well as checking it. Left out, these three entries would head
        // the first frame's list in each test.
        EXPECT_EQ(Take(), (Names{"new material1 of vignetteShader", "new material2 of cornerBlurShader", "new material3 of aberrationShader"}));
        return effect;
    }
    static Names Joined(Names first, const Names& second)
    {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
};

TEST_F(VignetteTest, TheDefaultsDarkenTheCornersWithoutBlurringThem)
{
    mr::Ref<VignetteAberrationEffect> effect = Effect("defaults");
    for (int frame = 0; frame < 2; ++frame)
    {
        // Only the temporaries restart; the material counter does not. The second frame can then
        // match the same list, and a material made again would show as an extra entry.
        Record::temporaries = 0;
        effect->OnRenderImage(Texture("src", 640, 480), Texture("dst", 640, 480));
        // The vignette is drawn into a full-size temporary, which the aberration pass then reads.
        // No corner blur texture was taken, so _VignetteTex is null and the second release is
        // given null.
        EXPECT_EQ(Take(), Joined(Joined({"take t1 640x480", "material1._Intensity = " + kDefaultIntensity, "material1._Blur = 0", "material1._VignetteTex = null",
                                            "blit src > t1 with material1 pass 0"},
                                           kAberration),
                              {"t1 wrap 1", "blit t1 > dst with material3 pass 1", "release t1", "release null"}))
            << "frame " << frame << ": the same materials";
        EXPECT_EQ(Record::held, 0);
    }
    // Checks the formula by value, where the recorded text above checks it as printed: 1 / 0.964 -
    // 1 is about 0.0373.
    EXPECT_NEAR(effect->StrengthProperty(0.036f), 1.0 / (1.0 - 0.036) - 1.0, 1e-6);
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error), 0);
}

TEST_F(VignetteTest, CornerBlurRunsAtHalfSizeAndTheFullAberrationReadsTheColourBuffer)
{
    mr::Ref<VignetteAberrationEffect> effect = Effect("cornerBlur");
    effect->cornerBlur = 0.5f;
    effect->aberrationStyle = AberrationStyle::Full;
    effect->OnRenderImage(Texture("src", 640, 480), Texture("dst", 640, 480));
    // spread 0.75 / 512 = 0.00146484 up; across, over the aspect 4 / 3: 0.00109863.
    auto Round = [](const std::string& h, const std::string& t, const std::string& next) {
        // One round blurs up and then across, with a fresh temporary for each direction. h comes
        // in, t holds the half-done result and next goes out; h and t are released as soon as they
        // have been read, so the caller is left owning just next.
        return Names{
            "material2._Offsets = (0,0.00146484,0,0)",
            "take " + t + " 320x240",
            "blit " + h + " > " + t + " with material2 pass -1",
            "release " + h,
            "material2._Offsets = (0.00109863,0,0,0)",
            "take " + next + " 320x240",
            "blit " + t + " > " + next + " with material2 pass -1",
            "release " + t,
        };
    };
    // t1 is the full-size target for the vignette. t2 is the half-size copy that the blur works
    // on: 640 x 480 gives 320 x 240.
    Names expected = {"take t1 640x480", "take t2 320x240", "blit src > t2 with material3 pass 0"};
    // The second round takes up t4, the result of the first, and ends in t6, which the vignette
    // pass then reads as _VignetteTex.
    expected = Joined(expected, Round("t2", "t3", "t4"));
    expected = Joined(expected, Round("t4", "t5", "t6"));
    // _Blur is 1 for a corner blur of 0.5, which is what 1 / (1 - 0.5) - 1 gives.
    expected = Joined(expected, {"material1._Intensity = " + kDefaultIntensity, "material1._Blur = 1", "material1._VignetteTex = t6", "blit src > t1 with material1 pass 0"});
    expected = Joined(expected, kAberration);
    // The full style ends with pass 2 where the default style uses pass 1. The last release now
    // has a real texture to give back, t6.
    expected = Joined(expected, {"t1 wrap 1", "blit t1 > dst with material3 pass 2", "release t1", "release t6"});
    EXPECT_EQ(Take(), expected);
    // At most t1 plus the source and target of one blur blit are held together. Releasing later
    // than in Round would raise this number.
    EXPECT_EQ(Record::mostHeld, 3);
    EXPECT_EQ(Record::held, 0);
}

TEST_F(VignetteTest, BothStrengthsOffBlitTheSourceWithNoTemporaries)
{
    const struct Row
    {
        const char* what;
        float vignette, blur;
    } rows[] = {{"both zero", 0.0f, 0.0f}, {"a NaN vignette counts as zero", std::nanf(""), 0.0f}, {"both NaN", std::nanf(""), std::nanf("")}};
    for (const Row& row : rows)
    {
        // A new component for each row; Effect restarts the material names, so kAberration fits
        // all three.
        mr::Ref<VignetteAberrationEffect> effect = Effect(row.what);
        effect->vignetteStrength = row.vignette;
        effect->cornerBlur = row.blur;
        Record::temporaries = 0;
        effect->OnRenderImage(Texture("src", 640, 480), Texture("dst", 640, 480));
        // With nothing to darken or blur, the vignette material is left alone and the source goes
        // straight into the aberration pass. The wrap mode is therefore set on src itself, not on
        // a temporary, and both releases get null.
        EXPECT_EQ(Take(), Joined(kAberration, {"src wrap 1", "blit src > dst with material3 pass 1", "release null", "release null"})) << row.what;
        EXPECT_EQ(Record::temporaries, 0) << row.what;
    }
}

TEST_F(VignetteTest, PropertyValuesStayFiniteAtTheirEdges)
{
    mr::Ref<VignetteAberrationEffect> effect = Effect("edges");
    // About 999, the largest value the property can reach: 1 / 0.001 - 1. At a strength of 1 the
    // formula would divide by zero.
    const float clamped = 1.0f / (1.0f - 0.999f) - 1.0f;
    const struct Row
    {
        const char* what;
        float strength;
        float property;
    } rows[] = {
        {"0", 0.0f, 0.0f},
        {"0.5", 0.5f, 1.0f},
        {"1 is drawn as 0.999", 1.0f, clamped},
        {"above 1", 3.0f, clamped},
        {"huge", 1e30f, clamped},
        {"NaN as 0", std::nanf(""), 0.0f},
        {"negative keeps the formula", -1.0f, -0.5f},
    };
    // Three rows reach the limit (1, 3 and 1e30), yet the message is expected once. At -1 the
    // formula runs unclamped: 1 / 2 - 1 = -0.5.
    for (const Row& row : rows)
    {
        const float value = effect->StrengthProperty(row.strength);
        EXPECT_TRUE(std::isfinite(value)) << row.what;
        EXPECT_FLOAT_EQ(value, row.property) << row.what;
    }
    EXPECT_EQ(CountLog("VignetteAberrationEffect: a strength of 1 or more darkens without limit; 0.999 is drawn (the setting stays)"), 1)
        << "once per component";

    effect->vignetteStrength = 1.0f;
    effect->OnRenderImage(Texture("src", 640, 480), Texture("dst", 640, 480));
    EXPECT_EQ(effect->vignetteStrength, 1.0f) << "the setting stays";
    const Names calls = Take();
    // Entry 0 is the taking of t1, so entry 1 is the first material write. The limit applies to
    // what is drawn and not to the field, which still reads 1.
    EXPECT_EQ(calls[1], "material1._Intensity = " + Record::Number(clamped));

    for (float luma : {0.0f, -1.0f, std::nanf("")})
    {
        effect->lumaDependency = luma;
        // The reciprocal of the smallest denormal float, about 1.4e-45, is beyond the float range
        // and would be infinity; the largest float is expected in its place.
        EXPECT_EQ(effect->LuminanceProperty(), std::numeric_limits<float>::max()) << luma << ": 1 over the smallest float, kept finite";
    }
    effect->lumaDependency = 0.5f;
    EXPECT_EQ(effect->LuminanceProperty(), 2.0f);
}

TEST_F(VignetteTest, AOnePixelSourceGetsOnePixelHalves)
{
    mr::Ref<VignetteAberrationEffect> effect = Effect("tiny");
    effect->cornerBlur = 0.25f;
    effect->OnRenderImage(Texture("src", 1, 1), Texture("dst", 1, 1));
    const Names calls = Take();
    // An assertion, because the lines below index into the list and must not run on a shorter one.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "take t1 1x1");
    // Half of 1 in whole numbers is 0, which is no valid texture size, so the half size has to
    // stop at 1.
    EXPECT_EQ(calls[1], "take t2 1x1");
    EXPECT_EQ(Record::held, 0);
}

TEST_F(VignetteTest, AnUnsupportedDeviceCopiesTheFrameThrough)
{
    mr::Ref<VignetteAberrationEffect> effect = Effect("unsupported");
    // Changed only after Effect has made the materials, so the loss of support is found inside
    // OnRenderImage and not during the first step.
    Record::device.renderTextures = false;
    effect->OnRenderImage(Texture("src", 640, 480), Texture("dst", 640, 480));
    // A bare copy with no material, property write or wrap change: the picture must still reach
    // dst in the frame in which the effect switches itself off.
    EXPECT_EQ(Take(), (Names{"blit src > dst"}));
    EXPECT_FALSE(effect->get_enabled());
    EXPECT_FALSE(effect->effectSupported);
    EXPECT_EQ(CountLog("ImageEffectBase: the image effect effect is off: this device cannot run it"), 1);
    EXPECT_EQ(Record::temporaries, 0);
}
} // namespace
