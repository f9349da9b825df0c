#include "Runtime/IMGUI/GUIUtility.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"

namespace
{
bool MouseInside(const GUIInputEvent& event, const Rectf& r)
{
    const Vector2f p = event.m_MousePosition;
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void SetNamedControl(DisplayGUIState& state, const core::string& name, int32_t id)
{
    if (state.namedControls == nullptr)
        state.namedControls = ONDREL_NEW(NamedControlMap, kMemEditorGui)();
    NamedControlMap& map = *state.namedControls;
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second.id == id)
        {
            map.erase(it);
            break;
        }
    map[name] = NamedControl{id, GetCurrentWindowID(state)};
}
} // namespace

int32_t GetControlIDFull(DisplayGUIState& state, int32_t hint, int32_t focusType, const Rectf* rect)
{
    SharedGUIState& shared = *state.shared;
    ScriptGUIState* list = state.scriptState;
    if (list == nullptr)
        return shared.nextControlID++;
    const GUIInputEvent& event = state.Event();
    if (event.m_Type == GUIInputEvent::kUsed)
        return -1;

    const bool focusable = IsKeyboardFocusable(focusType);
    int32_t id = 0;
    // Controls ask in the same order every call, so the entry at the cursor is nearly always the one.
    ControlIDEntry* entries = list->ids.data();
    const int32_t count = static_cast<int32_t>(list->ids.size());
    for (int32_t i = list->cursor; i < count; ++i)
        if (entries[i].hint == hint)
        {
            list->cursor = i + 1;
            id = entries[i].id;
            break;
        }
    if (id == 0)
    {
        id = shared.nextControlID++;
        list->ids.push_back(ControlIDEntry{hint, id, focusable, Rectf{-1.0f, -1.0f, -1.0f, -1.0f}});
        list->cursor = static_cast<int32_t>(list->ids.size());
    }

    if (event.m_Type == GUIInputEvent::kKeyDown && state.enabled == 1)
    {
        if (focusable)
        {
            if (list->tabState == 2)
            {
                list->nextFocusable = id;
                list->tabState = 3;
            }
            else if (list->tabState == 1)
            {
                if (list->firstFocusable == -1)
                    list->firstFocusable = id;
                if (id == state.keyboardControl)
                {
                    list->tabState = 2;
                    list->hasKeyboardControl = true;
                }
                else
                    list->previousFocusable = id;
            }
            list->lastFocusable = id;
        }
        else if (id == state.keyboardControl)
        {
            list->tabState = 2;
            list->hasKeyboardControl = true;
        }
    }

    if (rect != nullptr && event.m_Type != GUIInputEvent::kLayout && focusable && list->cursor > 0)
        list->ids.data()[list->cursor - 1].rect = *rect;

    if (state.pendingControlName != nullptr)
    {
        SetNamedControl(state, *state.pendingControlName, id);
        ONDREL_DELETE(state.pendingControlName, kMemEditorGui);
        state.pendingControlName = nullptr;
    }
    return id;
}

int32_t GetFilteredEventType(const DisplayGUIState& state, const GUIInputEvent& event)
{
    const int32_t type = event.m_Type;
    if (state.enabled == 1)
    {
        if (state.clip.IsMouseInClip())
            return type;
        switch (type)
        {
            case GUIInputEvent::kMouseDown:
            case GUIInputEvent::kMouseUp:
            case GUIInputEvent::kDragUpdated:
            case GUIInputEvent::kDragPerform:
            case GUIInputEvent::kContextClick:
                return GUIInputEvent::kIgnore;
            default:
                return type;
        }
    }
    if (type == GUIInputEvent::kRepaint || type == GUIInputEvent::kLayout || type == GUIInputEvent::kUsed)
        return type;
    return GUIInputEvent::kIgnore;
}

int32_t GetEventTypeForControl(const DisplayGUIState& state, const GUIInputEvent& event, int32_t id)
{
    const int32_t hot = state.shared->hotControl;
    if (hot == 0)
        return GetFilteredEventType(state, event);
    const int32_t type = event.m_Type;
    const bool enabled = state.enabled == 1;
    const bool inside = state.clip.IsMouseInClip();
    if (type > GUIInputEvent::kMouseLeaveWindow)
        return type;
    switch (type)
    {
        case GUIInputEvent::kMouseDown:
        case GUIInputEvent::kMouseUp:
        case GUIInputEvent::kMouseMove:
        case GUIInputEvent::kMouseDrag:
        case GUIInputEvent::kMouseEnterWindow:
        case GUIInputEvent::kMouseLeaveWindow:
            return enabled && (inside || id == hot) ? type : GUIInputEvent::kIgnore;
        case GUIInputEvent::kKeyDown:
        case GUIInputEvent::kKeyUp:
        case GUIInputEvent::kScrollWheel:
            return enabled && (inside || id == hot || id == state.keyboardControl) ? type : GUIInputEvent::kIgnore;
        default:
            return type;
    }
}

