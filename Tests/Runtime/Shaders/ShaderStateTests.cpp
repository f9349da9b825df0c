// Render state: resolving values into the device descriptions (truncation, clamps, targets,
// stencil faces), the cache of device objects per state key, per-draw states, and whether the
// device can blend as a state asks.
#include <gtest/gtest.h>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"

namespace
{
using namespace ShaderPassTesting;

// Adds two helpers to the device fixture: one makes values bound to a property, the other filters
// the recorded device calls down to state object creations.
class ShaderStateTest : public ShaderDeviceFixture
{
protected:
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
    // Leaves the value's constant at its default and sets just the name, so a build has to look
    // the number up in a property sheet.
    static ShaderStateValue Property(const char* text)
    {
        ShaderStateValue value;
        value.name = Name(text);
        return value;
    }
    // Keeps the order in which the device was called. The range test needs the create slots to be
    // numbered without gaps between blend and raster, with the stencil slot inside that range; a
    // create slot numbered outside it would drop out of the list unnoticed.
    std::vector<int> CreationOrder() const
    {
        std::vector<int> slots;
        for (const RecordedGfxCall& call : device.GetCalls())
            if (call.slot >= kGfxSlotCreateBlendState && call.slot <= kGfxSlotCreateRasterState)
                slots.push_back(call.slot);
        return slots;
    }
};

// The cast is unchecked: it works because the test device's state objects start with the
// description they were made from, and Desc has to match the kind of object passed in.
template<class Desc, class Object>
const Desc& DescriptionOf(const Object* object)
{
    return *reinterpret_cast<const Desc*>(object);
}
} // namespace

TEST_F(ShaderStateTest, ValuesAreTruncatedAndClampedIntoTheDescriptions)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    struct Case
    {
        float value;
        int sourceBlend, cull, depthBias, blendOp, mask, compare;
    };
    // One input goes through a different rule per column. 12.7 truncates to 12, then the blend
    // factor stops at 10, the cull mode at 2 and the compare function at 8, while the blend op
    // (limit 35) and the colour mask (limit 15) keep 12. Truncation is toward zero, as -250000.5
    // becoming -250000 shows, and the depth bias has no clamp, so it also keeps negative numbers.
    const Case cases[] = {
        {12.7f, 10, 2, 12, 12, 12, 8},
        {-3.0f, 0, 0, -3, 0, 0, 0},
        {1.9f, 1, 1, 1, 1, 1, 1},
        {40.0f, 10, 2, 40, 35, 15, 8},
        {-250000.5f, 0, 0, -250000, 0, 0, 0},
    };
    ShaderState state;
    // All seven fields read the same property, so each case needs just one new float in the sheet
    // and a rebuild; the state itself never changes.
    state.m_Blend[0].srcBlend = Property("_StateValue");
    state.m_Blend[0].blendOp = Property("_StateValue");
    state.m_Blend[0].colMask = Property("_StateValue");
    state.m_Culling = Property("_StateValue");
    state.m_OffsetUnits = Property("_StateValue");
    state.m_OffsetFactor = Property("_StateValue");
    state.m_ZTest = Property("_StateValue");
    for (const Case& c : cases)
    {
        sheet.SetFloat(Name("_StateValue"), c.value, 0);
        ShaderStateDescriptions d;
        state.BuildDescriptions(&sheet, nullptr, d);
        EXPECT_EQ(d.targets[0].sourceBlend, c.sourceBlend) << c.value;
        // The blend description carries its own copy of target 0's factor, and the two have to
        // agree.
        EXPECT_EQ(d.blend.sourceBlend, c.sourceBlend) << c.value;
        EXPECT_EQ(d.targets[0].blendOp, c.blendOp) << c.value;
        EXPECT_EQ(d.targets[0].writeMask, c.mask) << c.value;
        EXPECT_EQ(d.raster.cullMode, c.cull) << c.value;
        EXPECT_EQ(d.raster.depthBias, c.depthBias) << c.value;
        // The slope factor stays a float: 12.7 arrives as 12.7, neither truncated nor clamped.
        EXPECT_EQ(d.raster.slopeScaledDepthBias, c.value);
        EXPECT_EQ(d.depth.depthFunction, c.compare) << c.value;
    }
    // An absent property reads 0; masks keep their low 8 bits.
    ShaderState masks;
    masks.m_Blend[0].destBlend = Property("_StateAbsent");
    // The ninth bit is cut off rather than the value clamped: 0x1F3 gives 0xF3, where a clamp
    // would give 0xFF.
    masks.m_StencilReadMask = ShaderStateValue(499.0f) /* 0x1F3 */;
    ShaderStateDescriptions d;
    masks.BuildDescriptions(&sheet, nullptr, d);
    EXPECT_EQ(d.targets[0].destinationBlend, 0);
    EXPECT_EQ(d.stencil.readMask, 0xF3);
    // Nothing above sets the write mask or the depth clip, so these two lines pin the defaults of
    // a fresh state.
    EXPECT_EQ(d.stencil.writeMask, 0xFF);
    EXPECT_EQ(d.raster.depthClip, 1);
}

