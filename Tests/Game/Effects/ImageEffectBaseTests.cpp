// The image-effect base: its device checks as a table of capability answers (the flags it keeps,
// the compute question asked only at level 50, the depth flag added to the camera's mode, half-
// float targets for HDR), the material it keeps or makes (the same one frame after frame, hide
// flags 52) and how a missing or unsupported shader switches the effect off.
#include "Game/Effects/ImageEffectBase.h"
#include "Tests/Game/Effects/EffectTestSupport.h"

namespace
{
using namespace EffectTestSupport;
using Brelloq::ImageEffectBase;

class ImageEffectBaseTest : public EffectTest
{
public:
    mr::Ref<ImageEffectBase> Effect(const char* name)
    {
        GameObject& holder = harness.NewGameObject(name);
        StandInOn<OE::Camera>(holder);
        mr::Ref<ImageEffectBase> effect = Add<ImageEffectBase>(holder);
        Record::labels[effect.ObjectStart()] = "effect";
        return effect;
    }
};

// Each row sets the whole Record state before its component exists, so a row does not depend on
// the ones before it. The flags are compared separately because a failed check still leaves some
// of them true: without render textures the result is false, yet half and compute stay true.
TEST_F(ImageEffectBaseTest, DeviceChecksFollowTheCapabilityAnswers)
{
    const struct Row
    {
        const char* what;
        // Going by the rows, the values are image effects, render textures, depth format,
        // half-float targets, shader level and compute. Empty braces take the defaults, which the
        // first row describes as everything there at level 45.
        Device device;
        bool needDepth, needHdr;
        bool result, supported, half, compute;
        int computeQueries;
        // The mode starts at 4, so a granted depth request must give 4 + 1 = 5. An effect that
        // assigned the mode instead of adding to it would give 1 and wipe out what another effect
        // had asked for.
        int32_t depthMode; // from 4 (motion vectors)
    } rows[] = {
        {"all there at level 45: compute is not asked", {}, false, false, true, true, true, false, 0, 4},
        {"level 50 with compute", {true, true, true, true, 50, true}, false, false, true, true, true, true, 1, 4},
        {"level 50 without compute", {true, true, true, true, 50, false}, false, false, true, true, true, false, 1, 4},
        {"no render textures: off, the queried flags kept", {true, false, true, true, 50, true}, false, false, false, false, true, true, 1, 4},
        {"no image effects", {false, true, true, false, 45, true}, false, false, false, false, false, false, 0, 4},
        {"depth wanted and there: its flag joins the others", {}, true, false, true, true, true, false, 0, 5},
        {"depth wanted, no depth format", {true, true, false, true, 45, true}, true, false, false, false, true, false, 0, 4},
        {"HDR wanted without half-float targets", {true, true, true, false, 45, true}, false, true, false, false, false, false, 0, 4},
        {"HDR wanted with half-float targets", {}, false, true, true, true, true, false, 0, 4},
    };
    for (const Row& row : rows)
    {
        Record::device = row.device;
        Record::computeQueries = 0;
        Record::depthTextureMode = 4;
        mr::Ref<ImageEffectBase> effect = Effect(row.what);
        // Rows that want HDR go through the call with two arguments, the others through the call
        // with one, so both ways in are covered.
        const bool result = row.needHdr ? effect->CheckDeviceSupport(row.needDepth, true) : effect->CheckDeviceSupport(row.needDepth);
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(effect->effectSupported, row.supported) << row.what;
        EXPECT_EQ(effect->get_enabled(), row.result) << row.what;
        EXPECT_EQ(effect->halfFloatTargetsSupported, row.half) << row.what;
        EXPECT_EQ(effect->computeSupported, row.compute) << row.what;
        EXPECT_EQ(effect->HasComputeSupport(), row.compute) << row.what;
        EXPECT_EQ(Record::computeQueries, row.computeQueries) << row.what;
        EXPECT_EQ(Record::depthTextureMode, row.depthMode) << row.what;
        if (!row.result)
        {
            // Record::device is still the failing one here. Enabling puts effectSupported back to
            // true by itself, so the flag means "not yet found unsupported" until the next check
            // runs.
            effect->set_enabled(true);
            EXPECT_TRUE(effect->effectSupported) << row.what << ": enabling again tests it again";
        }
    }
    // One count for all the rows: switching off on a weak device is expected behaviour and must
    // not show up as a warning or an error.
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error), 0);
}

