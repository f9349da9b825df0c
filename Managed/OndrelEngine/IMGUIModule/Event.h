// OndrelEngine.Event: the managed face of one immediate-mode input event record (what happened,
// its modifiers, key code, character and command name). The record is owned by the object from
// construction to finalization; PopEvent fills it with the next queued engine event. Main
// thread; the finalizer runs on the finalizer thread and only frees the record.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"

namespace OndrelEngine
{
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
};

class Event : public mr::Object
{
    MR_CLASS(Event, mr::Object)
public:
    // Raw types and filtered types used by the UI library.
    static constexpr int32_t kKeyDown = 4;
    static constexpr int32_t kValidateCommand = 13;
    static constexpr int32_t kExecuteCommand = 14;

    mr::IntPtr m_Ptr; // the native record, 0 once finalized

    void ctor() { ctor(0); }
    void ctor(int32_t displayIndex);
    void Finalize() override;

    int32_t get_rawType();
    int32_t get_type();
    int32_t get_modifiers();
    int32_t get_keyCode();
    char16_t get_character();
    mr::String get_commandName();
    // Fills this event with the next queued engine event; false when none is queued.
    static bool PopEvent(mr::Ref<Event> outEvent);

    void Init(int32_t displayIndex);
    void Cleanup();
};

// OndrelEngine.GUIUtility's process-wide copy buffer (one text, never the system clipboard).
class GUIUtility : public mr::Object
{
    MR_CLASS(GUIUtility, mr::Object)
public:
    static mr::String get_systemCopyBuffer();
    static void set_systemCopyBuffer(mr::String value);
};
} // namespace OndrelEngine
