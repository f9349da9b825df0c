// The immediate-mode GUI's internal calls through the registry: every name registered, the
// "GetRef" null rule, the event type on a disabled GUI, Internal_Use, the constant answers, the
// style copy from a null source and the missing default skin.
#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

using IMGUITest::World;

namespace
{
// Reaches the GUI's internal calls by name, as the registry offers them: a full name is resolved
// to a bare pointer, which is cast to the signature the test states. Nothing checks that cast, so
// a signature written here has to match the registered function exactly. Calls that raise run
// inside a helper that turns the managed exception into text. The event and style tests hang a
// native record on a managed object and read its native pointer back to see whether the record is
// there.
template <class F>
F Call(const char* name)
{
    RegisterAllInternalCalls();
    void* function = mr::InternalCallRegistry::Global().Resolve(name);
    EXPECT_NE(function, nullptr) << name;
    return reinterpret_cast<F>(function);
}

// Runs the callable and answers "Class: message" for a managed exception, or "none" when nothing
// was raised. A getter on a null object gives "NullReferenceException: GetRef", so one string
// comparison checks both the kind and the text. Only the managed wrapper is caught; another C++
// exception passes through and fails the test.
template <class F>
std::string ThrownMessage(F run)
{
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return std::string(e.Object()->GetClass()->m_Name) + ": " + e.Get()->get_Message().ToUtf8();
    }
    return "none";
}

TEST(IMGUIBindings, EveryNameOfTheTablesIsRegistered)
{
    // Each row is a class and its method names, parted by exactly one space. The adjacent literals
    // are joined by the compiler, so each piece that is continued has to end in a space, or two
    // names would run together.
    const char* const classes[][2] = {{"Event", "Init Cleanup get_rawType get_type set_type GetTypeForControl Internal_GetMousePosition "
                                                "get_modifiers set_modifiers get_clickCount get_character set_character get_commandName "
                                                "get_keyCode set_keyCode set_displayIndex Internal_SetNativeEvent Internal_Use PopEvent"},
        {"GUI", "INTERNAL_get_color INTERNAL_set_color set_changed INTERNAL_CALL_DoLabel INTERNAL_CALL_DoButton get_blendMaterial "
                "get_blitMaterial get_roundedRectMaterial SetNextControlName FocusControl get_usePageScrollbars InternalRepaintEditorWindow "
                "INTERNAL_CALL_Internal_DoWindow"},
        {"GUILayoutUtility", "INTERNAL_CALL_Internal_GetWindowRect INTERNAL_CALL_Internal_MoveWindow"},
        {"GUISettings", "Internal_GetCursorFlashSpeed"},
        {"GUIStyleState", "Init Cleanup SetBackgroundInternal GetBackgroundInternal"},
        {"GUIStyle", "Init InitCopy Cleanup get_name INTERNAL_CALL_GetStyleStatePtr INTERNAL_CALL_GetRectOffsetPtr get_imagePosition "
                     "get_wordWrap INTERNAL_get_contentOffset INTERNAL_set_contentOffset INTERNAL_set_Internal_clipOffset get_fixedWidth "
                     "get_fixedHeight get_stretchWidth set_stretchWidth get_stretchHeight Internal_GetLineHeight GetFontInternal set_fontSize "
                     "INTERNAL_CALL_Internal_Draw2 Internal_GetCursorFlashOffset INTERNAL_CALL_Internal_DrawCursor Internal_DrawWithTextSelection "
                     "SetDefaultFont INTERNAL_CALL_Internal_GetCursorPixelPosition INTERNAL_CALL_Internal_GetCursorStringIndex Internal_CalcSize "
                     "INTERNAL_CALL_Internal_CalcSizeWithConstraints Internal_CalcHeight Internal_CalcMinMaxWidth"},
        {"GUIUtility", "Internal_GetPixelsPerPoint GetControlID INTERNAL_CALL_Internal_GetNextControlID2 Internal_GetHotControl "
                       "Internal_SetHotControl Internal_GetKeyboardControl Internal_SetKeyboardControl get_systemCopyBuffer set_systemCopyBuffer "
                       "Internal_GetDefaultSkin Internal_ExitGUI Internal_GetGUIDepth set_mouseUsed set_textFieldInput"},
        {"GUIClip", "INTERNAL_CALL_Internal_Push Internal_Pop"}};
    RegisterAllInternalCalls();
    size_t count = 0;
    for (const auto& entry : classes)
    {
        std::string methods = entry[1];
        size_t start = 0;
        while (start < methods.size())
        {
            // Cuts out one name per turn. For "Init Cleanup" the first find gives 4, so the name
            // is "Init" and start becomes 5. After the last name find gives npos, which min clamps
            // to the size, and start then passes the size and ends the loop.
            const size_t end = std::min(methods.find(' ', start), methods.size());
            const std::string name = std::string("OndrelEngine.") + entry[0] + "::" + methods.substr(start, end - start);
            EXPECT_NE(mr::InternalCallRegistry::Global().Resolve(name.c_str()), nullptr) << name;
            // The name must also have an index in the internal call table, not just a function in
            // the registry.
            EXPECT_GE(FindInternalCallIndex(name.c_str()), 0) << name;
            ++count;
            start = end + 1;
        }
    }
    // Guards the table above rather than the registry: 19 + 13 + 2 + 1 + 4 + 30 + 14 + 2 names. A
    // row lost in an edit would otherwise go unnoticed, so a name added above needs this number
    // raised.
    EXPECT_EQ(count, 85u);
}

