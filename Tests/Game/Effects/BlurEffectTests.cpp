// The blur effect's recorded frames: the quarter-size temporaries and their taps pass by pass, the
// pass counts at the edges (none, negative, above the limit), tiny sources, the shared material
// across two cameras, the start checks, and a shader gone after start.
#include "Game/Effects/BlurEffect.h"
#include "Tests/Game/Effects/EffectTestSupport.h"

namespace
{
using namespace EffectTestSupport;
using Brelloq::BlurEffect;

// The shared material is a static of BlurEffect and would outlive a test, so the fixture clears it
// on both sides of each one. Blur() adds the component without stepping the game; a test that
// wants the start checks to run calls Steps(1) itself.
class BlurEffectTest : public EffectTest
{
public:
    void SetUp() override
    {
        EffectTest::SetUp();
        BlurEffect::GetStatics().sharedMaterial = nullptr;
    }
    void TearDown() override
    {
        // Cleared before the base tears down, so the next test cannot begin with a material whose
        // entries in the record are gone.
        BlurEffect::GetStatics().sharedMaterial = nullptr;
        EffectTest::TearDown();
    }
    mr::Ref<BlurEffect> Blur(const char* name, ShaderRef shader)
    {
        GameObject& holder = harness.NewGameObject(name);
        mr::Ref<BlurEffect> blur = Add<BlurEffect>(holder);
        blur->blurShader = shader;
        // Labelled by object like the textures and materials, so the record can name the component
        // too.
        Record::labels[blur.ObjectStart()] = name;
        return blur;
    }
};

// Sizes divide by 4 and round down: 1023x767 gives 255x191. The first blit spreads its taps by 1;
// the three passes after it use 0.5, 1.1 and 1.7, a growth of 0.6 a pass.
TEST_F(BlurEffectTest, AFrameBlursAtAQuarterSizeWithGrowingTaps)
{
    mr::Ref<BlurEffect> blur = Blur("blur", Shader("blurShader"));
    Steps(1);
    EXPECT_TRUE(blur->get_enabled());
    // Taking the start's calls here also empties the record, so the next Take() holds the frame
    // alone.
    EXPECT_EQ(Take(), (Names{"new material1 of blurShader"}));
    blur->OnRenderImage(Texture("src", 1023, 767), Texture("dst", 1023, 767));
    EXPECT_EQ(Take(), (Names{
                          "take t1 255x191",
                          "taps src > t1 with material1 (-1,-1)(-1,1)(1,1)(1,-1)",
                          "take t2 255x191",
                          "taps t1 > t2 with material1 (-0.5,-0.5)(-0.5,0.5)(0.5,0.5)(0.5,-0.5)",
                          "release t1",
                          "take t3 255x191",
                          "taps t2 > t3 with material1 (-1.1,-1.1)(-1.1,1.1)(1.1,1.1)(1.1,-1.1)",
                          "release t2",
                          "take t4 255x191",
                          "taps t3 > t4 with material1 (-1.7,-1.7)(-1.7,1.7)(1.7,1.7)(1.7,-1.7)",
                          "release t3",
                          "blit t4 > dst",
                          "release t4",
                      }));
    // Each pass takes its target before it releases its source, so two buffers overlap but never
    // three, and none is left once the frame ends.
    EXPECT_EQ(Record::mostHeld, 2);
    EXPECT_EQ(Record::held, 0);
    EXPECT_EQ(Record::hideFlags[BlurEffect::GetStatics().sharedMaterial.ObjectStart()], 52);
}

TEST_F(BlurEffectTest, PassCountsAndSourceSizesAtTheirEdges)
{
    // takes is one buffer for the downsample plus one for each pass made: 0 passes take 1, 64 take
    // 65, and 1000 is cut to 64 and takes 65 as well. A 3x2 source would divide down to 0x0, so
    // each side is held at 1 at least.
    const struct Row
    {
        const char* what;
        int32_t passes;
        int32_t width, height;
        int takes;
        const char* size;
        int warnings;
    } rows[] = {
        {"no passes: the downsample and the final copy", 0, 64, 48, 1, "16x12", 0},
        {"negative passes count as none", -3, 64, 48, 1, "16x12", 0},
        {"64 passes are allowed", 64, 64, 48, 65, "16x12", 0},
        {"above 64 passes: clamped, with one warning", 1000, 64, 48, 65, "16x12", 1},
        {"a source below 4 pixels still gets 1-pixel buffers", 1, 3, 2, 2, "1x1", 0},
    };
    for (const Row& row : rows)
    {
        mr::Ref<BlurEffect> blur = Blur(row.what, Shader("blurShader"));
        blur->blurPasses = row.passes;
        // The log runs on through all rows, so each row compares against the count at its own
        // beginning.
        const int warnings = CountLogOfType(LogType_Warning);
        for (int frame = 0; frame < 2; ++frame)
        {
            // Temporaries are named from this counter; back at 0, the first buffer of each frame
            // is t1 again, as the check on the first call expects.
            Record::temporaries = 0;
            Take();
            blur->OnRenderImage(Texture("src", row.width, row.height), Texture("dst", row.width, row.height));
            const Names calls = Take();
            EXPECT_EQ(Record::temporaries, row.takes) << row.what;
            EXPECT_EQ(Record::held, 0) << row.what;
            EXPECT_LE(Record::mostHeld, 2) << row.what;
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.front(), "take t1 " + std::string(row.size)) << row.what;
            // The last call is the release of the final buffer, so the copy to the destination is
            // the one before it.
            EXPECT_EQ(calls[calls.size() - 2].substr(0, 6), "blit t") << row.what << ": the last buffer is copied out";
        }
        EXPECT_EQ(CountLogOfType(LogType_Warning) - warnings, row.warnings) << row.what << ": once over two frames";
        // The clamp applies to the passes made and is not written back to the field.
        EXPECT_EQ(blur->blurPasses, row.passes) << "the setting stays";
    }
    EXPECT_EQ(CountLog("BlurEffect: 1000 blur passes are too many; 64 are made, each one a full blit"), 1);
}

