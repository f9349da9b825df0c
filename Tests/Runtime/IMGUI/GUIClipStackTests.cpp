// The GUI clip stack: the push cut rule and scroll offsets, pushes outside the parent, the
// reset-offset form, mouse and delta in local terms and back, the messages, refused matrices and
// the clip texture matrix.
#include "Runtime/IMGUI/GUIClipStack.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIInputEvent.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using ScriptingTestHarness::LogEntryCapture;

GUIInputEvent MouseEvent(int32_t type, Vector2f mouse, Vector2f delta = Vector2f(0.0f, 0.0f))
{
    GUIInputEvent event(0);
    event.m_Type = type;
    event.m_MousePosition = mouse;
    event.m_Delta = delta;
    return event;
}

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST(GUIClipStack, PushTable)
{
    struct Case
    {
        const char* what;
        Rectf parent;
        Rectf child;
        Vector2f childScroll;
        Rectf physical;
        Vector2f scroll;
        Vector2f mouseLocal; // for the screen mouse (60, 40)
        bool inside;
    };
    const Case cases[] = {
        {"inside the parent", {10, 10, 200, 100}, {20, 10, 50, 50}, {0, 0}, {30, 20, 50, 50}, {0, 0}, {30, 20}, true},
        {"scrolled", {10, 10, 200, 100}, {20, 10, 50, 50}, {-5, 0}, {30, 20, 50, 50}, {-5, 0}, {35, 20}, true},
        {"left of the parent: cut, scroll grows", {10, 10, 200, 100}, {-15, 0, 50, 30}, {0, 0}, {10, 10, 35, 30}, {-15, 0}, {65, 30}, false},
        {"above and past the right edge", {10, 10, 100, 100}, {80, -20, 50, 50}, {0, 0}, {90, 10, 20, 30}, {0, -20}, {-30, 50}, false},
        {"fully outside: empty", {10, 10, 100, 100}, {300, 300, 20, 20}, {0, 0}, {310, 310, 0, 0}, {0, 0}, {-250, -270}, false},
        {"negative size: empty", {10, 10, 100, 100}, {20, 20, -40, -40}, {0, 0}, {30, 30, 0, 0}, {0, 0}, {30, 10}, false},
        {"NaN size: empty", {10, 10, 100, 100}, {20, 20, std::numeric_limits<float>::quiet_NaN(), 5}, {0, 0}, {30, 30, 0, 0}, {0, 0}, {30, 10}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIClipStack stack;
        GUIInputEvent event = MouseEvent(GUIInputEvent::kMouseDown, Vector2f(60, 40));
        stack.BeginOnGUI(event);
        stack.Push(event, c.parent, Vector2f(0, 0), Vector2f(0, 0), false);
        stack.Push(event, c.child, c.childScroll, Vector2f(0, 0), false);
        const GUIClipEntry* top = stack.GetTopEntry();
        ASSERT_NE(top, nullptr);
        ExpectRect(top->physicalRect, c.physical.x, c.physical.y, c.physical.width, c.physical.height);
        EXPECT_FLOAT_EQ(top->scrollOffset.x, c.scroll.x);
        EXPECT_FLOAT_EQ(top->scrollOffset.y, c.scroll.y);
        EXPECT_FLOAT_EQ(event.m_MousePosition.x, c.mouseLocal.x);
        EXPECT_FLOAT_EQ(event.m_MousePosition.y, c.mouseLocal.y);
        EXPECT_EQ(stack.IsMouseInClip(), c.inside);
        stack.Pop(event);
        stack.Pop(event);
        stack.EndOnGUI(event);
        // Back in screen terms after the call.
        EXPECT_FLOAT_EQ(event.m_MousePosition.x, 60.0f);
        EXPECT_FLOAT_EQ(event.m_MousePosition.y, 40.0f);
    }
}

TEST(GUIClipStack, ResetOffsetTakesTheMatrixTranslation)
{
    GUIClipStack stack;
    GUIInputEvent event = MouseEvent(GUIInputEvent::kMouseDown, Vector2f(0, 0));
    stack.BeginOnGUI(event);
    Matrix4x4f m;
    m.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    m.Get(0, 3) = 20.0f;
    m.Get(1, 3) = 10.0f;
    stack.SetMatrix(event, m);
    stack.Push(event, Rectf{0, 0, 100, 50}, Vector2f(0, 0), Vector2f(0, 0), true);
    const GUIClipEntry& top = *stack.GetTopEntry();
    const float ix = 1.0f / (2.0f + 0.000001f);
    EXPECT_FLOAT_EQ(top.scrollOffset.x, 20.0f * ix);
    EXPECT_FLOAT_EQ(top.scrollOffset.y, 10.0f * ix);
    ExpectRect(top.physicalRect, 100.0f * (1.0f - ix) * 0.5f, 50.0f * (1.0f - ix) * 0.5f, 100.0f * ix, 50.0f * ix);
    stack.Pop(event);
    stack.EndOnGUI(event);
}

TEST(GUIClipStack, DeltaIsReexpressedExceptForTheScrollWheel)
{
    for (int32_t type : {GUIInputEvent::kMouseDrag, GUIInputEvent::kScrollWheel})
    {
        GUIClipStack stack;
        GUIInputEvent event = MouseEvent(type, Vector2f(50, 50), Vector2f(4, 6));
        stack.BeginOnGUI(event);
        Matrix4x4f m;
        m.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
        stack.SetMatrix(event, m);
        const Vector2f expected = type == GUIInputEvent::kScrollWheel ? Vector2f(4, 6) : Vector2f(2, 3);
        EXPECT_FLOAT_EQ(event.m_Delta.x, expected.x) << type;
        EXPECT_FLOAT_EQ(event.m_Delta.y, expected.y) << type;
        EXPECT_FLOAT_EQ(event.m_MousePosition.x, 25.0f);
        stack.EndOnGUI(event);
        EXPECT_FLOAT_EQ(event.m_Delta.x, 4.0f);
        EXPECT_FLOAT_EQ(event.m_MousePosition.x, 50.0f);
    }
}

TEST(GUIClipStack, MessagesAndRefusedMatrices)
{
    LogEntryCapture log;
    GUIClipStack stack;
    GUIInputEvent event = MouseEvent(GUIInputEvent::kMouseDown, Vector2f(10, 10));
    stack.BeginOnGUI(event);
    stack.Pop(event);
    EXPECT_EQ(log.Count("Invalid GUIClip stack popping"), 1u);

    stack.Push(event, Rectf{0, 0, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
    stack.EndOnGUI(event);
    EXPECT_EQ(log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"), 1u);
    EXPECT_EQ(stack.GetCount(), 0u);

    // Ignore and used events end quietly (their controls bailed out early).
    stack.BeginOnGUI(event);
    stack.Push(event, Rectf{0, 0, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
    event.m_Type = GUIInputEvent::kUsed;
    stack.EndOnGUI(event);
    EXPECT_EQ(log.Count("more GUIClips"), 1u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix4x4f zeroZ;
    zeroZ.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    Matrix4x4f withNaN;
    withNaN.SetIdentity();
    withNaN.Get(0, 3) = nan;
    Matrix4x4f infinite;
    infinite.SetIdentity();
    infinite.Get(0, 0) = std::numeric_limits<float>::infinity();
    event.m_Type = GUIInputEvent::kMouseDown;
    stack.BeginOnGUI(event);
    for (const Matrix4x4f& bad : {zeroZ, withNaN, infinite})
        stack.SetMatrix(event, bad);
    EXPECT_EQ(log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"), 3u);
    EXPECT_TRUE(CompareApproximately(stack.GetMatrix(), MathConstants::Identity4x4(), 0.0f));
    EXPECT_FLOAT_EQ(event.m_MousePosition.x, 10.0f);
    stack.EndOnGUI(event);
}

// Samples the 16 x 16 clip texture (1 inside its inner 14 x 14 texels, 0 on the border) at the
// texture coordinate the matrix gives a point, with clamping and point filtering.
float SampleClipTexture(const Matrix4x4f& k, Vector2f p)
{
    const float u = k.Get(0, 0) * p.x + k.Get(0, 1) * p.y + k.Get(0, 3);
    const float v = k.Get(1, 0) * p.x + k.Get(1, 1) * p.y + k.Get(1, 3);
    const int tx = std::clamp(static_cast<int>(std::floor(u * 16.0f)), 0, 15);
    const int ty = std::clamp(static_cast<int>(std::floor(v * 16.0f)), 0, 15);
    return tx > 0 && tx < 15 && ty > 0 && ty < 15 ? 1.0f : 0.0f;
}

TEST(GUIClipStack, ClipTextureMatrixMapsTheRectOntoTheInnerTexels)
{
    const Rectf rects[] = {{0, 0, 100, 50}, {-30, 20, 7, 300}, {12.5f, 3, 1, 1}};
    for (const Rectf& r : rects)
    {
        const Matrix4x4f k = CalculateGUIClipTextureMatrix(r);
        const float fx[] = {0.01f, 0.5f, 0.99f};
        for (float a : fx)
            for (float b : fx)
                EXPECT_EQ(SampleClipTexture(k, Vector2f(r.x + a * r.width, r.y + b * r.height)), 1.0f) << r.x << " " << a << " " << b;
        const Vector2f outside[] = {{r.x - 0.2f * r.width, r.y}, {r.x + 1.2f * r.width, r.y + r.height * 0.5f}, {r.x, r.y - 0.3f * r.height},
            {r.x + 0.5f * r.width, r.y + 1.5f * r.height}};
        for (Vector2f p : outside)
            EXPECT_EQ(SampleClipTexture(k, p), 0.0f) << p.x << " " << p.y;
    }
    // An empty rect (also one at the origin, which would make 0 x infinity) masks everything.
    for (const Rectf& empty : {Rectf{0, 0, 0, 10}, Rectf{0, 0, 10, -1}, Rectf{5, 5, 0, 0}})
    {
        const Matrix4x4f k = CalculateGUIClipTextureMatrix(empty);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(k[i]));
        EXPECT_EQ(SampleClipTexture(k, Vector2f(0, 0)), 0.0f);
        EXPECT_EQ(SampleClipTexture(k, Vector2f(5, 5)), 0.0f);
    }
}
} // namespace
