// GUI drawing and controls inside real GUI passes: the texture scaling rectangles (with the
// degenerate crop and fit drawing nothing), texture painting with its material choice and argument
// block, skins (a destroyed one takes the default, none shipping is no error), groups, the shared
// temporary contents, the in-GUI check of every guarded call, and the window call on a recording
// window list (options on the layout event, the caller's skin back after a raising function).
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIFrame.h"
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUIControlTests
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;
using IMGUIModuleTest::ThrownMessage;
using OE::GUI;
using OE::Rect;
using OE::ScaleMode;

bool Same(const Rect& a, const Rect& b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

std::string Text(const Rect& r)
{
    return "(" + std::to_string(r.m_XMin) + ", " + std::to_string(r.m_YMin) + ", " + std::to_string(r.m_Width) + ", " + std::to_string(r.m_Height) + ")";
}

TEST(IMGUIDrawing, ScaledTextureRectanglesByMode)
{
    const Rect wide(0.0f, 0.0f, 200.0f, 100.0f);
    const Rect tall(0.0f, 0.0f, 100.0f, 200.0f);
    const Rect full(0.0f, 0.0f, 1.0f, 1.0f);
    struct Row
    {
        Rect position;
        ScaleMode mode;
        float aspect;
        bool result;
        Rect destination, source;
    };
    const Rect unset(-7.0f, -7.0f, -7.0f, -7.0f);
    const Row rows[] = {
        {wide, ScaleMode::TextureScaleFit, 1.0f, true, Rect(50.0f, 0.0f, 100.0f, 100.0f), full},
        {wide, ScaleMode::TextureScaleCrop, 1.0f, true, wide, Rect(0.0f, 0.25f, 1.0f, 0.5f)},
        {wide, ScaleMode::TextureScaleStretch, 1.0f, true, wide, full},
        {wide, static_cast<ScaleMode>(3), 1.0f, false, unset, unset},
        {tall, ScaleMode::TextureScaleFit, 1.0f, true, Rect(0.0f, 50.0f, 100.0f, 100.0f), full},
        {tall, ScaleMode::TextureScaleCrop, 1.0f, true, tall, Rect(0.25f, 0.0f, 0.5f, 1.0f)},
        // A zero height, or the aspect of a zero-size image: crop and fit draw nothing, stretch draws.
        {Rect(0.0f, 0.0f, 200.0f, 0.0f), ScaleMode::TextureScaleFit, 1.0f, false, unset, unset},
        {Rect(0.0f, 0.0f, 200.0f, 0.0f), ScaleMode::TextureScaleCrop, 1.0f, false, unset, unset},
        {wide, ScaleMode::TextureScaleFit, std::nanf(""), false, unset, unset},
        {wide, ScaleMode::TextureScaleCrop, 0.0f, false, unset, unset},
        {Rect(0.0f, 0.0f, 200.0f, 0.0f), ScaleMode::TextureScaleStretch, std::nanf(""), true, Rect(0.0f, 0.0f, 200.0f, 0.0f), full},
    };
    for (const Row& row : rows)
    {
        Rect destination = unset;
        Rect source = unset;
        const bool result = GUI::ComputeScaledTextureRects(row.position, row.mode, row.aspect, destination, source);
        SCOPED_TRACE(Text(row.position) + " mode " + std::to_string(static_cast<int>(row.mode)) + " aspect " + std::to_string(row.aspect));
        EXPECT_EQ(result, row.result);
        EXPECT_TRUE(Same(destination, row.destination)) << Text(destination);
        EXPECT_TRUE(Same(source, row.source)) << Text(source);
    }
}

struct PaintRecord
{
    std::vector<OE::Internal_DrawTextureArguments> draws;
    std::vector<std::string> materials;
};
PaintRecord g_Paint;

struct PaintFakes
{
    PaintFakes() { g_Paint = PaintRecord(); }
    Fake draw{"OndrelEngine.Graphics::Internal_DrawTexture", +[](OE::Internal_DrawTextureArguments* a) { g_Paint.draws.push_back(*a); }};
    Fake blend{"OndrelEngine.GUI::get_blendMaterial", +[] {
                   g_Paint.materials.push_back("blend");
                   return mr::Ref<OE::Material>();
               }};
    Fake blit{"OndrelEngine.GUI::get_blitMaterial", +[] {
                  g_Paint.materials.push_back("blit");
                  return mr::Ref<OE::Material>();
              }};
    Fake rounded{"OndrelEngine.GUI::get_roundedRectMaterial", +[] {
                     g_Paint.materials.push_back("rounded");
                     return mr::Ref<OE::Material>();
                 }};
    Fake width{"OndrelEngine.Texture::Internal_GetWidth", +[](mr::Ref<OE::Texture>) { return 64; }};
    Fake height{"OndrelEngine.Texture::Internal_GetHeight", +[](mr::Ref<OE::Texture>) { return 32; }};
};

mr::Ref<OE::Texture> MakeTexture(::Texture2D*& native)
{
    native = static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    return mr::Ref<OE::Texture>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(native)));
}

