// The sample array pool: two managed float arrays that the script audio callbacks borrow on the
// kit's mixer thread instead of allocating one per call: the script-PCM array (4096 floats) and
// the filter array (DSP buffer length × the larger of the output and maximum input channel
// counts), beside which a block of the output's channel count is pooled as well (what a filter in
// the mix receives). Each kind has its own mutex; a borrower holds the matching mutex for the whole managed call.
// Owned by the audio manager, which refreshes it on the main thread (when the pool is made and
// each time the script assemblies are loaded); refreshing takes the filter mutex, then the
// script-PCM mutex.
#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

class SampleArrayPool
{
public:
    static constexpr size_t kScriptPCMArrayLength = 4096;

    SampleArrayPool() = default;
    ~SampleArrayPool();
    SampleArrayPool(const SampleArrayPool&) = delete;
    SampleArrayPool& operator=(const SampleArrayPool&) = delete;

    /// Makes both arrays anew for these output numbers (none without a managed runtime).
    void Refresh(unsigned int dspBufferLength, int outputChannels, int maxInputChannels);
    /// Drops both arrays.
    void Clear();

    Mutex& GetScriptPCMMutex() { return m_ScriptPCMMutex; }
    Mutex& GetFilterMutex() { return m_FilterMutex; }
    /// With the matching mutex held: the pooled array when it has this length, else a new array
    /// of the length for this borrow only (null without a managed runtime).
    ScriptingArrayPtr BorrowScriptPCMArray(size_t length);
    ScriptingArrayPtr BorrowFilterArray(size_t length);

    /// The pooled arrays' lengths (0 while there is none).
    size_t GetScriptPCMArrayLength() const { return m_ScriptPCM.length; }
    size_t GetFilterArrayLength() const { return m_Filter.length; }

private:
    struct Pooled
    {
        ScriptingObjectHandle handle;
        size_t length = 0;
    };
    static void Fill(Pooled& pooled, size_t length);
    static ScriptingArrayPtr Borrow(Pooled& pooled, size_t length);

    Mutex m_FilterMutex;
    Mutex m_ScriptPCMMutex;
    Pooled m_ScriptPCM;
    Pooled m_Filter;
    Pooled m_FilterBlock; ///< DSP buffer length × output channels, when that differs from m_Filter
};
