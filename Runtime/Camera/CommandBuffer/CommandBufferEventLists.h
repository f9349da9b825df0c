// The per-event lists of command buffers a camera (25 events) or a light's shared data (6 events)
// holds: per event the attached buffers in order, each with a reference and a 32-bit mask that
// the event's caller ANDs with its own. Main thread; copies may be released anywhere.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

class RenderNodeQueue;
class RenderingCommandBuffer;
struct ShaderPassContext;

inline constexpr int kCameraCommandBufferEventCount = 25;
inline constexpr int kLightCommandBufferEventCount = 6;
// The most events a list may hold.
inline constexpr int kMaxCommandBufferEvents = 25;

class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int eventCount);
    // Releases every buffer of every event.
    ~CommandBufferEventLists();
    // The copy keeps the source's buffers; the source gets copies of them (a light's shared data
    // is copied before it is changed, and the old data must not see the new one's changes).
    CommandBufferEventLists(CommandBufferEventLists& source);
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    int GetEventCount() const { return m_EventCount; }
    bool IsValidEvent(int event) const { return event >= 0 && event < m_EventCount; }
    // Appends a buffer with its mask (one more reference); false for a bad event or a null buffer.
    bool Add(int event, RenderingCommandBuffer* buffer, uint32_t mask = 0xFFFFFFFFu);
    // Removes every attachment of the buffer from the event; how many went.
    int Remove(int event, RenderingCommandBuffer* buffer);
    const dynamic_array<RenderingCommandBuffer*>& GetBuffers(int event) const { return m_Buffers[event]; }
    const dynamic_array<uint32_t>& GetMasks(int event) const { return m_Masks[event]; }

private:
    friend void RemoveAllCommandBuffersAtEvent(CommandBufferEventLists& lists, int event);
    int m_EventCount;
    dynamic_array<RenderingCommandBuffer*> m_Buffers[kMaxCommandBufferEvents];
    dynamic_array<uint32_t> m_Masks[kMaxCommandBufferEvents];
};

// Runs every buffer of the event whose mask meets `mask`, in order, on the graphics queue with
// its own temporaries and the camera target as it is.
void ExecuteCommandBuffersAtEvent(CommandBufferEventLists& lists, int event, uint32_t mask, ShaderPassContext& passContext,
    RenderNodeQueue& queue);
void RemoveAllCommandBuffersAtEvent(CommandBufferEventLists& lists, int event);
void RemoveAllCommandBuffers(CommandBufferEventLists& lists);
int CountCommandBuffers(const CommandBufferEventLists& lists);
void ReleaseAllExecutionResources(CommandBufferEventLists& lists);