TEST(IMGUIDrawing, PaintTextureInRepaintOnlyWithItsMaterialAndArgumentBlock)
{
    GUIWorld world;
    PaintFakes fakes;
    ::Texture2D* native = nullptr;
    mr::Ref<OE::Texture> image = MakeTexture(native);
    const OE::Vector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    const OE::Color tint(0.5f, 1.25f, -0.5f, 0.2f);
    std::function<void()> paint;
    world.onGUI = [&] { paint(); };
    auto run = [&](int32_t type, std::function<void()> what) {
        g_Paint = PaintRecord();
        paint = std::move(what);
        world.Send(GUIWorld::NativeEvent(type));
    };

    // Aspect 0 on a 64 × 32 image is 2: a fit in 200 × 200 is 200 wide and 100 high.
    run(GUIInputEvent::kRepaint, [&] { GUI::PaintTexture(Rect(0.0f, 0.0f, 200.0f, 200.0f), image, ScaleMode::TextureScaleFit, true, 0.0f, tint, zero, zero); });
    ASSERT_EQ(g_Paint.draws.size(), 1u);
    const OE::Internal_DrawTextureArguments& a = g_Paint.draws[0];
    EXPECT_TRUE(Same(a.screenRect, Rect(0.0f, 50.0f, 200.0f, 100.0f))) << Text(a.screenRect);
    EXPECT_EQ(a.leftBorder + a.rightBorder + a.topBorder + a.bottomBorder, 0);
    EXPECT_EQ(a.pass, 0);
    const OE::Color32 expected = OE::Color32::FromColor(tint);
    EXPECT_EQ(a.color.r, expected.r);
    EXPECT_EQ(a.color.g, expected.g);
    EXPECT_EQ(a.color.b, expected.b);
    EXPECT_EQ(a.color.a, expected.a);
    EXPECT_EQ(a.texture.ObjectStart(), image.ObjectStart());

    // The material table.
    struct Row
    {
        bool blend;
        OE::Vector4 widths, radii;
        const char* material;
    };
    for (const Row& row : {Row{true, zero, zero, "blend"}, Row{false, zero, zero, "blit"}, Row{true, zero, OE::Vector4{4.0f, 4.0f, 4.0f, 4.0f}, "rounded"},
             Row{false, OE::Vector4{1.0f, 0.0f, 0.0f, 0.0f}, zero, "rounded"}})
    {
        run(GUIInputEvent::kRepaint, [&] { GUI::PaintTexture(Rect(0.0f, 0.0f, 10.0f, 10.0f), image, ScaleMode::TextureScaleStretch, row.blend, 1.0f, tint, row.widths, row.radii); });
        EXPECT_EQ(g_Paint.materials, std::vector<std::string>{row.material}) << row.material;
        ASSERT_EQ(g_Paint.draws.size(), 1u);
        EXPECT_EQ(g_Paint.draws[0].cornerRadiuses.x, row.radii.x);
    }

    // Outside a repaint: nothing drawn, nothing logged. A null and a destroyed image: one warning each.
    world.harness.Log().Clear();
    run(GUIInputEvent::kMouseDown, [&] { GUI::PaintTexture(Rect(0.0f, 0.0f, 10.0f, 10.0f), nullptr); });
    EXPECT_TRUE(g_Paint.draws.empty());
    EXPECT_EQ(world.harness.Log().Entries().size(), 0u);
    run(GUIInputEvent::kRepaint, [&] { GUI::PaintTexture(Rect(0.0f, 0.0f, 10.0f, 10.0f), nullptr); });
    EXPECT_EQ(world.harness.Log().Count("null texture"), 1u);
    DestroyObjectHighLevel(native);
    run(GUIInputEvent::kRepaint, [&] { GUI::PaintTexture(Rect(0.0f, 0.0f, 10.0f, 10.0f), image); });
    EXPECT_EQ(world.harness.Log().Count("null texture"), 2u);
    EXPECT_TRUE(g_Paint.draws.empty());
    // A zero-height fit reaches no drawer.
    run(GUIInputEvent::kRepaint, [&] { GUI::PaintTexture(Rect(0.0f, 0.0f, 10.0f, 0.0f), nullptr, ScaleMode::TextureScaleFit); });
    EXPECT_TRUE(g_Paint.draws.empty());
}

