// Whole-file reads of the framework stand-in (the platform's data-with-contents-of-file), for
// the property lists, profiles and scripts the stand-ins read, and data objects over bytes they do
// not copy, whose deallocator runs when the last reference goes (on that thread). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Foundation/NSObject.h"

class NSData : public NSObject
{
public:
    using Deallocator = std::function<void(void* bytes, size_t length)>;
    /// Wraps the bytes without copying; `deallocator` (may be empty) is called once with them when
    /// the data is released.
    static NSRef<NSData> DataWithBytesNoCopy(void* bytes, size_t length, Deallocator deallocator);
    const char* ClassName() const override { return "NSData"; }
    const void* Bytes() const { return m_Bytes; }
    size_t Length() const { return m_Length; }

protected:
    ~NSData() override;

private:
    NSData(void* bytes, size_t length, Deallocator deallocator) : m_Bytes(bytes), m_Length(length), m_Deallocator(std::move(deallocator)) {}
    void* m_Bytes;
    size_t m_Length;
    Deallocator m_Deallocator;
};

/// Reads the file into `out`. False when it cannot be opened or read, or holds more than
/// `maximumSize` bytes (then `out` holds at most maximumSize + 1 bytes).
bool ReadContentsOfFile(const std::string& path, std::string& out, uint64_t maximumSize = UINT64_MAX);
