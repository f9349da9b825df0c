/*
 * Delivers GUI events to the scripts and windows of one display at a time. ProcessQueuedEvents
 * feeds queued input and RepaintDisplay a repaint, and both end in DoGUI. There, scripts without
 * layout run first, the others get a layout call that yields their depth, and the depth-sorted
 * list is then walked front to back for input and back to front for repaint, with the windows
 * slotted in between. A small display stack tells GetCurrentGUIState which display is active, so
 * each successful push needs its pop.
 */
#include "Runtime/IMGUI/ImmediateGUIManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Utilities/Format.h"

namespace
{
ImmediateGUIManager* g_GUIManager = nullptr;

int g_DisplayStack[ImmediateGUIManager::kDisplayStackCapacity];
// Index of the top entry; -1 means the stack is empty, and display 0 is then the current one.
int g_DisplayStackTop = -1;

bool IsValidDisplay(int display)
{
    return display >= 0 && display < kGUIDisplayCount;
}

// The unchecked cast relies on AddGUIScript being given only nodes owned by MonoBehaviours.
MonoBehaviour* ScriptOf(ListNode<Behaviour>* node)
{
    return static_cast<MonoBehaviour*>(node->GetOwner());
}

// One bit per display: mask 5 covers displays 0 and 2, since 5 >> 2 is 1 while 5 >> 1 is 2, whose
// low bit is 0. The display must already be range-checked.
bool WantsDisplay(const MonoBehaviour& script, int display)
{
    return (static_cast<uint32_t>(script.GetGUITargetDisplays()) >> display & 1u) != 0;
}

void SetMouseMoved()
{
    if (ScriptingMethodPtr method = GetCoreScriptingClasses().setMouseMoved)
        Scripting::InvokeWithoutArguments(method, nullptr, 0);
}
} // namespace

// On false nothing was pushed, so the caller must not pop.
bool PushGUIDisplay(int display)
{
    if (g_DisplayStackTop + 1 >= ImmediateGUIManager::kDisplayStackCapacity)
        return false;
    g_DisplayStack[++g_DisplayStackTop] = display;
    return true;
}

int PopGUIDisplay()
{
    if (g_DisplayStackTop < 0)
        return 0;
    return g_DisplayStack[g_DisplayStackTop--];
}

int PeekGUIDisplay()
{
    return g_DisplayStackTop < 0 ? 0 : g_DisplayStack[g_DisplayStackTop];
}

// The pointer is not checked, so the display states must exist when this is called.
DisplayGUIState& GetCurrentGUIState()
{
    return *GetDisplayGUIState(PeekGUIDisplay());
}

ImmediateGUIManager::ImmediateGUIManager()
    : m_DispatchPool(kMemPoolAlloc, true, "mempoolalloc", sizeof(GUIDispatchEntry), 32768)
{
    // Gives each display a valid last event, so a repaint that comes before the first input has
    // something to copy.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        m_LastEvent[d].Init(d);
}

ImmediateGUIManager::~ImmediateGUIManager()
{
    // The entries go back while the pool member still exists.
    ClearDispatchList();
    m_Scripts.clear();
    for (KeyboardFocusState& focus : m_KeyboardFocus)
        DestroyKeyboardFocusState(focus);
}

void ImmediateGUIManager::AddGUIScript(BehaviourListNode& node)
{
    // The list's own root is refused, because linking it in as an element would corrupt the list.
    if (static_cast<ListElement*>(&node) == m_Scripts.root())
        return;
    m_Scripts.push_back(node);
}

double ImmediateGUIManager::GetLastInputTime(int display) const
{
    return IsValidDisplay(display) ? m_LastInputTime[display] : 0.0;
}

