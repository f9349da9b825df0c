// The shadow stack: per attached thread, the managed frames entered through
// mirrak_runtime_invoke, the bindings and MR_FRAME. Each thread touches only its own stack.
#pragma once

#include <cstdint>
#include <vector>

namespace mr {

struct MethodInfo;

struct ShadowFrameRecord {
    const MethodInfo* m_Method = nullptr;
    const char* m_File = nullptr;  // null when unknown
    int32_t m_Line = 0;
    const char* m_Binding = nullptr;  // the internal-call name, for a binding's frame
};

inline constexpr uint32_t kMaxShadowFrames = 1024;

class ShadowStack {
public:
    // Returns the depth before the push, for PopTo.
    uint32_t Push(const MethodInfo* method, const char* file, int32_t line, const char* binding = nullptr)
    {
        const uint32_t depth = m_Depth;
        if (depth < kMaxShadowFrames)
            m_Frames[depth] = {method, file, line, binding};
        m_Depth = depth + 1;  // frames past the capacity are counted, not recorded
        return depth;
    }
    void Pop()
    {
        if (m_Depth)
            --m_Depth;
    }
    // Back to the depth a Push returned (frames leave in the reverse order of their pushes). A
    // plain store: a call's pop does not wait for its push's store of the depth.
    void PopTo(uint32_t depth) { m_Depth = depth; }
    uint32_t Depth() const { return m_Depth; }
    // The frames, innermost first, leaving out the `skip` innermost ones.
    std::vector<ShadowFrameRecord> Capture(uint32_t skip) const;

private:
    // First, beside the outermost frames: placed after the frames, at a multiple of 4 KiB from
    // the first one, a read of the depth would wait on the outermost frame's stores.
    uint32_t m_Depth = 0;  // may pass kMaxShadowFrames; frames beyond it are not recorded
    ShadowFrameRecord m_Frames[kMaxShadowFrames];
};

namespace detail {
// Set while the thread is attached (ManagedThreads); read on every managed call.
extern constinit thread_local ShadowStack* t_ShadowStack;
}  // namespace detail

// The calling thread's stack, or null on a thread that is not attached.
inline ShadowStack* CurrentShadowStack()
{
    return detail::t_ShadowStack;
}

// Pushes a frame for its scope.
class ShadowFrame {
public:
    explicit ShadowFrame(const MethodInfo* method, const char* file = nullptr, int32_t line = 0) : m_Stack(CurrentShadowStack())
    {
        if (m_Stack)
            m_Depth = m_Stack->Push(method, file, line);
    }
    // The frame of a binding: its internal-call name and the place of the call.
    ShadowFrame(const char* binding, const char* file, int32_t line) : m_Stack(CurrentShadowStack())
    {
        if (m_Stack)
            m_Depth = m_Stack->Push(nullptr, file, line, binding);
    }
    ~ShadowFrame()
    {
        if (m_Stack)
            m_Stack->PopTo(m_Depth);
    }
    ShadowFrame(const ShadowFrame&) = delete;
    ShadowFrame& operator=(const ShadowFrame&) = delete;

private:
    ShadowStack* m_Stack;
    uint32_t m_Depth = 0;
};

// The current stack of the calling thread, leaving out its innermost frame (the frame of the
// method asking); empty on an unattached thread.
std::vector<ShadowFrameRecord> CaptureCurrentStack(uint32_t skip = 1);

}  // namespace mr

#define MR_FRAME_CONCAT_INNER(a, b) a##b
#define MR_FRAME_CONCAT(a, b) MR_FRAME_CONCAT_INNER(a, b)
// At the top of a longer managed method: a frame with the method record, file and line.
#define MR_FRAME(method)                                                                                 \
    ::mr::ShadowFrame MR_FRAME_CONCAT(mrFrame, __LINE__)(method, __FILE__, static_cast<int32_t>(__LINE__))
