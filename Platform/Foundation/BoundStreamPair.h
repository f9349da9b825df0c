// A bound stream pair of the framework stand-in: what is written to the output end is read from
// the input end, through a buffer of fixed size. A write takes what fits and answers the count; a
// reader that finds the buffer empty can ask to be told when more arrives (the URL connection
// pauses its upload until then). Either end may be used from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/NSObject.h"

struct BoundStreamBuffer;

class NSInputStream : public NSObject
{
public:
    explicit NSInputStream(std::shared_ptr<BoundStreamBuffer> buffer) : m_Buffer(std::move(buffer)) {}
    const char* ClassName() const override { return "NSInputStream"; }

    enum class ReadResult { kData, kEmpty, kEnd };
    /// Copies up to `capacity` bytes out. kEmpty (with `read` 0) when nothing is buffered yet and
    /// the writer is open: then `onData` (when given) is called once, from the writer's thread, as
    /// soon as bytes arrive or the writer closes. kEnd once the writer closed and all was read.
    ReadResult Read(uint8_t* bytes, size_t capacity, size_t& read, std::function<void()> onData = nullptr);

private:
    std::shared_ptr<BoundStreamBuffer> m_Buffer;
};

class NSOutputStream : public NSObject
{
public:
    explicit NSOutputStream(std::shared_ptr<BoundStreamBuffer> buffer) : m_Buffer(std::move(buffer)) {}
    const char* ClassName() const override { return "NSOutputStream"; }

    void Open() { m_Open = true; }
    /// The bytes taken (what fits in the buffer); -1 when the stream is not open or closed.
    long Write(const uint8_t* bytes, size_t length);
    /// Ends the data: the reader sees the end after the buffered bytes.
    void Close();

private:
    ~NSOutputStream() override;
    std::shared_ptr<BoundStreamBuffer> m_Buffer;
    bool m_Open = false;
    bool m_Closed = false;
};

/// A pair over a buffer of `bufferSize` bytes (at least 1).
void CreateBoundStreamPair(size_t bufferSize, NSRef<NSInputStream>& input, NSRef<NSOutputStream>& output);
