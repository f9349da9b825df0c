// A recording device that also answers vertex declarations: every request is kept (its channel
// description) and answered with a distinct non-null token, so code that caches declarations
// can be checked for what it asked and how often. The token is never dereferenced. Requests may
// come from any thread (they are counted under a lock); the rest is the recording device's.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Tests/Support/RecordingGfxDevice.h"

class DeclarationRecordingDevice : public RecordingGfxDevice
{
public:
    // Room reserved up front, so that requests allocate nothing (tests count allocations).
    DeclarationRecordingDevice() { m_Requests.reserve(4096); }

    void* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(layout);
        return TokenFor(m_Requests.size() - 1);
    }

    static void* TokenFor(size_t request) { return reinterpret_cast<void*>(uintptr_t(0x10000) + request * 16); }
    size_t GetRequestCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests.size();
    }
    ChannelInfoArray GetRequest(size_t index)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests.at(index);
    }

private:
    std::mutex m_Mutex;
    std::vector<ChannelInfoArray> m_Requests;
};
