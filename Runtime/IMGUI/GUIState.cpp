/*
 * Keeps one heap-made state per display and one record shared by them all, and moves focus data in
 * and out of a display's state around an event. Load and Store overwrite the receiving pointers
 * without freeing what was there, so they must be called in pairs or a list is lost. A display
 * state frees whatever lists it still holds when it is destroyed.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"

namespace
{
SharedGUIState* g_SharedGUIState = nullptr;
DisplayGUIState* g_DisplayStates[kGUIDisplayCount] = {};
} // namespace

void ScriptGUIState::Reset()
{
    tabState = 1;
    firstFocusable = lastFocusable = previousFocusable = nextFocusable = -1;
    hasKeyboardControl = false;
    cursor = 0;
}

SharedGUIState& GetSharedGUIState()
{
    if (g_SharedGUIState == nullptr)
        g_SharedGUIState = ONDREL_NEW(SharedGUIState, kMemEditorGui)();
    return *g_SharedGUIState;
}

// Display states keep a raw pointer to this record from their construction, so it must outlive
// their last use.
void DestroySharedGUIState()
{
    if (g_SharedGUIState != nullptr)
        ONDREL_DELETE(g_SharedGUIState, kMemEditorGui);
    g_SharedGUIState = nullptr;
}

DisplayGUIState::DisplayGUIState(int index) : shared(&GetSharedGUIState()), displayIndex(index)
{
    m_Event = ONDREL_NEW(GUIInputEvent, kMemEditorGui)(index);
    clip.SetDisplay(index, &pixelsPerPoint);
}

DisplayGUIState::~DisplayGUIState()
{
    // An event set through SetNativeEvent belongs to its caller and is left alone here.
    if (m_OwnsEvent)
        ONDREL_DELETE(m_Event, kMemEditorGui);
    if (pendingControlName != nullptr)
        ONDREL_DELETE(pendingControlName, kMemEditorGui);
    if (namedControls != nullptr)
        ONDREL_DELETE(namedControls, kMemEditorGui);
    if (windows != nullptr)
        DestroyGUIWindowList(windows);
}

void DisplayGUIState::SetNativeEvent(GUIInputEvent* event)
{
    // Null keeps the current event. The same-pointer test also stops the owned event from being
    // freed and then kept as the current one.
    if (event == nullptr || event == m_Event)
        return;
    if (m_OwnsEvent)
        ONDREL_DELETE(m_Event, kMemEditorGui);
    m_OwnsEvent = false;
    m_Event = event;
}

DisplayGUIState* GetDisplayGUIState(int displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        displayIndex = 0;
    return g_DisplayStates[displayIndex];
}

void CreateDisplayGUIStates()
{
    // Only empty slots are filled, so a second call keeps the existing states and the pointers
    // others hold to them.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (g_DisplayStates[d] == nullptr)
            g_DisplayStates[d] = ONDREL_NEW(DisplayGUIState, kMemEditorGui)(d);
}

void DestroyDisplayGUIStates()
{
    for (DisplayGUIState*& state : g_DisplayStates)
    {
        if (state != nullptr)
            ONDREL_DELETE(state, kMemEditorGui);
        state = nullptr;
    }
}

void SetCurrentGUIEvent(DisplayGUIState& state, const GUIInputEvent& event)
{
    if (GetIMGUIScriptingClasses()->makeMasterEventCurrent != nullptr)
        ModuleScripting::MakeMasterEventCurrent(state.displayIndex);
    // The caller may pass the state's own event, which needs no copy.
    if (&state.Event() != &event)
        state.Event() = event;
}

void BeginScriptOnGUI(DisplayGUIState& state, ScriptGUIState& scriptState)
{
    // Only the address is kept, so the script's record must stay alive until EndScriptOnGUI clears
    // it.
    state.scriptState = &scriptState;
    scriptState.Reset();
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    ++state.onGUIDepth;
}

void EndScriptOnGUI(DisplayGUIState& state)
{
    // A control name still pending when the call ends is dropped, so it can't reach the next
    // script's controls.
    if (state.pendingControlName != nullptr)
        ONDREL_DELETE(state.pendingControlName, kMemEditorGui);
    state.pendingControlName = nullptr;
    state.scriptState = nullptr;
    --state.onGUIDepth;
}

void LoadKeyboardFocusState(KeyboardFocusState& record, DisplayGUIState& state)
{
    state.keyboardControl = record.keyboardControl;
    state.keyboardFocusVisible = record.keyboardFocusVisible;
    state.windows = record.windows;
    state.namedControls = record.namedControls;
    // The state owns them during the event; StoreKeyboardFocusState hands them back.
    record.windows = nullptr;
    record.namedControls = nullptr;
}

void StoreKeyboardFocusState(KeyboardFocusState& record, DisplayGUIState& state)
{
    record.keyboardControl = state.keyboardControl;
    record.keyboardFocusVisible = state.keyboardFocusVisible;
    record.windows = state.windows;
    record.namedControls = state.namedControls;
    state.windows = nullptr;
    state.namedControls = nullptr;
}

void DestroyKeyboardFocusState(KeyboardFocusState& record)
{
    if (record.windows != nullptr)
        DestroyGUIWindowList(record.windows);
    if (record.namedControls != nullptr)
        ONDREL_DELETE(record.namedControls, kMemEditorGui);
    // Clearing the pointers makes a second call on the same record harmless.
    record = KeyboardFocusState();
}