TEST(IMGUIBindings, EventCalls)
{
    World world;
    // A probe object plays the Event: the calls keep their record in its native pointer, which the
    // end of the test reads.
    ScriptingObjectPtr managed = Scripting::NewObject(mr::ClassOf<IMGUIFixture::GUIProbe>());
    auto init = Call<void (*)(ScriptingObjectPtr, int32_t)>("OndrelEngine.Event::Init");
    auto cleanup = Call<void (*)(ScriptingObjectPtr)>("OndrelEngine.Event::Cleanup");
    auto getType = Call<int32_t (*)(ScriptingObjectPtr)>("OndrelEngine.Event::get_type");
    auto getRawType = Call<int32_t (*)(ScriptingObjectPtr)>("OndrelEngine.Event::get_rawType");
    auto setType = Call<void (*)(ScriptingObjectPtr, int32_t)>("OndrelEngine.Event::set_type");
    auto use = Call<void (*)(ScriptingObjectPtr)>("OndrelEngine.Event::Internal_Use");

    // The null rule: no object, or an object without its record.
    EXPECT_EQ(ThrownMessage([&] { getType(nullptr); }), "NullReferenceException: GetRef");
    // The object exists, but Init has not given it a record yet.
    EXPECT_EQ(ThrownMessage([&] { getType(managed); }), "NullReferenceException: GetRef");

    init(managed, 0);
    // A fresh record starts as an ignored event.
    EXPECT_EQ(getRawType(managed), GUIInputEvent::kIgnore);
    DisplayGUIState& state = *GetDisplayGUIState(0);
    // With the GUI disabled, get_type hides a mouse down as ignored while get_rawType still shows
    // the stored type. A repaint comes through get_type unchanged, so disabled controls can still
    // be drawn.
    state.enabled = 0;
    setType(managed, GUIInputEvent::kMouseDown);
    EXPECT_EQ(getType(managed), GUIInputEvent::kIgnore);
    EXPECT_EQ(getRawType(managed), GUIInputEvent::kMouseDown);
    setType(managed, GUIInputEvent::kRepaint);
    EXPECT_EQ(getType(managed), GUIInputEvent::kRepaint);
    state.enabled = 1;
    // Internal_Use overwrites the stored type itself, which is why the raw getter sees it too.
    use(managed);
    EXPECT_EQ(getRawType(managed), GUIInputEvent::kUsed);
    cleanup(managed);
    cleanup(managed); // a second clean-up finds no record
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(managed), nullptr);
}

TEST(IMGUIBindings, ConstantsStyleCopyAndDefaultSkin)
{
    World world;
    EXPECT_EQ(Call<float (*)()>("OndrelEngine.GUISettings::Internal_GetCursorFlashSpeed")(), 2.0f);
    EXPECT_TRUE(Call<bool (*)()>("OndrelEngine.GUI::get_usePageScrollbars")());

    // Copying a null style raises and leaves no record behind for Cleanup to free again.
    ScriptingObjectPtr managed = Scripting::NewObject(mr::ClassOf<IMGUIFixture::GUIProbe>());
    auto initCopy = Call<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("OndrelEngine.GUIStyle::InitCopy");
    auto cleanup = Call<void (*)(ScriptingObjectPtr)>("OndrelEngine.GUIStyle::Cleanup");
    EXPECT_EQ(ThrownMessage([&] { initCopy(managed, nullptr); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Scripting::GetNativePtrFromWrapper(managed), nullptr);
    // With no record attached this has nothing to free and must simply return.
    cleanup(managed);

    // The test world has no built-in skin.
    auto skin = Call<ScriptingObjectPtr (*)(int32_t)>("OndrelEngine.GUIUtility::Internal_GetDefaultSkin");
    // A missing skin gives null and a single logged message, not an exception.
    EXPECT_EQ(skin(0), nullptr);
    EXPECT_EQ(world.harness.Log().Count("Failed to find default skin in editor resources!"), 1u);

    // A null content reads as empty, with the warning.
    GUIContentRecord& content = ReadGUIContent(nullptr);
    EXPECT_FALSE(content.HasText());
    EXPECT_EQ(world.harness.Log().Count("GUIContent is null. Use GUIContent.none."), 1u);
}
} // namespace
