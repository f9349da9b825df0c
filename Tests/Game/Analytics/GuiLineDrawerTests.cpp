// GuiLineDrawer: the Liang–Barsky clip against a reference that samples the segment, and the
// drawing itself through recording GL natives (repaint only, one line primitive at depth 0, the
// material and its shader hidden and not saved).
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"

namespace GuiLineDrawerTests
{
using namespace AnalyticsBehaviourTestSupport;
using Brelloq::GuiLineDrawer;
using OE::Rect;
using OE::Vector2;

// Tests clipping with a table of segments, each cut by ClipSegment and compared with a brute-force
// walk along the same segment. Tests drawing by sending GUI events to a probe object while fakes
// stand in for the native GL calls. The fakes append text to g_Lines, so what was drawn and in
// which order is checked by comparing one list. All four edges count as inside here, so a segment
// that only touches the box is expected to be visible.
bool Inside(const Rect& r, float x, float y)
{
    return x >= r.m_XMin && x <= r.m_XMin + r.m_Width && y >= r.m_YMin && y <= r.m_YMin + r.m_Height;
}

// The visible part of a–b by sampling 10,001 points along it: the first and last inside, or none.
bool SampledClip(const Rect& r, Vector2 a, Vector2 b, Vector2& first, Vector2& last)
{
    // 10,000 steps give 10,001 points because the loop includes both i = 0 and i = kSteps, so both
    // ends of the segment are sampled.
    constexpr int kSteps = 10000;
    bool any = false;
    for (int i = 0; i <= kSteps; ++i)
    {
        const float t = static_cast<float>(i) / kSteps;
        const Vector2 p(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
        if (!Inside(r, p.x, p.y))
            continue;
        // The first inside point is stored once, while last moves on with each inside point. A
        // rectangle is convex, so the inside points form one unbroken run and these two are its
        // ends. With no point inside, neither output is written.
        if (!any)
            first = p;
        last = p;
        any = true;
    }
    return any;
}

TEST(GuiLineDrawer, LiangBarskyClipMatchesASampledReference)
{
    const Rect box(10.0f, 20.0f, 100.0f, 50.0f); // x 10..110, y 20..70
    struct Row
    {
        const char* name;
        Vector2 a, b;
    };
    // The row that touches a corner meets the box only at (10, 20), at t = 0.5, which sample 5000
    // hits exactly, so the reference reports it as visible. A new row that touches at a fraction
    // between two samples would be missed by the reference and fail against an exact clip.
    const Row rows[] = {
        {"inside", {20, 30}, {100, 60}},
        {"outside left", {0, 30}, {5, 60}},
        {"outside right", {120, 30}, {200, 60}},
        {"outside above", {20, 0}, {100, 10}},
        {"outside below", {20, 80}, {100, 200}},
        {"crossing left", {-20, 40}, {50, 40}},
        {"crossing right", {50, 40}, {150, 50}},
        {"crossing top", {50, 0}, {60, 40}},
        {"crossing bottom", {50, 40}, {70, 100}},
        {"through both sides", {-50, 45}, {200, 45}},
        {"through a corner diagonally", {0, 10}, {120, 80}},
        {"touching a corner only", {0, 30}, {20, 10}},
        {"vertical", {60, -10}, {60, 100}},
        {"horizontal", {-10, 20}, {200, 20}},
        {"zero length inside", {50, 50}, {50, 50}},
        {"zero length outside", {0, 0}, {0, 0}},
        {"outside past a corner", {0, 15}, {15, 0}},
    };
    // One sample step of the longest row bounds how far the sampled ends may lie from the exact.
    const float tolerance = 0.05f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // ClipSegment moves the ends it is given, so it works on copies and the row keeps the
        // original ends for the reference and for reading in a failure.
        Vector2 a = row.a;
        Vector2 b = row.b;
        Vector2 first, last;
        const bool expected = SampledClip(box, row.a, row.b, first, last);
        const bool clipped = GuiLineDrawer::ClipSegment(box, a, b);
        // The two must agree on visibility first: when nothing is visible, first and last were
        // never set and there are no ends to compare.
        ASSERT_EQ(clipped, expected);
        if (!clipped)
            continue;
        // The longest row is 250 units, so one step is 0.025, half the tolerance.
        EXPECT_NEAR(a.x, first.x, tolerance);
        EXPECT_NEAR(a.y, first.y, tolerance);
        EXPECT_NEAR(b.x, last.x, tolerance);
        EXPECT_NEAR(b.y, last.y, tolerance);
    }
}

struct LineRecord
{
    std::vector<std::string> calls;
};
// Global because the fakes are lambdas without captures, turned into plain function pointers by
// the unary plus, and so cannot reach the fixture's members.
LineRecord g_Lines;

// std::to_string writes six decimals, so 0.5 arrives as "0.500000" and is cut to "0.5". 30 is cut
// to "30." and then loses its point; the zero in 30 stays because the search stops at the point.
std::string Number(float v)
{
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// The fakes are members, so they are in place before SetUp runs and last as long as the test
// object.
class GuiLineDrawerDrawing : public AnalyticsTest
{
protected:
    ::Shader* shader = nullptr;
    mr::Ref<OE::Shader> managedShader;
    // Reads s_Shader when it is called, not when it is installed, so it can be set up before SetUp
    // has made the shader.
    Fake builtin{"OndrelEngine.Resources::GetBuiltinResource", +[](mr::Ref<System::Type>, mr::String path) {
                     g_Lines.calls.push_back("builtin " + path.ToUtf8());
                     return mr::Ref<OE::Object>(s_Shader);
                 }};
    Fake pass{"OndrelEngine.Material::SetPass", +[](mr::Ref<OE::Material>, int32_t index) {
                  g_Lines.calls.push_back("pass " + std::to_string(index));
                  return true;
              }};
    Fake begin{"OndrelEngine.GL::Begin", +[](int32_t mode) { g_Lines.calls.push_back("begin " + std::to_string(mode)); }};
    Fake colour{"OndrelEngine.GL::ImmediateColor", +[](float r, float g, float b, float a) {
                    g_Lines.calls.push_back("colour " + Number(r) + " " + Number(g) + " " + Number(b) + " " + Number(a));
                }};
    Fake vertex{"OndrelEngine.GL::Vertex3", +[](float x, float y, float z) { g_Lines.calls.push_back("vertex " + Number(x) + " " + Number(y) + " " + Number(z)); }};
    Fake end{"OndrelEngine.GL::End", +[] { g_Lines.calls.push_back("end"); }};
    static inline mr::Ref<OE::Object> s_Shader;

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        // The record outlives each test, so it is replaced here to keep earlier calls out of the
        // comparison.
        g_Lines = LineRecord();
        shader = static_cast<::Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        s_Shader = GameTestSupport::Wrap<OE::Object>(*shader);
    }
    void TearDown() override
    {
        // A static reference would outlive the test and keep pointing at this test's shader, so it
        // is dropped before the base class tears down.
        s_Shader = nullptr;
        AnalyticsTest::TearDown();
    }
};

TEST_F(GuiLineDrawerDrawing, DrawsOneLineInRepaintOnlyWithAHiddenMaterial)
{
    RecordingGui gui;
    MakeSkin();
    Fake defaultSkin{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) { return mr::Ref<OE::GUISkin>(); }};
    std::vector<int32_t> types;
    // The hook body runs again for each event sent, so the same three lines are requested in the
    // silent events and in the repaint.
    IMGUIFixture::OnGUIHook() = [&](mr::Object*) {
        GuiLineDrawer::DrawLine(Vector2(1.0f, 2.0f), Vector2(30.0f, 40.0f), OE::Color(1.0f, 0.5f, 0.25f, 1.0f));
        // Inside a group of 20 × 20 the part past its edge is clipped away.
        GuiLineDrawer::BeginGroup(Rect(100.0f, 100.0f, 20.0f, 20.0f));
        // The group is 20 wide, so the end at x = 30 is cut to 20. The expected vertices are 10
        // and 20, not 110 and 120: the ends stay in the group's own coordinates.
        GuiLineDrawer::DrawLine(Vector2(10.0f, 10.0f), Vector2(30.0f, 10.0f), OE::Color(0.0f, 0.0f, 0.0f, 1.0f));
        // Both ends lie beyond 20 × 20, so this line must add no call at all, not even a pass.
        GuiLineDrawer::DrawLine(Vector2(30.0f, 30.0f), Vector2(40.0f, 40.0f), OE::Color(0.0f, 0.0f, 0.0f, 1.0f));
        GuiLineDrawer::EndGroup();
    };
    GameObject& probe = harness.NewGameObject("Probe");
    harness.AddScript<IMGUIFixture::GUIProbe>(probe)->SetUseGUILayout(false);

