// The queue of input events the immediate-mode GUI takes: the mouse emulation pushes pointer
// and button events during the frame, the GUI reads and removes them, and the player loop
// clears what is left every frame. A double-ended queue of events in blocks of 64; the
// process's one lives from runtime initialisation to runtime cleanup ("GUIEventManager").
// Main thread only.
#pragma once

#include <cstddef>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/IMGUI/GUIInputEvent.h"

class GUIEventManager
{
public:
    static constexpr size_t kBlockSize = 64;

    GUIEventManager();
    ~GUIEventManager();
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    /// Appends a copy.
    void PushBack(const GUIInputEvent& event);
    /// Moves the front event into `out` and removes it; false (and `out` untouched) when empty.
    bool PopFront(GUIInputEvent& out);
    /// Destroys every event; the blocks are kept for the next frame.
    void Clear();
    int Size() const { return static_cast<int>(m_Count); }
    /// `index` below Size().
    GUIInputEvent& At(int index);
    /// Removes one event; an index outside the queue is ignored.
    void Erase(int index);
    /// The most recently queued event of the display, or null.
    GUIInputEvent* FindLastForDisplay(int displayIndex);

private:
    GUIInputEvent& Slot(size_t position);

    dynamic_array<GUIInputEvent*> m_Blocks; // every block this queue owns, in queue order
    size_t m_Head = 0;                      // position of the front event within the blocks
    size_t m_Count = 0;
};

/// The process's queue; null before runtime initialisation and after cleanup.
GUIEventManager* GetGUIEventManager();