TEST_F(BlurEffectTest, DisablingOneBlurDestroysTheSharedMaterialAndTheOtherRemakesIt)
{
    mr::Ref<BlurEffect> first = Blur("first", Shader("shaderA"));
    mr::Ref<BlurEffect> second = Blur("second", Shader("shaderB"));
    Steps(1);
    // The first blur to start makes the material from its own shader; the second finds it there
    // and makes none, though its shader differs.
    EXPECT_EQ(Take(), (Names{"new material1 of shaderA"})) << "one material for both";
    first->set_enabled(false);
    EXPECT_EQ(Take(), (Names{"destroy material1"}));
    second->OnRenderImage(Texture("src", 64, 48), Texture("dst", 64, 48));
    const Names calls = Take();
    ASSERT_GE(calls.size(), 3u);
    // Without a step in between, the material is made again inside the frame, after the first
    // buffer is taken (calls[0]) and before the first taps, this time from the second blur's
    // shader.
    EXPECT_EQ(calls[1], "new material2 of shaderB");
    EXPECT_EQ(calls[2], "taps src > t1 with material2 (-1,-1)(-1,1)(1,1)(1,-1)");
}

TEST_F(BlurEffectTest, StartSwitchesTheBlurOffQuietlyWhereItCannotRun)
{
    const struct Row
    {
        const char* what;
        bool imageEffects;
        bool hasShader;
        bool shaderSupported;
        bool enabled;
    } rows[] = {
        {"all there", true, true, true, true},
        {"no image effects", false, true, true, false},
        {"no shader", true, false, true, false},
        {"an unsupported shader", true, true, false, false},
    };
    for (const Row& row : rows)
    {
        // Cleared for each row, so a material left by an earlier row cannot stand in for the
        // checks of this one.
        BlurEffect::GetStatics().sharedMaterial = nullptr;
        Record::device.imageEffects = row.imageEffects;
        mr::Ref<BlurEffect> blur = Blur(row.what, row.hasShader ? Shader("blurShader", row.shaderSupported) : nullptr);
        Steps(1);
        EXPECT_EQ(blur->get_enabled(), row.enabled) << row.what;
        // The step after Destroy lets the removal happen before the next row changes the device
        // answers.
        OE::Object::Destroy(blur);
        Steps(1);
    }
    EXPECT_EQ(harness.Log().Entries().size(), 0u) << "no log entries";
}

// With neither a material nor a shader to make one from, the frame must still reach the
// destination, so a plain copy replaces the blur.
TEST_F(BlurEffectTest, AShaderGoneAfterStartCopiesTheFrameAndSwitchesOff)
{
    mr::Ref<BlurEffect> blur = Blur("blur", Shader("blurShader"));
    Steps(1);
    blur->set_enabled(false); // the shared material goes
    blur->set_enabled(true);
    blur->blurShader = nullptr;
    Take();
    blur->OnRenderImage(Texture("src", 64, 48), Texture("dst", 64, 48));
    EXPECT_EQ(Take(), (Names{"blit src > dst"}));
    EXPECT_FALSE(blur->get_enabled());
    EXPECT_EQ(CountLog("BlurEffect: the blur shader is gone; the effect is off and the picture is copied unblurred"), 1);
    // The missing shader is noticed before any buffer is taken, so there is nothing to release on
    // this path.
    EXPECT_EQ(Record::temporaries, 0);
}
} // namespace