TEST_F(ShaderStateTest, OnlyTargetZeroBlendsUnlessTargetsBlendSeparately)
{
    ShaderState state;
    // Each target gets a different factor, so a target filled from its neighbour's values would
    // show. The numbers have to stay within the factor limit of 10, or the clamp would make them
    // equal.
    for (int t = 0; t < kShaderRenderTargetCount; ++t)
        state.m_Blend[t].destBlend = ShaderStateValue(static_cast<float>(t + 1));
    ShaderStateDescriptions d;
    state.BuildDescriptions(nullptr, nullptr, d);
    EXPECT_EQ(d.targets[0].destinationBlend, 1);
    // Target 3 was given factor 4, but without separate blending that value is ignored, not copied
    // from target 0 either, which would give 1.
    EXPECT_EQ(d.targets[3].destinationBlend, 0) << "the default";
    state.m_SeparateBlend = true;
    state.BuildDescriptions(nullptr, nullptr, d);
    EXPECT_EQ(d.separateBlend, 1);
    for (int t = 0; t < kShaderRenderTargetCount; ++t)
        EXPECT_EQ(d.targets[t].destinationBlend, t + 1);
}

TEST_F(ShaderStateTest, StencilFacesFollowTheRecordsAndTheCulling)
{
    // Each record changes just some of its fields; the others keep their defaults, comparison 8
    // and operations 0, which the table below expects wherever a field was not set.
    ShaderStencilOpValues front;
    front.pass = ShaderStateValue(2.0f);
    ShaderStencilOpValues both;
    both.comparison = ShaderStateValue(3.0f);
    both.fail = ShaderStateValue(9.0f); // clamps to 7
    struct Case
    {
        const char* name;
        bool setBoth, setFront;
        float cull;
        uint8_t enable, frontFunction, frontPass, backFunction, backFail;
    };
    // The shared record goes to the faces that culling leaves visible: both with cull 0, the back
    // with cull 1, the front with cull 2. In the cull front row the front face therefore keeps its
    // own record (8, 2) while the back takes the shared one (3, 7). In the cull back row the
    // shared record replaces the front one, so the front pass operation is 0, not 2. No row sets
    // the enable flag itself; it follows from a record having been changed.
    const Case cases[] = {
        {"none", false, false, 2, 0, 8, 0, 8, 0},
        {"front only", false, true, 2, 1, 8, 2, 8, 0},
        {"both, cull off", true, false, 0, 1, 3, 0, 3, 7},
        {"both, cull front", true, true, 1, 1, 8, 2, 3, 7},
        {"both, cull back", true, true, 2, 1, 3, 0, 8, 0},
    };
    for (const Case& c : cases)
    {
        ShaderState state;
        if (c.setBoth)
            state.m_StencilOp = both;
        if (c.setFront)
            state.m_StencilOpFront = front;
        state.m_Culling = ShaderStateValue(c.cull);
        ShaderStateDescriptions d;
        state.BuildDescriptions(nullptr, nullptr, d);
        EXPECT_EQ(d.stencil.stencilEnable, c.enable) << c.name;
        EXPECT_EQ(d.stencil.functionFront, c.frontFunction) << c.name;
        EXPECT_EQ(d.stencil.passFront, c.frontPass) << c.name;
        EXPECT_EQ(d.stencil.functionBack, c.backFunction) << c.name;
        EXPECT_EQ(d.stencil.failBack, c.backFail) << c.name;
    }
}

