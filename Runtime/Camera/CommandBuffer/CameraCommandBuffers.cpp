// A camera's command-buffer events: attaching and removing buffers, and running an event's
// buffers when its loop reaches it. Main thread.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

// Creates the lists on first request. Until then the pointer is null, which the other methods take
// to mean that no buffer is attached.
CommandBufferEventLists& Camera::GetCommandBuffers()
{
    if (m_CommandBuffers == nullptr)
        m_CommandBuffers = ONDREL_NEW(CommandBufferEventLists, kMemRenderer)(kCameraCommandBufferEventCount);
    return *m_CommandBuffers;
}

bool Camera::HasCommandBuffers() const
{
    // Lists that exist may have been emptied by removals, so the pointer alone does not answer the
    // question.
    return m_CommandBuffers != nullptr && CountCommandBuffers(*m_CommandBuffers) != 0;
}

void Camera::AddCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    // Checked before GetCommandBuffers, so a rejected call does not create the lists. The event
    // count itself is already out of range.
    if (buffer == nullptr || event < 0 || event >= kCameraCommandBufferEventCount)
    {
        ErrorStringObject(Format("Camera: cannot attach %s command buffer at event %d (events are 0 to %d)", buffer == nullptr ? "a null" : "a",
                              event, kCameraCommandBufferEventCount - 1),
            GetInstanceID());
        return;
    }
    GetCommandBuffers().Add(event, buffer);
}

// Tests the member directly, because GetCommandBuffers would allocate lists just to remove
// nothing.
void Camera::RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer)
{
    if (m_CommandBuffers != nullptr)
        m_CommandBuffers->Remove(event, buffer);
}

void Camera::RemoveCommandBuffers(int event)
{
    if (m_CommandBuffers != nullptr)
        RemoveAllCommandBuffersAtEvent(*m_CommandBuffers, event);
}

void Camera::RemoveAllCommandBuffers()
{
    // The leading :: selects the free function; without it the name would find this member, which
    // takes no arguments.
    if (m_CommandBuffers != nullptr)
        ::RemoveAllCommandBuffers(*m_CommandBuffers);
}

void Camera::ExecuteCommandBuffers(int event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    if (m_CommandBuffers != nullptr)
        ExecuteCommandBuffersAtEvent(*m_CommandBuffers, event, 0xFFFFFFFFu, passContext, queue);
}

void Camera::DestroyCommandBufferLists()
{
    if (m_CommandBuffers != nullptr)
    {
        ONDREL_DELETE(m_CommandBuffers, kMemRenderer);
        // With the pointer null, a second call does nothing and a later AddCommandBuffer starts
        // with new lists.
        m_CommandBuffers = nullptr;
    }
}