// Presses, releases and key downs count as input; moves, drags and scrolls leave the time alone.
void ImmediateGUIManager::RecordInputTime(const GUIInputEvent& event)
{
    const int32_t type = event.m_Type;
    if (type != GUIInputEvent::kMouseDown && type != GUIInputEvent::kMouseUp && type != GUIInputEvent::kKeyDown)
        return;
    if (!IsValidDisplay(event.m_DisplayIndex))
        return;
    TimeManager* time = GetTimeManager();
    m_LastInputTime[event.m_DisplayIndex] = time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

void ImmediateGUIManager::ProcessQueuedEvents()
{
    GUIEventManager* queue = GetGUIEventManager();
    if (queue == nullptr)
        return;
    // Done before dispatch and for every event type, so a repaint knows the newest event even if
    // it is a mouse move, which is not dispatched below.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (GUIInputEvent* newest = queue->FindLastForDisplay(d))
            m_LastEvent[d] = *newest;

    dynamic_array<int> used(kMemTempAlloc);
    for (int i = 0; i < queue->Size(); ++i)
    {
        // DoGUI writes the resulting type into this copy. Events that end up used are erased
        // afterwards; the others stay in the queue unchanged.
        GUIInputEvent copy = queue->At(i);
        if (copy.m_Type == GUIInputEvent::kMouseMove)
            continue;
        RecordInputTime(copy);
        DoGUI(copy, true);
        if (copy.m_Type == GUIInputEvent::kUsed)
            used.push_back(i);
    }
    // Highest index first, so the lower indices stay valid.
    for (size_t k = used.size(); k-- > 0;)
        queue->Erase(used[k]);
}

void ImmediateGUIManager::RepaintDisplay(int display)
{
    if (!IsValidDisplay(display))
        return;
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(false);
    // The repaint borrows the rest of the last input event, such as the mouse position, and leaves
    // the stored one untouched.
    GUIInputEvent event = m_LastEvent[display];
    event.m_Type = GUIInputEvent::kRepaint;
    event.m_DisplayIndex = display;
    DoGUI(event, false);
}

// Entries are built by placement new in DoGUI, so their memory returns to the pool and is never
// deleted.
void ImmediateGUIManager::ClearDispatchList()
{
    for (GUIDispatchEntry* entry : m_DispatchList)
        m_DispatchPool.Deallocate(entry);
    m_DispatchList.clear();
}

MonoBehaviour* ImmediateGUIManager::ResolveEntry(const GUIDispatchEntry& entry) const
{
    // A script destroyed by an earlier call of this event is gone: never call through a stale pointer.
    Object* object = Object::IDToPointer(entry.instanceID);
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::MonoBehaviour))
        return nullptr;
    return static_cast<MonoBehaviour*>(object);
}

// Calls a script from the layout group, hence the first argument 1 where the direct walk in DoGUI
// passes 0. A script that no longer exists counts as not having used the event.
bool ImmediateGUIManager::InvokeEntry(const GUIDispatchEntry& entry, int display)
{
    MonoBehaviour* script = ResolveEntry(entry);
    return script != nullptr && script->DoGUI(1, 0, display) != 0;
}

