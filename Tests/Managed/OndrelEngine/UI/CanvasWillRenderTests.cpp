// The canvas manager's call into the managed UI rebuild ("SendWillRenderCanvases" of the UI
// module's Canvas class): a handler that throws is logged, once per call, and the call returns,
// so that the canvas update goes on.
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"

namespace
{
using UiTestSupport::UiTest;

int g_WillRenderCalls = 0;
} // namespace

TEST_F(UiTest, CanvasWillRenderLogsAThrowingHandlerAndReturns)
{
    using WillRender = OndrelEngine::Canvas::WillRenderCanvasesHandler;
    mr::Ref<WillRender> thrower = mr::New<WillRender>(mr::FromLambda([] {
        ++g_WillRenderCalls;
        mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("the canvas rebuild broke"));
    }));
    OndrelEngine::Canvas::add_onWillRenderCanvases(thrower);
    g_WillRenderCalls = 0;
    harness.Log().Clear();
    UI::SendWillRenderCanvasesToScripts();
    UI::SendWillRenderCanvasesToScripts();
    OndrelEngine::Canvas::remove_onWillRenderCanvases(thrower);
    EXPECT_EQ(g_WillRenderCalls, 2);
    EXPECT_EQ(Logged("the canvas rebuild broke"), 2u);
    UI::SendWillRenderCanvasesToScripts();
    EXPECT_EQ(g_WillRenderCalls, 2);
}
