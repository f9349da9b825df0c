/*
 * Keeps a fixed table of displays whose indexes stay stable while displays come and go.
 * UpdateDisplayList edits the table, marks the sizes stale and raises a change flag; GetDisplay
 * asks the shell for a size when a stale entry is next read, and DeliverDisplayListChange lowers
 * the flag and tells scripts. The delivery function enters the player loop through the initialize
 * and cleanup registration.
 */
#include "PlatformDependent/iPhonePlayer/DisplayList.h"

#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
// count is the number of positions in use so far, not of connected displays: it grows up to
// kMaxDisplays and falls only in ResetDisplayList. Positions below it may hold a null display.
// fetched[i] says that the size in entries[i] is current.
struct EngineDisplayList
{
    uint32_t count = 0;
    DisplayListEntry entries[kMaxDisplays];
    bool fetched[kMaxDisplays] = {};
    bool changed = false;
    DisplayListScriptHooks hooks;
};
EngineDisplayList g_DisplayList;

// Gives the position or -1. Null is never found, so an emptied entry cannot pass for a match.
int FindDisplayListEntry(void* display)
{
    for (uint32_t i = 0; i < g_DisplayList.count; ++i)
        if (display != nullptr && g_DisplayList.entries[i].display == display)
            return static_cast<int>(i);
    return -1;
}

// The list's change reaches scripts in the frame's deferred-message phase.
void InstallDisplayListDelivery(void*)
{
    GetPlayerLoopCallbacks().phases[kPlayerLoopPlayerMessagesSlot] = &DeliverDisplayListChange;
}

void RemoveDisplayListDelivery(void*)
{
    PlayerLoopPhaseFunction& slot = GetPlayerLoopCallbacks().phases[kPlayerLoopPlayerMessagesSlot];
    // Cleared only while it still holds this function, so a callback installed over it survives
    // cleanup.
    if (slot == &DeliverDisplayListChange)
        slot = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_DisplayListDeliveryRegistration(&InstallDisplayListDelivery, &RemoveDisplayListDelivery, 1);
} // namespace

// Removal comes before insertion, so a new display can take a position freed by the same call.
// With A, B, C listed and A, C, D passed, B's entry 1 is emptied, A and C stay at 0 and 2, D lands
// in 1 and the count remains 3.
void UpdateDisplayList(void* const* displays, uint32_t count)
{
    if (displays == nullptr)
        count = 0;
    EngineDisplayList& list = g_DisplayList;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        bool kept = false;
        for (uint32_t j = 0; j < count && !kept; ++j)
            kept = list.entries[i].display == displays[j];
        if (!kept)
            list.entries[i] = DisplayListEntry();
    }
    for (uint32_t j = 0; j < count; ++j)
    {
        void* display = displays[j];
        // Duplicates in the input drop out here too: the first occurrence is already listed when
        // the second is looked up.
        if (display == nullptr || FindDisplayListEntry(display) >= 0)
            continue;
        int slot = -1;
        for (uint32_t i = 0; i < list.count && slot < 0; ++i)
            if (list.entries[i].display == nullptr)
                slot = static_cast<int>(i);
        if (slot < 0 && list.count < kMaxDisplays)
            slot = static_cast<int>(list.count++);
        if (slot < 0)
            continue; // the list is full: further displays are not listed
        list.entries[slot] = DisplayListEntry();
        list.entries[slot].display = display;
    }
    // Kept displays are refetched as well, and the change flag rises even when the same displays
    // were passed again.
    for (bool& fetched : list.fetched)
        fetched = false;
    list.changed = true;
}

const DisplayListEntry* GetDisplay(int index)
{
    EngineDisplayList& list = g_DisplayList;
    if (index < 0 || static_cast<uint32_t>(index) >= list.count || list.entries[index].display == nullptr)
        return nullptr;
    DisplayListEntry& entry = list.entries[index];
    if (!list.fetched[index])
    {
        Shell::GetDisplayRenderingSize(entry.display, &entry.renderingWidth, &entry.renderingHeight);
        list.fetched[index] = true;
    }
    return &entry;
}

uint32_t GetDisplayListCount()
{
    return g_DisplayList.count;
}

void MarkDisplaySurfaceChanged(void* display)
{
    const int index = FindDisplayListEntry(display);
    if (index >= 0)
        g_DisplayList.fetched[index] = false;
}

void GetDisplayRenderingRect(int index, float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    if (index == 0)
    {
        // Without a screen manager, index 0 falls through to its list entry; with neither, the
        // rectangle stays zero.
        if (ScreenManager* screen = GetScreenManager())
        {
            rect[2] = static_cast<float>(screen->GetWidth());
            rect[3] = static_cast<float>(screen->GetHeight());
            return;
        }
    }
    if (const DisplayListEntry* entry = GetDisplay(index))
    {
        rect[2] = static_cast<float>(entry->renderingWidth);
        rect[3] = static_cast<float>(entry->renderingHeight);
    }
}

bool IsMainDisplay(int index)
{
    return index == 0;
}

int RelativeMouseAt(float, float, float* displayX, float* displayY)
{
    if (displayX != nullptr)
        *displayX = 0.0f;
    if (displayY != nullptr)
        *displayY = 0.0f;
    return 0;
}

void DeliverDisplayListChange()
{
    EngineDisplayList& list = g_DisplayList;
    if (!list.changed)
        return;
    // Lowered before the hooks run, so an update made inside one raises it again for the next
    // delivery.
    list.changed = false;
    if (list.hooks.sendDisplayListToScripts != nullptr)
        list.hooks.sendDisplayListToScripts(list.entries, list.count);
    if (list.hooks.fireDisplaysUpdated != nullptr)
        list.hooks.fireDisplaysUpdated();
    else
        Scripting::InvokeStatic(GetCoreScriptingClasses().fireDisplaysUpdated); // nothing before scripts load
}

void SetDisplayListScriptHooks(const DisplayListScriptHooks& hooks)
{
    g_DisplayList.hooks = hooks;
}

void ResetDisplayList()
{
    const DisplayListScriptHooks hooks = g_DisplayList.hooks;
    g_DisplayList = EngineDisplayList();
    g_DisplayList.hooks = hooks;
}
