// Read buffers for the clips served under the private video scheme, pooled by size class for
// reuse after the media framework lets go of them. Class k holds buffers of 128 KiB << k (eight
// classes, 128 KiB to 16 MiB); a one-second timer that runs only while buffers are pooled ages them
// and frees those that stay idle: a class of nine or more sheds its oldest once they are two ticks
// old, a lone buffer goes once its age passes 9. Process-wide; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VideoReadBufferPool
{
inline constexpr int kClassCount = 8;
inline constexpr uint64_t kSmallestBuffer = 131072;
inline constexpr uint64_t kLargestBuffer = kSmallestBuffer << (kClassCount - 1);

/// The class whose buffers hold `length` bytes: lengths of 0 to 128 KiB are class 0; -1 above 16 MiB.
int ClassOf(uint64_t length);
/// The bytes a class's buffers have.
inline uint64_t ClassBytes(int sizeClass)
{
    return kSmallestBuffer << sizeClass;
}

/// A buffer of at least `length` bytes (a whole class buffer; above 16 MiB one of exactly that size,
/// never pooled); null when the memory cannot be had.
uint8_t* Acquire(uint64_t length);
/// Gives a buffer back; `length` is the number of data bytes it carries (0 and at most its size).
/// Buffers with more than 16 MiB of data are freed at once.
void Release(uint8_t* buffer, uint64_t length);
/// The deallocator shape of the data objects the buffers are handed out in.
void ReleaseData(void* buffer, size_t length);

/// Starts or stops the trim timer to match the pooled count.
void UpdateTrimTimer();
/// One tick of the trim timer.
void Trim();

/// Buffers pooled in all classes, and in one.
int PooledCount();
int PooledCountInClass(int sizeClass);
/// Ages of a class's entries, oldest first, into `ages` (at most `capacity`); the number of entries.
int AgesInClass(int sizeClass, uint32_t* ages, int capacity);
bool IsTrimTimerRunning();
/// Frees every pooled buffer and stops the timer (tests, and the engine's cleanup).
void FreeAll();
} // namespace VideoReadBufferPool