struct SkinRecord
{
    std::vector<std::string> calls;
    mr::Ref<OE::GUISkin> defaultSkin;
};
SkinRecord g_Skin;

mr::Ref<OE::GUISkin> NewSkin()
{
    return mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
}

TEST(IMGUISkins, ADestroyedSkinTakesTheDefaultAndNoShippedSkinIsNoError)
{
    GUIWorld world;
    g_Skin = SkinRecord();
    Fake lookup{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) {
                    g_Skin.calls.push_back("default");
                    return g_Skin.defaultSkin;
                }};
    Fake font{"OndrelEngine.GUIStyle::SetDefaultFont", +[](mr::Ref<OE::Font> f) { g_Skin.calls.push_back(f ? "font" : "no font"); }};
    mr::Ref<System::Action<>> changed = mr::New<System::Action<>>(mr::FromLambda([] { g_Skin.calls.push_back("changed"); }));
    OE::GUISkin::set_skinChanged(changed);
    mr::Ref<OE::GUISkin> fallback = NewSkin();
    fallback->set_font(mr::New<OE::Font>());
    mr::Ref<OE::GUISkin> destroyed = NewSkin();
    OE::Object::DestroyImmediate(destroyed);
    mr::Ref<OE::GUISkin> seen;
    std::string raised;
    world.onGUI = [&] {
        g_Skin.defaultSkin = fallback;
        GUI::SetCurrentSkin(destroyed);
        seen = GUI::GetCurrentSkin();
        // No skin ships: null is stored and the default font cleared, without raising; a control
        // that needs a skin style raises inside OnGUI.
        g_Skin.defaultSkin = nullptr;
        GUI::SetCurrentSkin(nullptr);
        raised = ThrownMessage([] { GUI::ShowButton(Rect(0.0f, 0.0f, 10.0f, 10.0f), mr::String::FromUtf8("x")); });
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    OE::GUISkin::set_skinChanged(nullptr);
    EXPECT_EQ(seen.ObjectStart(), fallback.ObjectStart());
    EXPECT_EQ(g_Skin.calls, (std::vector<std::string>{"default", "font", "changed", "default", "no font", "changed"}));
    EXPECT_EQ(raised.rfind("NullReferenceException", 0), 0u) << raised;
    EXPECT_EQ(OE::GUISkin::get_current(), nullptr);
}

struct GroupRecord
{
    int draws = 0;
    int mouseUsed = 0;
    std::vector<Rect> pushes;
};
GroupRecord g_Group;

