// The engine's list of displays: at most eight entries that keep their positions as displays come
// and go (the main display is entry 0), each with its rendering size fetched from the shell on first
// use after an update. A change of the list is delivered to scripts once, at the frame's next
// deferred-event delivery. Main thread only.
#pragma once

#include <cstdint>

struct DisplayListEntry
{
    void* display = nullptr; // the shell's screen object; null for an emptied entry
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
};

inline constexpr uint32_t kMaxDisplays = 8;

/// Replaces the list with `count` displays (main first); entries of displays that are gone are
/// emptied in place, new ones take the first emptied entry, else a new one; past eight, dropped.
void UpdateDisplayList(void* const* displays, uint32_t count);
/// The entry, fetching its rendering size from the shell on the first call after an update or a
/// change; null outside 0..count-1 or for an emptied entry.
const DisplayListEntry* GetDisplay(int index);
uint32_t GetDisplayListCount();
/// The display's sizes are stale: the next GetDisplay asks the shell again.
void MarkDisplaySurfaceChanged(void* display);
/// (0, 0, width, height): the screen manager's size for the main display, the entry's otherwise.
void GetDisplayRenderingRect(int index, float rect[4]);
bool IsMainDisplay(int index);
/// No multi-display pointer mapping here: 0, both outputs 0.
int RelativeMouseAt(float x, float y, float* displayX, float* displayY);

/// Sends the list to scripts once after a change; the player loop's deferred-event delivery.
void DeliverDisplayListChange();
/// How a change reaches scripts: the native list, then the managed "Display"."FireDisplaysUpdated"
/// (called directly through the scripting bridge when no hook is set).
struct DisplayListScriptHooks
{
    void (*sendDisplayListToScripts)(const DisplayListEntry* entries, uint32_t count) = nullptr;
    void (*fireDisplaysUpdated)() = nullptr;
};
void SetDisplayListScriptHooks(const DisplayListScriptHooks& hooks);
/// An empty list (tests).
void ResetDisplayList();
