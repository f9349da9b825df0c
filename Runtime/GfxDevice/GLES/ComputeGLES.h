// The OpenGL ES device's compute side: the lazy memory-barrier tracker (every resource records when
// a shader last wrote it, every barrier kind when it was last issued; a barrier goes out only when
// a use needs one), the eight random-write target slots, and the compute constant buffers. Used
// by the thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ComputeShaderTypes.h"

class BufferGLES;
class DataBufferGLES;
class GLWrapperGLES;

/// The barrier kinds, in the order of their GL bits.
enum BarrierKindGLES : int
{
    kBarrierVertexAttribArray = 0,
    kBarrierElementArray,
    kBarrierUniform,
    kBarrierTextureFetch,
    kBarrierShaderImageAccess,
    kBarrierCommand,
    kBarrierPixelBuffer,
    kBarrierTextureUpdate,
    kBarrierBufferUpdate,
    kBarrierFramebuffer,
    kBarrierTransformFeedback,
    kBarrierAtomicCounter,
    kBarrierShaderStorage,
    kBarrierKindCount
};

/// The barriers a draw, an indirect draw and a dispatch may need.
constexpr uint32_t kBarrierMaskDrawGLES = 15407;
constexpr uint32_t kBarrierMaskDrawIndirectGLES = 15471;
constexpr uint32_t kBarrierMaskDispatchGLES = 14380;

/// The GL bit of a barrier kind (0 outside the table).
inline GLbitfield GetBarrierBitGLES(int kind)
{
    static constexpr GLbitfield kBits[kBarrierKindCount] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    return kind >= 0 && kind < kBarrierKindCount ? kBits[kind] : 0;
}

class BarrierTrackerGLES
{
public:
    /// Device start: the write counter is 1, nothing issued or pending.
    void Reset();
    /// A barrier of the kind now, unless one was issued after the write.
    void IssueIfWritten(GLWrapperGLES& wrapper, uint64_t writeTime, int kind);
    /// Marks the kind pending when the write is newer than its last barrier.
    void MarkIfWritten(uint64_t writeTime, int kind)
    {
        if (kind >= 0 && kind < kBarrierKindCount && writeTime > m_Issued[kind])
            m_Pending |= GetBarrierBitGLES(kind);
    }
    /// Issues the pending barriers the next operation's mask selects; the mask returns to draws.
    /// Inline for the common case of every draw: nothing pending.
    void Flush(GLWrapperGLES& wrapper)
    {
        if (!m_Enabled)
            return;
        if ((m_Pending & m_Mask) != 0)
            IssuePending(wrapper);
        ++m_WriteCounter;
        m_Mask = kBarrierMaskDrawGLES;
    }
    void SetNextMask(uint32_t mask) { m_Mask = mask; }
    uint64_t GetWriteCounter() const { return m_WriteCounter; }
    uint32_t GetPending() const { return m_Pending; }
    uint32_t GetMask() const { return m_Mask; }
    /// Benchmarks only: with the tracker off, flushing does nothing.
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    void IssuePending(GLWrapperGLES& wrapper);

    uint64_t m_WriteCounter = 1;
    uint64_t m_Issued[kBarrierKindCount] = {};
    uint32_t m_Pending = 0;
    uint32_t m_Mask = kBarrierMaskDrawGLES;
    bool m_Enabled = true;
};

/// What the compute side of the device keeps.
struct ComputeStateGLES
{
    static constexpr int kRandomWriteSlots = 8;
    struct RandomWriteSlot
    {
        TextureID texture;
        GfxBuffer* buffer = nullptr;
    };

    BarrierTrackerGLES barriers;
    RandomWriteSlot randomWrites[kRandomWriteSlots];
    int randomWriteHighest = -1;
    // Compute constant buffers by handle.
    std::map<uintptr_t, DataBufferGLES*> constantBuffers;
    // The emulated append/consume counters: one shared atomic-counter buffer of 256 slots and the
    // buffer whose counter lives in each slot.
    static constexpr int kCounterSlots = 256;
    DataBufferGLES* counterBuffer = nullptr;
    BufferGLES* counterOwners[kCounterSlots] = {};
};