TEST(IMGUIGroups, AnEmptyGroupOnlyClipsAndARealOneDrawsAndTakesThePointer)
{
    GUIWorld world;
    g_Group = GroupRecord();
    Fake draw{"OndrelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2",
        +[](mr::IntPtr, Rect*, mr::Ref<OE::GUIContent>, int32_t, bool) { ++g_Group.draws; }};
    Fake used{"OndrelEngine.GUIUtility::set_mouseUsed", +[](bool value) { g_Group.mouseUsed += value ? 1 : 0; }};
    using PushFn = void (*)(Rect*, OE::Vector2*, OE::Vector2*, bool);
    static PushFn s_Push = reinterpret_cast<PushFn>(ScriptingTestHarness::RegisteredInternalCall("OndrelEngine.GUIClip::INTERNAL_CALL_Internal_Push"));
    ASSERT_NE(s_Push, nullptr);
    Fake push{"OndrelEngine.GUIClip::INTERNAL_CALL_Internal_Push", +[](Rect* r, OE::Vector2* s, OE::Vector2* o, bool reset) {
                  g_Group.pushes.push_back(*r);
                  s_Push(r, s, o, reset);
              }};
    mr::Ref<OE::GUIContent> content = mr::New<OE::GUIContent>(mr::String::FromUtf8("box"));
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    bool real = false;
    world.onGUI = [&] {
        if (real)
            GUI::OpenGroup(Rect(10.0f, 10.0f, 50.0f, 50.0f), content, style);
        else
            GUI::OpenGroup(Rect(10.0f, 10.0f, 50.0f, 50.0f));
        GUI::CloseGroup();
    };
    for (int32_t type : {GUIInputEvent::kRepaint, GUIInputEvent::kMouseDown})
        world.Send(GUIWorld::NativeEvent(type, 20.0f, 20.0f));
    EXPECT_EQ(g_Group.draws, 0);
    EXPECT_EQ(g_Group.mouseUsed, 0);
    ASSERT_EQ(g_Group.pushes.size(), 2u);
    EXPECT_TRUE(Same(g_Group.pushes[0], Rect(10.0f, 10.0f, 50.0f, 50.0f)));
    real = true;
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint, 20.0f, 20.0f));
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseDown, 20.0f, 20.0f));
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseDown, 200.0f, 20.0f));
    EXPECT_EQ(g_Group.draws, 1);
    EXPECT_EQ(g_Group.mouseUsed, 1);
    EXPECT_EQ(g_Group.pushes.size(), 5u);
}

