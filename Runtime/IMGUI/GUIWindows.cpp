/*
 * Keeps one display's GUI windows as heap records in a list sorted front first, with at most one
 * modal window held apart from that list. In a layout pass DispatchEventToWindows clears the used
 * marks, scripts refresh or create records through DeclareWindow, and DoWindowsPass drops the
 * undeclared records and runs the rest. For input events FindTargetWindow picks the single
 * receiver, and DoWindow runs its managed function under the draw state recorded at declaration.
 * Managed handles last from a declaration until a later non-layout event releases them, and a
 * record without a function handle is skipped.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
struct GUIDrawState
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
};

GUIDrawState SaveGUIDrawState(const DisplayGUIState& state)
{
    return GUIDrawState{state.clip.GetMatrix(), state.color, state.backgroundColor, state.contentColor, state.enabled};
}

// The matrix goes back through SetMatrix with the current event rather than by assignment, the
// same route DoWindow uses to change it.
void RestoreGUIDrawState(DisplayGUIState& state, const GUIDrawState& saved)
{
    state.clip.SetMatrix(state.Event(), saved.matrix);
    state.color = saved.color;
    state.backgroundColor = saved.backgroundColor;
    state.contentColor = saved.contentColor;
    state.enabled = saved.enabled;
}

// Left and top edges are inside, right and bottom edges are not: with x = 10 and width = 100, 10
// hits and 110 misses, so windows that touch never both claim a point.
bool WindowContains(const Rectf& r, Vector2f p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void DestroyWindow(GUIWindowRecord* window)
{
    window->ReleaseHandles();
    ONDREL_DELETE(window, kMemEditorGui);
}

// Sorts by depth, then renumbers depths from 0, which leaves -1 free to mean "bring to front".
// With depths 0, 1, 2 and the last one clicked, -1, 0, 1 sorts the clicked window first and the
// three become 0, 1, 2 again.
void SortWindows(GUIWindowList& list)
{
    std::sort(list.windows.begin(), list.windows.end(), [](const GUIWindowRecord* a, const GUIWindowRecord* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < list.windows.size(); ++i)
        list.windows[i]->depth = static_cast<int32_t>(i);
    list.needsSort = false;
}

// The front-most window whose rect holds the mouse, in each window's own GUI matrix.
GUIWindowRecord* FindWindowUnderMouse(DisplayGUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return nullptr;
    GUIInputEvent& event = state.Event();
    // The whole event is copied because each SetMatrix call below is handed the live event; the
    // copy is written back after the matrix, so the search leaves the caller's event as it was.
    const GUIInputEvent saved = event;
    const Matrix4x4f savedMatrix = state.clip.GetMatrix();
    GUIWindowRecord* found = nullptr;
    if (list->modalWindow != nullptr && WindowContains(list->modalWindow->rect, event.m_MousePosition))
        found = list->modalWindow;
    // The list is front first, so the first hit is the front-most window; a modal hit above skips
    // the scan altogether.
    for (size_t i = 0; found == nullptr && i < list->windows.size(); ++i)
    {
        GUIWindowRecord* window = list->windows[i];
        state.clip.SetMatrix(event, window->matrix);
        if (WindowContains(window->rect, event.m_MousePosition))
            found = window;
    }
    state.clip.SetMatrix(event, savedMatrix);
    event = saved;
    return found;
}

// Picks the one window that receives the event, or null. A modal window, unless ignored, takes the
// place of any other. Repaint and layout have no single receiver, so those cases only prepare
// flags for DoWindowsPass.
GUIWindowRecord* FindTargetWindow(DisplayGUIState& state, bool ignoreModal)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return nullptr;
    GUIWindowRecord* modal = !ignoreModal ? list->modalWindow : nullptr;
    switch (state.Event().m_Type)
    {
        case GUIInputEvent::kMouseDown:
        {
            // Focus is dropped before the search, so a press outside every window leaves none
            // focused.
            list->focusedWindow = -1;
            GUIWindowRecord* target = modal != nullptr ? modal : FindWindowUnderMouse(state);
            if (target != nullptr)
            {
                // Depth -1 is below every sorted index, so the sort that follows moves the pressed
                // window to the front at once.
                target->depth = -1;
                list->focusedWindow = target->id;
                SortWindows(*list);
            }
            return target;
        }
        case GUIInputEvent::kMouseUp:
        case GUIInputEvent::kMouseMove:
        case GUIInputEvent::kMouseDrag:
            if (modal != nullptr)
                return modal;
            // While a control is hot, the focused window keeps the mouse events, so a drag that
            // began in it continues after the pointer leaves its rect.
            return state.shared->hotControl == 0 ? FindWindowUnderMouse(state) : FindFocusedWindow(state);
        case GUIInputEvent::kScrollWheel:
        case GUIInputEvent::kDragUpdated:
        case GUIInputEvent::kDragPerform:
        case GUIInputEvent::kDragExited:
            return modal != nullptr ? modal : FindWindowUnderMouse(state);
        case GUIInputEvent::kRepaint:
            // Outside the windows, hover is allowed only when no window covers the pointer and no
            // modal window is in force.
            state.shared->hoverAllowed = modal == nullptr && FindWindowUnderMouse(state) == nullptr;
            return nullptr;
        case GUIInputEvent::kLayout:
            // DeclareWindow sets the mark again for each window still wanted; DoWindowsPass then
            // destroys those left false.
            for (GUIWindowRecord* window : list->windows)
                window->used = false;
            if (modal != nullptr)
                modal->used = false;
            return nullptr;
        default:
            return modal != nullptr ? modal : FindFocusedWindow(state);
    }
}

// Runs one window for the current event: recorded draw state, frame, clip, control ids, managed
// function, then teardown in reverse. It does not restore colours, enabled flag or matrix;
// DispatchEventToWindows and DoWindowsPass save and restore those around it.
void DoWindow(GUIWindowRecord& window, DisplayGUIState& state)
{
    GUIWindowList& list = *state.windows;
    GUIInputEvent& event = state.Event();
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled ? 1 : 0;
    state.clip.SetMatrix(event, window.matrix);
    // While this is set DeclareWindow refuses new windows, so the window list cannot change under
    // the loops that call DoWindow.
    list.currentWindow = &window;

    const bool isRepaint = event.m_Type == GUIInputEvent::kRepaint;
    const bool mouseInside = WindowContains(window.rect, event.m_MousePosition);
    // On repaint, a pointer over a window counts as mouse use, which ImmediateGUIManager::DoGUI
    // carries over to the next input event.
    if (isRepaint && mouseInside)
        state.mouseUsed = 1;
    // The focus highlight is hidden while an unfocused window runs and put back at the end.
    const int32_t savedFocusVisible = state.keyboardFocusVisible;
    if (list.focusedWindow != window.id)
        state.keyboardFocusVisible = 0;
    if (isRepaint && window.nativeStyle != nullptr)
        window.nativeStyle->Draw(state, window.rect, window.title, mouseInside, false, list.focusedWindow == window.id, false);

    // The frame is drawn before this push; what the function draws comes after it and is clipped
    // to the window's rect.
    state.clip.Push(event, window.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    ScriptGUIState* previous = state.scriptState;
    // The window brings its own id list, so its control ids do not depend on how many controls the
    // surrounding script asked for.
    BeginScriptOnGUI(state, window.ids);
    if (GetIMGUIScriptingClasses()->callWindowDelegate != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        ModuleScripting::CallWindowDelegate(window.function.Resolve(), window.id, window.ownerInstanceID, window.skin.Resolve(),
            window.forceRect ? 1 : 0, window.rect.width, window.rect.height, window.style.Resolve(), &exception);
        // The exception comes back through a pointer instead of unwinding, so the teardown below
        // runs in either case. It is logged against the declaring script unless
        // EndGUIFromException reports it handled.
        if (exception != nullptr && !ModuleScripting::EndGUIFromException(exception))
            Scripting::LogException(exception, window.ownerInstanceID);
    }
    EndScriptOnGUI(state);
    // Puts back the id list that was bound before this window ran.
    state.scriptState = previous;
    state.clip.Pop(event);
    list.currentWindow = nullptr;
    state.keyboardFocusVisible = savedFocusVisible;
}
} // namespace

void GUIWindowRecord::ReleaseHandles()
{
    function.Release();
    skin.Release();
    style.Release();
}

// Searches the non-modal windows first, then the modal slot, which is never part of the list.
GUIWindowRecord* GUIWindowList::Find(int32_t id) const
{
    for (GUIWindowRecord* window : windows)
        if (window->id == id)
            return window;
    if (modalWindow != nullptr && modalWindow->id == id)
        return modalWindow;
    return nullptr;
}

void DestroyGUIWindowList(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    for (GUIWindowRecord* window : list->windows)
        DestroyWindow(window);
    if (list->modalWindow != nullptr)
        DestroyWindow(list->modalWindow);
    ONDREL_DELETE(list, kMemEditorGui);
}

// Finds the record by id or creates it, then refreshes its contents. The returned rect can differ
// from the one passed in, so the caller should go on with the returned one.
Rectf DeclareWindow(DisplayGUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& rect, ScriptingObjectPtr function,
    const GUIContentRecord& title, ScriptingObjectPtr style, const GUIStyle* nativeStyle, ScriptingObjectPtr skin, bool forceRect, bool modal)
{
    // The list is created on the first declaration; the other functions treat a null list as
    // having no windows.
    if (state.windows == nullptr)
        state.windows = ONDREL_NEW(GUIWindowList, kMemEditorGui)();
    GUIWindowList& list = *state.windows;
    if (list.currentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    }
    GUIWindowRecord* window = nullptr;
    for (GUIWindowRecord* candidate : list.windows)
        if (candidate->id == id)
            window = candidate;
    if (window == nullptr && list.modalWindow != nullptr && list.modalWindow->id == id)
        window = list.modalWindow;

    if (window == nullptr)
    {
        // Only a new id is refused here; nothing is stored and the caller gets its own rect back.
        if (modal && list.modalWindow != nullptr)
        {
            ErrorString("You cannot show two modal windows at once");
            return rect;
        }
        window = ONDREL_NEW(GUIWindowRecord, kMemEditorGui)();
        window->id = id;
        window->ownerInstanceID = ownerInstanceID;
        // Puts a new window in front of all sorted ones at the next sort.
        window->depth = -1;
        if (modal)
            list.modalWindow = window;
        else
        {
            list.windows.push_back(window);
            list.needsSort = true;
        }
    }
    else if (modal && window != list.modalWindow)
    {
        if (list.modalWindow != nullptr)
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
        else
        {
            // A known window that turns modal moves from the list to the modal slot; the record
            // itself stays, and with it the window's control ids.
            list.windows.erase(std::find(list.windows.begin(), list.windows.end(), window));
            list.modalWindow = window;
            list.needsSort = true;
        }
    }

    // A rect set by MoveWindow wins over the script's for one declaration. If the script passes x
    // = 10 after a move to x = 30, this call returns 30; if the script ignores that, the next call
    // goes back to 10.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title = title;
    // The record may still hold handles from an earlier declaration, so they are released before
    // new ones are taken.
    window->ReleaseHandles();
    window->style.AcquireStrong(style);
    window->function.AcquireStrong(function);
    window->skin.AcquireStrong(skin);
    window->nativeStyle = nativeStyle;
    window->used = true;
    window->enabled = state.enabled != 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    // DoWindow sets this matrix again, so drawing and hit tests use the space the window was
    // declared in.
    window->matrix = state.clip.GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

// Offers the current event to its one target window before or between script calls. With clip true
// it opens and closes its own clip level around that.
void DispatchEventToWindows(DisplayGUIState& state, bool clip, bool ignoreModal)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    GUIInputEvent& event = state.Event();
    const GUIDrawState saved = SaveGUIDrawState(state);
    if (clip)
        state.clip.BeginOnGUI(event);
    // Hit testing takes the first match, so the list has to be in front-to-back order before a
    // target is chosen.
    if (list->needsSort)
        SortWindows(*list);
    GUIWindowRecord* target = FindTargetWindow(state, ignoreModal);
    if (target != nullptr && target->function.HasHandle())
        DoWindow(*target, state);
    // The type is read after the modal window ran, so an event it used stays used. A remaining
    // press or scroll becomes kIgnore for the scripts; release, move and drag do so only without a
    // hot control, so a control that already owns the mouse still gets its release.
    if (list->modalWindow != nullptr && !ignoreModal)
    {
        const int32_t type = event.m_Type;
        if (type == GUIInputEvent::kMouseDown || type == GUIInputEvent::kScrollWheel)
            event.m_Type = GUIInputEvent::kIgnore;
        else if ((type == GUIInputEvent::kMouseUp || type == GUIInputEvent::kMouseMove || type == GUIInputEvent::kMouseDrag) &&
                 state.shared->hotControl == 0)
            event.m_Type = GUIInputEvent::kIgnore;
    }
    RestoreGUIDrawState(state, saved);
    if (clip)
        state.clip.EndOnGUI(event);
}

// Runs every window on repaint and layout; for other events it only restores state and may release
// handles, because the target was already served by DispatchEventToWindows.
void DoWindowsPass(DisplayGUIState& state, bool ignoreModal)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    GUIInputEvent& event = state.Event();
    const GUIDrawState saved = SaveGUIDrawState(state);
    const bool modalRule = !ignoreModal && list->modalWindow != nullptr;
    if (event.m_Type == GUIInputEvent::kRepaint)
    {
        GUIWindowRecord* target = modalRule ? list->modalWindow : FindWindowUnderMouse(state);
        // Back to front, so that index 0 is painted last and ends on top. With three windows i
        // takes 2, 1, 0; an empty list runs no step. The modal window is left to DoModalWindow.
        for (size_t i = list->windows.size(); i-- > 0;)
        {
            GUIWindowRecord* window = list->windows[i];
            state.shared->hoverAllowed = window == target && list->modalWindow == nullptr;
            if (window->function.HasHandle())
                DoWindow(*window, state);
        }
        state.shared->hoverAllowed = !modalRule;
    }
    else if (event.m_Type == GUIInputEvent::kLayout)
    {
        bool focusKept = false;
        // Walking down lets an entry be erased without shifting those still to be visited.
        for (size_t i = list->windows.size(); i-- > 0;)
        {
            GUIWindowRecord* window = list->windows[i];
            if (!window->used)
            {
                list->windows.erase(list->windows.begin() + i);
                DestroyWindow(window);
                list->needsSort = true;
            }
            else if (window->id == list->focusedWindow)
                focusKept = true;
        }
        if (modalRule && !list->modalWindow->used)
        {
            DestroyWindow(list->modalWindow);
            list->modalWindow = nullptr;
        }
        // Clearing the id keeps a window declared later with the same id from starting out
        // focused.
        if (!focusKept)
            list->focusedWindow = -1;
        if (list->needsSort)
            SortWindows(*list);
        if (modalRule && list->modalWindow != nullptr && list->modalWindow->function.HasHandle())
            DoWindow(*list->modalWindow, state);
        // Index-based: a window function may declare nothing new here (declarations inside are refused).
        for (size_t i = 0; i < list->windows.size(); ++i)
            if (list->windows[i]->function.HasHandle())
                DoWindow(*list->windows[i], state);
    }
    RestoreGUIDrawState(state, saved);
    // After layout the handles are still needed for the real event. With a modal window in force
    // they are kept too, since DoModalWindow may have to call it.
    if (event.m_Type != GUIInputEvent::kLayout && !modalRule)
        ReleaseWindowHandles(list);
}

// Meant to run after DoWindowsPass and the scripts on repaint, so the modal window is painted over
// them.
void DoModalWindow(DisplayGUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr)
        return;
    GUIInputEvent& event = state.Event();
    if (event.m_Type == GUIInputEvent::kRepaint)
        state.shared->hoverAllowed = true;
    if (list->modalWindow != nullptr && list->modalWindow->function.HasHandle())
        DoWindow(*list->modalWindow, state);
    if (event.m_Type != GUIInputEvent::kLayout)
        ReleaseWindowHandles(list);
}

// The id -1 stands for no focus, so it cannot serve as a focusable window's id.
GUIWindowRecord* FindFocusedWindow(DisplayGUIState& state)
{
    GUIWindowList* list = state.windows;
    if (list == nullptr || list->focusedWindow == -1)
        return nullptr;
    return list->Find(list->focusedWindow);
}

void MoveWindow(DisplayGUIState& state, int32_t id, const Rectf& rect)
{
    if (state.windows == nullptr)
        return;
    if (GUIWindowRecord* window = state.windows->Find(id))
    {
        const Rectf& r = window->rect;
        // An unchanged rect must not set the moved mark, or the next declaration would ignore the
        // script's own rect for no reason.
        if (r.x != rect.x || r.y != rect.y || r.width != rect.width || r.height != rect.height)
        {
            window->rect = rect;
            window->moved = true;
        }
    }
}

Rectf GetWindowRect(DisplayGUIState& state, int32_t id)
{
    if (state.windows != nullptr)
        if (GUIWindowRecord* window = state.windows->Find(id))
            return window->rect;
    return Rectf{0.0f, 0.0f, 0.0f, 0.0f};
}

// The records survive; they are just not called again until DeclareWindow takes new handles.
void ReleaseWindowHandles(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    for (GUIWindowRecord* window : list->windows)
        window->ReleaseHandles();
    if (list->modalWindow != nullptr)
        list->modalWindow->ReleaseHandles();
}

int32_t GetCurrentWindowID(const DisplayGUIState& state)
{
    return state.windows != nullptr && state.windows->currentWindow != nullptr ? state.windows->currentWindow->id : -1;
}