TEST_F(ShaderStateTest, KeysAreCachedOnceAndUndeclaredPropertiesMakeStatesPerDraw)
{
    ShaderState state;
    state.m_Blend[0].srcBlend = ShaderStateValue(5.0f);
    // The result tells whether a new entry was made: true for a key seen for the first time, false
    // when it is already cached.
    EXPECT_TRUE(state.PrepareForKey(7, nullptr, nullptr));
    EXPECT_FALSE(state.PrepareForKey(7, nullptr, nullptr));
    EXPECT_TRUE(state.PrepareForKey(9, nullptr, nullptr));
    EXPECT_EQ(state.GetCachedStates().size(), 2u);
    const std::vector<int> order = CreationOrder();
    // Each new key makes four objects in the order blend, depth, raster, stencil. Two distinct
    // keys give eight calls although their values are equal, and the repeated key 7 adds none.
    const std::vector<int> expected = {kGfxSlotCreateBlendState, kGfxSlotCreateDepthState, kGfxSlotCreateRasterState,
        kGfxSlotCreateStencilState, kGfxSlotCreateBlendState, kGfxSlotCreateDepthState, kGfxSlotCreateRasterState,
        kGfxSlotCreateStencilState};
    EXPECT_EQ(order, expected);
    // A known key finds its entry, an unknown one the first.
    const size_t calls = device.GetCalls().size();
    // Entries lie in the order of preparation, so key 7 is at index 0 and key 9 at index 1. Key 3
    // was never prepared and gets key 7's objects.
    EXPECT_EQ(state.GetStateObjectsForDraw(9, nullptr, nullptr).blend, state.GetCachedStates()[1].blend);
    EXPECT_EQ(state.GetStateObjectsForDraw(3, nullptr, nullptr).blend, state.GetCachedStates()[0].blend);
    EXPECT_EQ(device.GetCalls().size(), calls) << "found, not made";

    // A state applied before any key was prepared makes its objects on the spot.
    ShaderState unprepared;
    unprepared.m_Culling = ShaderStateValue(1.0f);
    const ShaderStateObjects made = unprepared.GetStateObjectsForDraw(0, nullptr, nullptr);
    ASSERT_NE(made.raster, nullptr);
    EXPECT_EQ((DescriptionOf<GfxRasterState>(made.raster).cullMode), 1);

    // A factor reading a property the shader does not declare follows the global value.
    ShaderPropertySheet defaults(kMemTempAlloc);
    defaults.SetFloat(Name("_Declared"), 1.0f, 0);
    ShaderState perDraw;
    perDraw.m_Blend[0].destBlend = Property("_Undeclared");
    perDraw.m_ZWrite = Property("_Declared");
    dynamic_array<int32_t> shaderWide(kMemTempAlloc);
    shaderWide.push_back(Name("_Declared").index);
    // Both names are collected for the state, but the shader-wide list already holds the declared
    // one and grows from one id to two. The sheet of defaults decides what counts as declared, and
    // one undeclared name is enough to make the whole state per draw.
    perDraw.CollectStateProperties(&defaults, shaderWide);
    EXPECT_TRUE(perDraw.IsPerDraw());
    EXPECT_EQ(perDraw.GetStateProperties().size(), 2u);
    EXPECT_EQ(shaderWide.size(), 2u) << "only the new id joins the shader-wide list";
    ShaderPropertySheet global(kMemTempAlloc);
    ASSERT_TRUE(perDraw.PrepareForKey(0, nullptr, &global));
    // The key stays 0 while the global value changes, so returning the objects cached for that key
    // would fail on the second round. Both values lie below the factor limit of 10 and arrive
    // unclamped.
    for (float value : {3.0f, 7.0f})
    {
        global.SetFloat(Name("_Undeclared"), value, 0);
        const ShaderStateObjects objects = perDraw.GetStateObjectsForDraw(0, nullptr, &global);
        EXPECT_EQ((DescriptionOf<GfxBlendState>(objects.blend).destinationBlend), static_cast<uint8_t>(value));
    }
    // Reading a property does not by itself make a state per draw: this one is declared, so its
    // cached objects can serve.
    ShaderState declaredOnly;
    declaredOnly.m_ZWrite = Property("_Declared");
    declaredOnly.CollectStateProperties(&defaults, shaderWide);
    EXPECT_FALSE(declaredOnly.IsPerDraw());
}

TEST_F(ShaderStateTest, BlendSupportFollowsTheCaps)
{
    struct Case
    {
        const char* name;
        int op, opAlpha;
        bool separate;
        bool minMax, logic, advanced, separateCaps;
        bool supported;
    };
    // Ops 3 and 4 need the min/max capability, 15 the logic one, and 21 and 22 the advanced one.
    // An advanced op must also be the same for colour and alpha: 21 with alpha 0 fails even with
    // every capability on, while 21 with 21 passes. The alpha op is checked as well as the colour
    // op, as the max alpha row shows.
    const Case cases[] = {
        {"add", 0, 0, false, false, false, false, false, true},
        {"multiply with add alpha", 21, 0, false, true, true, true, true, false},
        {"multiply both", 21, 21, false, false, false, true, false, true},
        {"multiply without caps", 21, 21, false, true, true, false, true, false},
        {"add with screen alpha", 0, 22, false, true, true, true, true, false},
        {"max", 4, 0, false, false, false, false, false, false},
        {"max alpha", 0, 3, false, true, false, false, false, true},
        {"xor", 15, 0, false, false, false, false, false, false},
        {"xor with caps", 15, 0, false, false, true, false, false, true},
        {"separate without caps", 0, 0, true, true, true, true, false, false},
        {"separate", 0, 0, true, false, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        // This is a reference to the shared capabilities, so each case writes all four flags to
        // leave nothing over from the case before, and does so before the state is prepared.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendMinMax = c.minMax;
        caps.hasBlendLogicOps = c.logic;
        caps.hasBlendAdvanced = c.advanced;
        caps.hasSeparateMRTBlend = c.separateCaps;
        ShaderState state;
        state.m_SeparateBlend = c.separate;
        state.m_Blend[0].blendOp = ShaderStateValue(static_cast<float>(c.op));
        state.m_Blend[0].blendOpAlpha = ShaderStateValue(static_cast<float>(c.opAlpha));
        // The state is new in each case, so key 0 has to be prepared afresh and no answer can come
        // from an earlier case's entry.
        ASSERT_TRUE(state.PrepareForKey(0, nullptr, nullptr));
        EXPECT_EQ(state.IsBlendSupported(), c.supported) << c.name;
    }
}
