// OndrelEngine.Event: the managed face of one immediate-mode input event (pointer presses,
// releases, moves and drags, keys, scroll steps, repaint and layout passes, named commands). The
// event record lives in the engine and belongs to the wrapper from construction to finalization.
// Before a GUI pass the engine makes one shared master event current (Internal_MakeMasterEventCurrent)
// and copies the incoming event into it, so every control reads one object per pass. Key
// descriptions ("#a", "^[enter]", "page up") parse into KeyDown events. Main thread; the finalizer
// only frees the record.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/OwnedNativeWrapper.h"
#include "Managed/OndrelEngine/IMGUIModule/EventType.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h" // the UI library reaches both through this header
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace OndrelEngine
{
class Event : public OwnedNativeBase
{
    MR_CLASS(Event, mr::Object)
public:
    // Raw and filtered types the UI library compares with.
    static constexpr int32_t kKeyDown = static_cast<int32_t>(EventType::KeyDown);
    static constexpr int32_t kValidateCommand = static_cast<int32_t>(EventType::ValidateCommand);
    static constexpr int32_t kExecuteCommand = static_cast<int32_t>(EventType::ExecuteCommand);
    // The number of names in the key-description table.
    static constexpr int32_t kKeyNameCount = 49;

private:
    struct Statics
    {
        mr::Ref<Event> s_CurrentEvent;
        mr::Ref<Event> s_SharedMasterEvent;
        mr::Ref<System::Collections::Generic::Dictionary<mr::String, int32_t>> s_KeyNameCodes;
    };
    MR_STATICS(Statics)

public:
    void ctor() { ctor(0); }
    void ctor(int32_t displayIndex);
    void Finalize() override;

    // The type as stored, and as the GUI state of the event's display lets controls see it.
    int32_t get_rawType();
    int32_t get_type();
    void set_type(int32_t value);
    // The type as the control with that id sees it (pointer and key events of another hot
    // control read as Ignore).
    int32_t GetTypeForControl(int32_t controlID);
    Vector2 ReadMousePosition();
    Vector2 get_mousePosition() { return ReadMousePosition(); }
    int32_t get_modifiers();
    void set_modifiers(int32_t value);
    int32_t get_clickCount();
    char16_t get_character();
    void set_character(char16_t value);
    // Empty when the event carries none.
    mr::String get_commandName();
    int32_t get_keyCode();
    void set_keyCode(int32_t value);
    void set_displayIndex(int32_t value);
    // Marks the event used (its stored type becomes Used); a repaint or layout event is warned about.
    void Use();

    bool HasModifierValue1() { return (get_modifiers() & static_cast<int32_t>(EventModifiers::Shift)) != 0; }
    bool HasModifierValue4() { return (get_modifiers() & static_cast<int32_t>(EventModifiers::Alt)) != 0; }
    bool IsKeyEventType() { return (get_type() >> 1) == 2; }
    bool IsPointerEventType();

    static mr::Ref<Event> GetCurrentEvent() { return S().s_CurrentEvent; }
    static mr::Ref<Event> get_current() { return GetCurrentEvent(); }
    // Called by the engine by name before each GUI pass of a display.
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // A KeyDown event from a key description: prefixes "#" shift, "^" control, "&" alt, "%"
    // command, then a key name of the table, one character, or a key-code name (ignoring case).
    // An unknown name is logged and gives no key code; nothing raises for any text.
    static mr::Ref<Event> ParseKeyboardEvent(mr::String key);
    // The table's names, index 0 to kKeyNameCount - 1.
    static mr::String KeyNameAt(int32_t index);
    // Fills `outEvent` with the oldest queued engine event and removes it; false when none is queued.
    static bool PopEvent(mr::Ref<Event> outEvent);

    int32_t GetHashCode() override;
    // Types and modifiers (bit 32 aside) equal, then key codes (key events) or positions (pointer
    // events); events of any other type are never equal.
    bool Equals(mr::Ref<mr::Object> other) override;
    mr::String ToString() override;

    void Init(int32_t displayIndex);
    void Cleanup();
    void Internal_Use();
    void Internal_GetMousePosition(Vector2& result);
    static void Internal_SetNativeEvent(mr::IntPtr pointer);

private:
    static mr::Ref<System::Collections::Generic::Dictionary<mr::String, int32_t>> KeyNameCodes();
};
} // namespace OndrelEngine