TEST(IMGUIContents, TempTextIsSharedAndTheEndOfAPassEmptiesIt)
{
    GUIWorld world;
    mr::Ref<OE::GUIContent> first, second;
    world.onGUI = [&] {
        first = OE::GUIContent::TempText(mr::String::FromUtf8("one"));
        second = OE::GUIContent::TempText(mr::String::FromUtf8("two"));
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(first.ObjectStart(), second.ObjectStart());
    EXPECT_FALSE(static_cast<bool>(first->get_text()));
}

TEST(IMGUIGuards, EveryGuardedCallOutsideAGUICallbackRaisesArgumentException)
{
    GUIWorld world;
    const Rect r(0.0f, 0.0f, 10.0f, 10.0f);
    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"GetCurrentSkin", [] { GUI::GetCurrentSkin(); }},
        {"SetCurrentSkin", [] { GUI::SetCurrentSkin(nullptr); }},
        {"ShowLabel", [&] { GUI::ShowLabel(r, OE::GUIContent::NoContent(), style); }},
        {"ShowButton", [&] { GUI::ShowButton(r, OE::GUIContent::NoContent(), style); }},
        {"PaintTexture", [&] { GUI::PaintTexture(r, nullptr); }},
        {"RunSlider", [&] { GUI::RunSlider(r, 0.0f, 0.0f, 0.0f, 1.0f, style, style, true, 0); }},
        {"OpenGroup", [&] { GUI::OpenGroup(r); }},
        {"CloseGroup", [] { GUI::CloseGroup(); }},
        {"ShowWindow", [&] { GUI::ShowWindow(1, r, nullptr, mr::String::FromUtf8("w")); }},
        {"LayoutButton", [] { GUI::LayoutButton(mr::String::FromUtf8("b"), nullptr); }},
        {"RequestRect", [&] { OE::GUILayoutUtility::RequestRect(nullptr, style, nullptr); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(ThrownMessage(call).rfind("ArgumentException", 0), 0u) << name;
}

struct WindowRecord
{
    std::vector<std::string> skins;
    int layouts = 0;
};
WindowRecord g_Window;

TEST(IMGUIWindows, TheWindowCallSetsUpItsLayoutAndGivesTheCallersSkinBack)
{
    GUIWorld world;
    g_Window = WindowRecord();
    Fake windowRect{"OndrelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", +[](int32_t, Rect* r) { *r = Rect(); }};
    Fake lookup{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) { return mr::Ref<OE::GUISkin>(); }};
    mr::Ref<OE::GUISkin> caller = NewSkin();
    mr::Ref<OE::GUISkin> windowSkin = NewSkin();
    mr::Ref<OE::GUIStyle> windowStyle = mr::New<OE::GUIStyle>();
    bool raise = false;
    mr::Ref<OE::LayoutGroup> root;
    mr::Ref<OE::GUISkin> inside, after;
    std::string escaped;
    float rootWidthMin = -1.0f, rootWidthMax = -1.0f, rootHeightMin = -1.0f;
    bool rootWidthGiven = true;
    mr::Ref<GUI::WindowFunction> function = mr::New<GUI::WindowFunction>(mr::FromLambda([&](int32_t) {
        inside = GUI::GetCurrentSkin();
        root = OE::GUILayoutUtility::get_currentLayout()->topGroup;
        rootWidthMin = root->widthMin;
        rootWidthMax = root->widthMax;
        rootHeightMin = root->heightMin;
        rootWidthGiven = root->widthGiven;
        if (raise)
            mr::Throw<OE::GUIExitSignal>();
    }));
    bool force = true;
    world.onGUI = [&] {
        GUI::SetCurrentSkin(caller);
        escaped = ThrownMessage([&] { GUI::CallWindowDelegate(function, 5, 1, windowSkin, force ? 1 : 0, 120.0f, 80.0f, windowStyle); });
        after = GUI::GetCurrentSkin();
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_EQ(escaped, "none");
    EXPECT_EQ(inside.ObjectStart(), windowSkin.ObjectStart());
    EXPECT_EQ(after.ObjectStart(), caller.ObjectStart());
    ASSERT_TRUE(static_cast<bool>(root));
    EXPECT_EQ(root->m_EntryStyle.ObjectStart(), windowStyle.ObjectStart());
    EXPECT_EQ(rootWidthMin, 120.0f);
    EXPECT_EQ(rootWidthMax, 120.0f);
    EXPECT_EQ(rootHeightMin, 80.0f);
    EXPECT_TRUE(rootWidthGiven);
    EXPECT_EQ(root->windowId, 5);
    // The layout ran: the root is placed at its fixed size.
    EXPECT_EQ(root->placedRect.m_Width, 120.0f);

    // Without the force flag the root gets no options; on other events the empty style is used
    // and the layout does not run (a new window's root stays unplaced).
    force = false;
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kLayout));
    EXPECT_EQ(rootWidthMin, 0.0f);
    EXPECT_FALSE(rootWidthGiven);
    world.onGUI = [&] {
        GUI::SetCurrentSkin(caller);
        escaped = ThrownMessage([&] { GUI::CallWindowDelegate(function, 6, 1, windowSkin, 1, 120.0f, 80.0f, windowStyle); });
        after = GUI::GetCurrentSkin();
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(root->m_EntryStyle.ObjectStart(), OE::GUIStyle::get_emptyStyle().ObjectStart());
    EXPECT_EQ(root->placedRect.m_Width, 0.0f);

    // A window function that raises the exit signal: the exception goes on, the skin comes back.
    raise = true;
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(escaped.rfind("GUIExitSignal", 0), 0u) << escaped;
    EXPECT_EQ(after.ObjectStart(), caller.ObjectStart());
}

int g_SkinLookups = 0;

// A pass that has not asked for a skin yet: a window with its own skin looks no default skin up
// (none may ship), and the pass's look-up is still pending after it.
TEST(IMGUIWindows, AWindowCallLeavesAPendingDefaultSkinPending)
{
    GUIWorld world;
    Fake windowRect{"OndrelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", +[](int32_t, Rect* r) { *r = Rect(); }};
    Fake lookup{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) {
                    ++g_SkinLookups;
                    return mr::Ref<OE::GUISkin>();
                }};
    g_SkinLookups = 0;
    mr::Ref<OE::GUISkin> windowSkin = NewSkin();
    mr::Ref<OE::GUISkin> inside;
    int lookupsAfterWindow = -1;
    mr::Ref<GUI::WindowFunction> function = mr::New<GUI::WindowFunction>(mr::FromLambda([&](int32_t) { inside = GUI::GetCurrentSkin(); }));
    world.onGUI = [&] {
        GUI::CallWindowDelegate(function, 5, 1, windowSkin, 0, 120.0f, 80.0f, mr::New<OE::GUIStyle>());
        lookupsAfterWindow = g_SkinLookups;
        GUI::GetCurrentSkin();
    };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kRepaint));
    EXPECT_EQ(inside.ObjectStart(), windowSkin.ObjectStart());
    EXPECT_EQ(lookupsAfterWindow, 0);
    EXPECT_EQ(g_SkinLookups, 1) << "the pass's own first ask looks the default up";
}
} // namespace IMGUIControlTests