    for (int32_t type : {GUIInputEvent::kLayout, GUIInputEvent::kMouseDown, GUIInputEvent::kKeyDown})
        Send(type);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(g_Lines.calls.empty()) << g_Lines.calls.front();

    Send(GUIInputEvent::kRepaint);
    // The shader is fetched for the first line only; the second starts directly with its pass,
    // which shows that the material is kept between lines.
    const std::vector<std::string> expected = {"builtin Internal-Colored.shader", "pass 0", "begin 1", "colour 1 0.5 0.25 1", "vertex 1 2 0",
        "vertex 30 40 0", "end", "pass 0", "begin 1", "colour 0 0 0 1", "vertex 10 10 0", "vertex 20 10 0", "end"};
    EXPECT_EQ(g_Lines.calls, expected);
    mr::Ref<OE::Material> material = GuiLineDrawer::StaticsStorage().lineMaterial;
    ASSERT_TRUE(material);
    EXPECT_EQ(GameTestSupport::NativeOf(material)->GetHideFlags(), 61u);
    EXPECT_EQ(shader->GetHideFlags(), 61u);
    // Clipping is class-wide state, so it must be off again after EndGroup or later lines outside
    // a group would be cut too.
    EXPECT_FALSE(GuiLineDrawer::StaticsStorage().clippingEnabled);
}
} // namespace GuiLineDrawerTests