void SetHotControl(int32_t id)
{
    // The managed capture calls may throw; the hot control changes all the same.
    ScriptingExceptionPtr exception = nullptr;
    if (id != 0)
    {
        if (GetIMGUIScriptingClasses()->takeCapture != nullptr)
            ModuleScripting::TakeCapture(&exception);
    }
    else if (GetIMGUIScriptingClasses()->removeCapture != nullptr)
        ModuleScripting::RemoveCapture(&exception);
    GetSharedGUIState().hotControl = id;
}

int32_t GetHotControl()
{
    return GetSharedGUIState().hotControl;
}

void CycleKeyboardFocus(DisplayGUIState& state, const dynamic_array<ScriptGUIState*>& lists, bool forward)
{
    const int count = static_cast<int>(lists.size());
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (lists[i]->hasKeyboardControl)
        {
            found = i;
            break;
        }
    int32_t result = 0;
    if (count > 0)
    {
        if (forward)
        {
            if (found >= 0 && lists[found]->nextFocusable != -1)
                result = lists[found]->nextFocusable;
            else
            {
                const int start = found >= 0 ? (found + 1) % count : 0;
                for (int step = 0; step < count; ++step)
                {
                    const ScriptGUIState* list = lists[(start + step) % count];
                    if (list->firstFocusable != -1)
                    {
                        result = list->firstFocusable;
                        break;
                    }
                }
            }
        }
        else
        {
            if (found >= 0 && lists[found]->previousFocusable != -1)
                result = lists[found]->previousFocusable;
            else
            {
                const int start = found > 0 ? found - 1 : count - 1;
                for (int step = 0; step < count; ++step)
                {
                    const ScriptGUIState* list = lists[(start - step + count) % count];
                    if (list->lastFocusable != -1)
                    {
                        result = list->lastFocusable;
                        break;
                    }
                }
            }
        }
    }
    state.keyboardControl = result;
}

void SetNextControlName(DisplayGUIState& state, const core::string& name)
{
    if (state.pendingControlName == nullptr)
        state.pendingControlName = ONDREL_NEW(core::string, kMemEditorGui)(name);
    else
        *state.pendingControlName = name;
}

void FocusNamedControl(DisplayGUIState& state, const core::string& name)
{
    GUIWindowList* windows = state.windows;
    if (state.namedControls != nullptr)
    {
        auto it = state.namedControls->find(name);
        if (it != state.namedControls->end())
        {
            state.keyboardControl = it->second.id;
            if (windows != nullptr && (windows->modalWindow == nullptr || windows->modalWindow->id == it->second.windowID))
                windows->focusedWindow = it->second.windowID;
            return;
        }
    }
    state.keyboardControl = 0;
    if (windows != nullptr && (windows->modalWindow == nullptr || windows->modalWindow->id == -1))
        windows->focusedWindow = -1;
}

bool DoButtonControl(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, const GUIStyle& style)
{
    const int32_t id = GetControlID(state, kButtonHint, 0, &rect);
    GUIInputEvent& event = state.Event();
    const bool inside = MouseInside(event, rect);
    switch (GetEventTypeForControl(state, event, id))
    {
        case GUIInputEvent::kMouseDown:
            if (inside)
            {
                SetHotControl(id);
                event.m_Type = GUIInputEvent::kUsed;
            }
            return false;
        case GUIInputEvent::kMouseUp:
            if (state.shared->hotControl == id)
            {
                SetHotControl(0);
                event.m_Type = GUIInputEvent::kUsed;
                if (inside)
                {
                    state.changed = 1;
                    return true;
                }
            }
            return false;
        case GUIInputEvent::kMouseDrag:
            if (state.shared->hotControl == id)
                event.m_Type = GUIInputEvent::kUsed;
            return false;
        case GUIInputEvent::kKeyDown:
            if (event.m_Character == 32 && id == state.keyboardControl)
            {
                event.m_Type = GUIInputEvent::kUsed;
                state.changed = 1;
                return true;
            }
            return false;
        case GUIInputEvent::kRepaint:
            style.DrawWithControlID(state, rect, content, id, false);
            return false;
        default:
            return false;
    }
}

void DoLabelControl(DisplayGUIState& state, const Rectf& rect, const GUIContentRecord& content, const GUIStyle& style)
{
    if (state.Event().m_Type == GUIInputEvent::kRepaint)
        style.Draw(state, rect, content, false, false, false, false);
}

void SetGUISuspended()
{
    GetSharedGUIState().suspended = true;
}

void ClearGUISuspended()
{
    GetSharedGUIState().suspended = false;
}