// Takes one event through a display: load focus state, run scripts without layout, lay out the
// rest, dispatch, move Tab focus, store focus state. Only the resulting event type is written back
// to the caller.
void ImmediateGUIManager::DoGUI(GUIInputEvent& callerEvent, bool isInputEvent)
{
    const int d = callerEvent.m_DisplayIndex;
    if (!IsValidDisplay(d))
    {
        ReportLogMessageOnce(Format("GUI event for display %d ignored: displays are numbered 0 to %d", d, kGUIDisplayCount - 1), kLogModeWarning, 0);
        return;
    }
    DisplayGUIState* statePtr = GetDisplayGUIState(d);
    if (statePtr == nullptr)
        return;
    if (!PushGUIDisplay(d))
    {
        ErrorString(Format("GUI events nest more than %d deep; the event is not dispatched", kDisplayStackCapacity));
        return;
    }
    DisplayGUIState& S = *statePtr;
    // Without GUI scripts the managed GUI is never asked for (a player may ship without it).
    if (m_Scripts.empty())
        S.Event() = callerEvent;
    else
        SetCurrentGUIEvent(S, callerEvent);
    // A reference to the display's live event, so a type changed by a script or window shows up
    // here at once.
    GUIInputEvent& event = S.Event();
    LoadKeyboardFocusState(m_KeyboardFocus[d], S);
    S.pixelsPerPoint = 1.0f;

    // Even without scripts, the focus state is stored back and the display popped, to match the
    // load and the push above.
    if (m_Scripts.empty())
    {
        StoreKeyboardFocusState(m_KeyboardFocus[d], S);
        ReleaseWindowHandles(m_KeyboardFocus[d].windows);
        m_MouseUsedLastEvent = false;
        PopGUIDisplay();
        return;
    }

    // Read before dispatch but applied only at the end, so a control that uses the key keeps focus
    // from moving.
    int tabDirection = 0;
    if (event.m_Type == GUIInputEvent::kKeyDown && (event.m_Character == 9 || event.m_Character == 25))
        tabDirection = (event.m_Modifiers & GUIInputEvent::kShiftModifier) != 0 ? -1 : 1;

    // The walk works on a detached list, so that scripts added or removed by the calls neither
    // break it nor get lost; scripts added meanwhile land in the (empty) manager list.
    dynamic_array<GUIDispatchEntry> layoutScripts(kMemTempAlloc);
    {
        List<Behaviour> pending;
        List<Behaviour> walked;
        pending.splice_back(m_Scripts);
        bool used = event.m_Type == GUIInputEvent::kUsed;
        while (!pending.empty())
        {
            ListNode<Behaviour>* node = pending.front();
            // The node changes lists before its script runs, so a script that removes itself does
            // not disturb the loop.
            pending.MoveFrontToBack(walked);
            MonoBehaviour* script = ScriptOf(node);
            if (script == nullptr || !WantsDisplay(*script, d))
                continue;
            // Scripts without layout get the event right here until one uses it; layout scripts
            // are still collected after that.
            if (script->GetUseGUILayout())
                layoutScripts.push_back(GUIDispatchEntry{0, script, script->GetInstanceID()});
            else if (!used)
                used = script->DoGUI(0, 0, d) != 0;
        }
        // Scripts added during the walk go behind the walked ones: with A, B walked and C added,
        // the manager list becomes A, B, C.
        walked.splice_back(m_Scripts);
        m_Scripts.splice_back(walked);
    }

    // Fixed before layout, so a modal window first declared in this call starts to block others
    // with the next event.
    const bool hasModal = S.windows != nullptr && S.windows->modalWindow != nullptr;
    ClearDispatchList();

    if (!layoutScripts.empty())
    {
        const int32_t savedType = event.m_Type;
        // The real type is set aside for layout. The order matters: the dispatch clears the
        // windows' used marks, the script calls declare windows again, and the windows pass drops
        // those not declared.
        event.m_Type = GUIInputEvent::kLayout;
        DispatchEventToWindows(S, true, !hasModal);
        for (const GUIDispatchEntry& record : layoutScripts)
        {
            InvokeEntry(record, d);
            void* memory = m_DispatchPool.Allocate();
            if (memory == nullptr)
                continue;
            // The depth is read right after the script's call, so it is the value that call left
            // behind.
            m_DispatchList.push_back(new (memory) GUIDispatchEntry{S.depth, record.script, record.instanceID});
        }
        S.clip.BeginOnGUI(event);
        DoWindowsPass(S, !hasModal);
        S.clip.EndOnGUI(event);
        // Lowest depth first means front first. The stable sort keeps script order for equal
        // depths: 0, -1, 0 becomes second, first, third.
        std::stable_sort(m_DispatchList.begin(), m_DispatchList.end(),
            [](const GUIDispatchEntry* a, const GUIDispatchEntry* b) { return a->depth < b->depth; });
        event.m_Type = savedType;
    }

    const int32_t typeBefore = event.m_Type;
    const size_t count = m_DispatchList.size();
    if (isInputEvent)
    {
        S.mouseUsed = m_MouseUsedLastEvent ? 1 : 0;
        bool used = event.m_Type == GUIInputEvent::kUsed;
        if (!used && count > 0)
        {
            bool windowsDone = false;
            for (size_t i = 1; i <= count; ++i)
            {
                const GUIDispatchEntry& entry = *m_DispatchList[i - 1];
                bool windowsHere = false;
                // Windows sit between depths 0 and 1. With depths -2, 0, 1, 5 the first two
                // scripts see the event before the windows do, which mirrors the repaint order. A
                // modal window goes before all of them, and without any depth of 1 or more the
                // windows go just before the last script.
                if (!windowsDone && (hasModal || i == count || entry.depth >= 1))
                {
                    DispatchEventToWindows(S, true, !hasModal);
                    windowsDone = windowsHere = true;
                }
                used = event.m_Type == GUIInputEvent::kUsed;
                if (!used)
                    used = InvokeEntry(entry, d);
                if (windowsHere)
                {
                    S.clip.BeginOnGUI(event);
                    DoWindowsPass(S, !hasModal);
                    S.clip.EndOnGUI(event);
                }
                if (used || event.m_Type == GUIInputEvent::kUsed)
                    break;
            }
        }
        const bool nowUsed = event.m_Type == GUIInputEvent::kUsed;
        // A press that nobody used takes keyboard focus away from the control that had it.
        if (typeBefore == GUIInputEvent::kMouseDown && !nowUsed)
            S.keyboardControl = 0;
        if ((typeBefore == GUIInputEvent::kMouseDown || typeBefore == GUIInputEvent::kMouseUp) && nowUsed)
            S.mouseUsed = 1;
    }
    else
    {
        S.mouseUsed = 0;
        m_MouseUsedLastEvent = false;
        DispatchEventToWindows(S, true, !hasModal);
        bool windowsDrawn = false;
        // Walks back to front so the lowest depth is painted last. With depths -2, 0, 1, 5 the
        // order is 5, 1, windows, 0, -2.
        for (size_t i = 1; i <= count; ++i)
        {
            const GUIDispatchEntry& entry = *m_DispatchList[count - i];
            InvokeEntry(entry, d);
            const bool last = i == count;
            // Testing last first keeps the unsigned index count - i - 1 from wrapping below zero
            // on the final entry.
            if (!windowsDrawn && (last || m_DispatchList[count - i - 1]->depth < 1))
            {
                S.clip.BeginOnGUI(event);
                DoWindowsPass(S, !hasModal);
                S.clip.EndOnGUI(event);
                windowsDrawn = true;
            }
        }
        // Drawn after all scripts and other windows, so the modal window ends on top.
        if (hasModal)
        {
            S.clip.BeginOnGUI(event);
            DoModalWindow(S);
            S.clip.EndOnGUI(event);
        }
    }

    if (tabDirection != 0 && event.m_Type != GUIInputEvent::kUsed && count > 0)
    {
        // Tab stays within the focused window's controls if there is one; otherwise it runs
        // through the layout scripts in depth order.
        dynamic_array<ScriptGUIState*> lists(kMemTempAlloc);
        if (GUIWindowRecord* focused = FindFocusedWindow(S))
            lists.push_back(&focused->ids);
        else
            for (const GUIDispatchEntry* entry : m_DispatchList)
                if (MonoBehaviour* script = ResolveEntry(*entry))
                    lists.push_back(script->GetOrCreateGUIState());
        CycleKeyboardFocus(S, lists, tabDirection > 0);
    }

    StoreKeyboardFocusState(m_KeyboardFocus[d], S);
    // The list is read from the stored focus record, so the release follows the store.
    ReleaseWindowHandles(m_KeyboardFocus[d].windows);
    // The next input event starts with this flag; a repaint with the pointer over a window sets it
    // as well.
    m_MouseUsedLastEvent = S.mouseUsed != 0;
    if (m_MouseUsedLastEvent)
        SetMouseMoved();
    callerEvent.m_Type = event.m_Type;
    PopGUIDisplay();
}

ImmediateGUIManager* GetGUIManager()
{
    return g_GUIManager;
}

// A second call changes nothing while a manager exists.
void InitGUIManager()
{
    if (g_GUIManager != nullptr)
        return;
    g_GUIManager = ONDREL_NEW(ImmediateGUIManager, kMemEditorGui)();
    CreateDisplayGUIStates();
}

void CleanupGUIManager()
{
    DestroyDisplayGUIStates();
    if (g_GUIManager != nullptr)
        ONDREL_DELETE(g_GUIManager, kMemEditorGui);
    g_GUIManager = nullptr;
    DestroySharedGUIState();
    // Empties the display stack, so a manager created later starts with display 0 as the current
    // one.
    g_DisplayStackTop = -1;
}
