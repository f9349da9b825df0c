// Collects the messages of the memory and thread layer for the duration of a test. Named apart
// from the engine log's LogCapture: two classes of one name in one test program break the
// one-definition rule (the linker keeps one destructor for both).
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryLogSink.h"

class MemoryLogCapture
{
public:
    struct Message
    {
        std::string text;
        int mode;
    };

    MemoryLogCapture() { SetMemoryLogCaptureHook(&MemoryLogCapture::Hook, this); }
    ~MemoryLogCapture() { SetMemoryLogCaptureHook(nullptr, nullptr); }

    int Count(const char* fragment) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        int n = 0;
        for (const Message& m : m_Messages)
            if (m.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<Message> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages;
    }

private:
    static void Hook(const char* message, int mode, void* self)
    {
        MemoryLogCapture* capture = static_cast<MemoryLogCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Messages.push_back(Message{message, mode});
    }

    mutable std::mutex m_Mutex;
    std::vector<Message> m_Messages;
};
