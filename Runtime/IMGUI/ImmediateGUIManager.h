// The immediate-mode GUI's dispatcher: the list of scripts with an OnGUI method, and the turning
// of every queued input event and every display repaint into OnGUI calls in depth order,
// interleaved with the display's windows. One instance while the IMGUI module lives. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/IMGUI/GUIInputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Utilities/MemoryPool.h"

class MonoBehaviour;

/// One script's place in the current event: its depth from the layout pass and how to call it.
struct GUIDispatchEntry
{
    int32_t depth;
    MonoBehaviour* script;     // as seen in the layout pass; re-resolved by instanceID before each call
    int32_t instanceID;
};

class ImmediateGUIManager
{
public:
    static constexpr int kDisplayStackCapacity = 128;

    ImmediateGUIManager();
    ~ImmediateGUIManager();
    ImmediateGUIManager(const ImmediateGUIManager&) = delete;
    ImmediateGUIManager& operator=(const ImmediateGUIManager&) = delete;

    /// The player-loop step: every queued event through the GUI; used ones leave the queue.
    void ProcessQueuedEvents();
    /// The repaint of one display, from the display's newest event.
    void RepaintDisplay(int display);
    /// One event through every script of its display; its type comes back 12 when used. An event
    /// of a display outside 0 to 7 is not dispatched (warned once per index).
    void DoGUI(GUIInputEvent& event, bool isInputEvent);

    /// Links a script's node at the end of the script list (unlinking it from any list first).
    void AddGUIScript(BehaviourListNode& node);
    bool HasScripts() const { return !m_Scripts.empty(); }
    double GetLastInputTime(int display) const;
    KeyboardFocusState& GetKeyboardFocus(int display) { return m_KeyboardFocus[display]; }
    const GUIInputEvent& GetLastEvent(int display) const { return m_LastEvent[display]; }

private:
    void RecordInputTime(const GUIInputEvent& event);
    void ClearDispatchList();
    MonoBehaviour* ResolveEntry(const GUIDispatchEntry& entry) const;
    bool InvokeEntry(const GUIDispatchEntry& entry, int display);

    List<Behaviour> m_Scripts;
    bool m_MouseUsedLastEvent = false;
    dynamic_array<GUIDispatchEntry*> m_DispatchList{kMemEditorGui}; // sorted by depth after the layout pass
    MemoryPool m_DispatchPool;
    double m_LastInputTime[kGUIDisplayCount] = {};
    GUIInputEvent m_LastEvent[kGUIDisplayCount];
    KeyboardFocusState m_KeyboardFocus[kGUIDisplayCount];
};

/// The display stack of nested dispatches; the top names the display whose state script calls use.
/// Push refuses (false) beyond its 128 entries.
bool PushGUIDisplay(int display);
int PopGUIDisplay();
int PeekGUIDisplay();
/// The display state of the display on top of the stack (display 0 when it is empty).
DisplayGUIState& GetCurrentGUIState();

ImmediateGUIManager* GetGUIManager();
/// Makes and destroys the manager with its display states (the module's hooks call them).
void InitGUIManager();
void CleanupGUIManager();
