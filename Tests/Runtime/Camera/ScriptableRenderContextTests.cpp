#include <climits>

#include <gtest/gtest.h>

#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
TEST(ScriptableRenderContext, FitRectPreservingAspect)
{
    struct Case
    {
        int a, b, c, d;
        RectInt want;
    };
    const Case cases[] = {
        {200, 100, 100, 100, {0, 25, 100, 50}},
        {100, 200, 100, 100, {25, 0, 50, 100}},
        {100, 100, 100, 100, {0, 0, 100, 100}},
        {16, 9, 101, 101, {0, 22, 101, 56}},
        {0, 100, 640, 480, {0, 0, 640, 480}},
        {100, 0, 640, 480, {0, 0, 640, 480}},
        {100, 100, 0, 480, {0, 0, 0, 480}},
        {-5, 100, 640, 480, {0, 0, 640, 480}},
        // Products beyond 32 bits.
        {INT_MAX, 1, INT_MAX, INT_MAX, {0, INT_MAX / 2, INT_MAX, 1}},
        {1, INT_MAX, 100000, 100000, {50000, 0, 0, 100000}},
    };
    for (const Case& c : cases)
    {
        const RectInt r = FitRectPreservingAspect(c.a, c.b, c.c, c.d);
        EXPECT_EQ(r.x, c.want.x) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(r.y, c.want.y) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(r.width, c.want.width) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
        EXPECT_EQ(r.height, c.want.height) << c.a << "x" << c.b << " in " << c.c << "x" << c.d;
    }
}

TEST(ScriptableRenderContext, RenderStateOverrideFollowsItsMaskBits)
{
    // Distinct addresses stand for the four state objects; they are only copied.
    alignas(8) static const char objects[4][8] = {};
    RenderStateOverride override;
    override.states.blend = reinterpret_cast<const DeviceBlendState*>(objects[0]);
    override.states.raster = reinterpret_cast<const DeviceRasterState*>(objects[1]);
    override.states.depth = reinterpret_cast<const DeviceDepthState*>(objects[2]);
    override.states.stencil = reinterpret_cast<const DeviceStencilState*>(objects[3]);
    override.stencilReference = 7;
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        override.mask = mask;
        PassDeviceStates pass;
        int stencilRef = -1;
        ApplyRenderStateOverride(override, pass, stencilRef);
        EXPECT_EQ(pass.blend != nullptr, (mask & 1) != 0) << mask;
        EXPECT_EQ(pass.raster != nullptr, (mask & 4) != 0) << mask;
        EXPECT_EQ(pass.depth != nullptr, (mask & 2) != 0) << mask;
        EXPECT_EQ(pass.stencil != nullptr, (mask & 8) != 0) << mask;
        EXPECT_EQ(stencilRef, (mask & 8) != 0 ? 7 : -1) << mask;
    }
}
TEST(ScriptableRenderContext, NoScriptPipelineWhileNoneIsInstalled)
{
    // Other cases of the same process may have started the managed runtime; either way no test
    // installs a custom pipeline, so none is active.
    EXPECT_FALSE(IsScriptablePipelineActive());
}
} // namespace
