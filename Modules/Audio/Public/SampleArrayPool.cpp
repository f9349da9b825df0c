/*
 * Lends managed float arrays by exact length and allocates a new one when no pooled array fits.
 * Refresh and Clear replace the arrays under both mutexes, while the borrowing methods take no
 * lock: the caller's hold on the matching mutex keeps an array from being released or lent twice
 * at once. A length of 0 marks an empty slot.
 */
#include "Modules/Audio/Public/SampleArrayPool.h"

#include <algorithm>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingStrings.h"

SampleArrayPool::~SampleArrayPool()
{
    Clear();
}

// The length is set only after the new array is held, so a failed allocation leaves the slot empty
// rather than with a stale length.
void SampleArrayPool::Fill(Pooled& pooled, size_t length)
{
    pooled.handle.Release();
    pooled.length = 0;
    ScriptingClassPtr single = GetCommonScriptingClasses().single;
    if (single == nullptr || length == 0)
        return;
    if (ScriptingArrayPtr array = Scripting::NewArray(single, sizeof(float), length))
    {
        pooled.handle.AcquireStrong(array);
        pooled.length = length;
    }
}

ScriptingArrayPtr SampleArrayPool::Borrow(Pooled& pooled, size_t length)
{
    // Without the zero test, a request for 0 floats would match an empty slot and resolve a
    // released handle.
    if (pooled.length == length && pooled.length != 0)
        return static_cast<ScriptingArrayPtr>(pooled.handle.Resolve());
    ScriptingClassPtr single = GetCommonScriptingClasses().single;
    return single != nullptr ? Scripting::NewArray(single, sizeof(float), length) : nullptr;
}

void SampleArrayPool::Refresh(unsigned int dspBufferLength, int outputChannels, int maxInputChannels)
{
    Mutex::AutoLock filterLock(m_FilterMutex);
    Mutex::AutoLock scriptLock(m_ScriptPCMMutex);
    Fill(m_ScriptPCM, kScriptPCMArrayLength);
    const size_t channels = static_cast<size_t>(std::max(0, std::max(outputChannels, maxInputChannels)));
    // With 1024 frames, 2 outputs and 8 inputs this holds 8192 floats, and the block array below
    // holds 2048.
    Fill(m_Filter, static_cast<size_t>(dspBufferLength) * channels);
    // A filter in the mix gets whole blocks at the output's channel count: that length is pooled
    // too, so that the usual block borrows rather than allocates on the mixer thread.
    const size_t blockLength = static_cast<size_t>(dspBufferLength) * static_cast<size_t>(std::max(0, outputChannels));
    if (blockLength != m_Filter.length)
        Fill(m_FilterBlock, blockLength);
    else
        Fill(m_FilterBlock, 0);
}

void SampleArrayPool::Clear()
{
    Mutex::AutoLock filterLock(m_FilterMutex);
    Mutex::AutoLock scriptLock(m_ScriptPCMMutex);
    m_ScriptPCM.handle.Release();
    m_ScriptPCM.length = 0;
    m_Filter.handle.Release();
    m_Filter.length = 0;
    m_FilterBlock.handle.Release();
    m_FilterBlock.length = 0;
}

ScriptingArrayPtr SampleArrayPool::BorrowScriptPCMArray(size_t length)
{
    return Borrow(m_ScriptPCM, length);
}

ScriptingArrayPtr SampleArrayPool::BorrowFilterArray(size_t length)
{
    if (m_FilterBlock.length == length && length != 0)
        return static_cast<ScriptingArrayPtr>(m_FilterBlock.handle.Resolve());
    return Borrow(m_Filter, length);
}