TEST_F(ImageEffectBaseTest, MaterialsAreKeptWhileTheirShaderIsUnchanged)
{
    mr::Ref<ImageEffectBase> effect = Effect("kept");
    ShaderRef shader = Shader("shaderA");
    MaterialRef first = effect->EnsureMaterial(shader, nullptr);
    ASSERT_NE(first.ObjectStart(), nullptr);
    EXPECT_EQ(Record::hideFlags[first.ObjectStart()], 52);
    // The caller hands back the material it got last time, as an effect does each frame. Making a
    // new one here would pile up a material per frame.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(effect->EnsureMaterial(shader, first).ObjectStart(), first.ObjectStart()) << frame;
    ShaderRef other = Shader("shaderB");
    MaterialRef second = effect->EnsureMaterial(other, first);
    EXPECT_NE(second.ObjectStart(), first.ObjectStart()) << "a material of another shader is made anew";
    EXPECT_EQ(Record::hideFlags[second.ObjectStart()], 52);
    EXPECT_EQ(effect->MakeMaterial(other, second).ObjectStart(), second.ObjectStart());
    // Six calls, two materials: the first call and the change of shader. The three frames and the
    // MakeMaterial call add no entry, which proves reuse more strongly than comparing the returned
    // references.
    EXPECT_EQ(Take(), (Names{"new material1 of shaderA", "new material2 of shaderB"}));
    EXPECT_TRUE(effect->get_enabled());
}

TEST_F(ImageEffectBaseTest, MissingAndUnsupportedShadersSwitchTheEffectOff)
{
    // Both messages end in the label that Effect registers, not in the object's name. All four
    // components below therefore log the same text, and the expected counts run on from one to the
    // next.
    const std::string missing = "ImageEffectBase: a shader is missing on effect";
    const std::string unsupported = "ImageEffectBase: the shader shaderX of effect is not supported on this device; the effect is off";

    mr::Ref<ImageEffectBase> noShader = Effect("noShader");
    EXPECT_EQ(noShader->EnsureMaterial(nullptr, nullptr).ObjectStart(), nullptr);
    EXPECT_FALSE(noShader->get_enabled());
    EXPECT_TRUE(noShader->effectSupported) << "a missing shader says nothing of the device";
    EXPECT_EQ(CountLog(missing), 1);

    mr::Ref<ImageEffectBase> gone = Effect("goneShader");
    ShaderRef destroyed = Shader("destroyed");
    // Clearing the native pointer leaves a managed reference that is not null but whose engine
    // object is gone. It must count as missing, like a plain null, and not as unsupported.
    destroyed->cachedPtr.m_Value = 0;
    EXPECT_EQ(gone->EnsureMaterial(destroyed, nullptr).ObjectStart(), nullptr);
    EXPECT_FALSE(gone->get_enabled());
    EXPECT_EQ(CountLog(missing), 2);

    mr::Ref<ImageEffectBase> notHere = Effect("unsupported");
    EXPECT_EQ(notHere->EnsureMaterial(Shader("shaderX", false), nullptr).ObjectStart(), nullptr);
    EXPECT_FALSE(notHere->get_enabled());
    EXPECT_FALSE(notHere->effectSupported);
    EXPECT_EQ(CountLog(unsupported), 1);
    // The shader is as unsupported as before; enabling alone restores the flag, so the effect gets
    // another try.
    notHere->set_enabled(true);
    EXPECT_TRUE(notHere->effectSupported);

    // The quiet form: never switches the effect off, and says nothing of an unsupported shader.
    mr::Ref<ImageEffectBase> quiet = Effect("quiet");
    EXPECT_EQ(quiet->MakeMaterial(Shader("shaderX", false), nullptr).ObjectStart(), nullptr);
    EXPECT_EQ(quiet->MakeMaterial(nullptr, nullptr).ObjectStart(), nullptr);
    EXPECT_TRUE(quiet->get_enabled());
    EXPECT_TRUE(quiet->effectSupported);
    EXPECT_EQ(CountLog(unsupported), 1);
    // Up from 2: MakeMaterial does report the null shader, although it leaves the effect enabled.
    // The unsupported count above stays at 1.
    EXPECT_EQ(CountLog(missing), 3);
    // Take has not been called before in this test, so this covers all four components at once.
    EXPECT_TRUE(Take().empty()) << "no material was made";
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error), 0) << "information lines only";
}
} // namespace
