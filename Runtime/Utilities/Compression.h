// The engine's only route to the compression libraries: numbered compression kinds behind small
// compressor and decompressor interfaces. The objects keep no state of their own, so any thread
// may use one; a streaming state belongs to one caller at a time.
#pragma once

#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

// Compression kinds as stored in archive flags (6 bits wide).
enum CompressionKind : uint32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3, // decompressed by the LZ4 decompressor: the same stream format
    kCompressionKindCount = 4,
};

// LZ4 refuses sizes above this on either side.
inline constexpr uint64_t kLz4MaxSize = 2147483646u;
// LZ4's largest input with a defined compress bound.
inline constexpr uint32_t kLz4MaxBoundInput = 0x7E000000u;
// Bytes of the LZMA properties that begin every LZMA buffer and stream.
inline constexpr uint32_t kLzmaPropertiesSize = 5;
// A streamed size nobody stated: the stream must then end with an end marker.
inline constexpr uint64_t kUnknownStreamSize = ~uint64_t(0);
// The largest LZMA dictionary a decoder gets: 64 MiB (archive blocks may state up to 4 GiB). A
// stream whose dictionary, cut to its stated output size, is larger is refused.
inline constexpr uint32_t kLzmaMaxDictionarySize = 64u << 20;

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual CompressionKind GetKind() const = 0;
    // The worst-case output for size input bytes; 0 when size is too large to compress.
    virtual uint32_t GetMaxCompressedSize(uint32_t size) const = 0;
    // destinationSize: capacity in, compressed size out.
    virtual bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t& destinationSize) = 0;
    // Streaming operations no compressor here implements.
    virtual bool ReservedBegin() { return false; }
    virtual void ReservedUpdate() {}
    virtual bool ReservedEnd() { return false; }
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual CompressionKind GetKind() const = 0;
    // Whole-buffer decompression. Both sizes: capacity or length in, bytes used out.
    virtual bool Decompress(const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize) = 0;
    // Prepares (or resets) a streaming state; uncompressedSize is the stream's total output when
    // known, which lets streams without an end marker finish.
    virtual bool CreateState(void*& state, uint64_t uncompressedSize = kUnknownStreamSize) = 0;
    virtual void DestroyState(void* state) = 0;
    // Consumes up to sourceSize bytes and produces up to destinationSize bytes; both receive the
    // numbers used. isFinal: this is the stream's last input.
    virtual bool DecompressStream(void* state, const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize, bool isFinal) = 0;
};

class Lz4Compressor : public ICompressor
{
public:
    CompressionKind GetKind() const override { return kCompressionLz4; }
    uint32_t GetMaxCompressedSize(uint32_t size) const override;
    bool Compress(const void* source, uint64_t sourceSize, void* destination, uint64_t& destinationSize) override;
};

class Lz4Decompressor : public IDecompressor
{
public:
    CompressionKind GetKind() const override { return kCompressionLz4; }
    // sourceSize is left unchanged.
    bool Decompress(const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize) override;
    // LZ4 blocks cannot be streamed: these answer false.
    bool CreateState(void*& state, uint64_t uncompressedSize = kUnknownStreamSize) override;
    void DestroyState(void* state) override;
    bool DecompressStream(void* state, const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize, bool isFinal) override;
};

class LzmaDecompressor : public IDecompressor
{
public:
    CompressionKind GetKind() const override { return kCompressionLzma; }
    // The source begins with the 5 property bytes; sourceSize receives the bytes consumed + 5.
    bool Decompress(const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize) override;
    bool CreateState(void*& state, uint64_t uncompressedSize = kUnknownStreamSize) override;
    void DestroyState(void* state) override;
    // The first call of a state takes the 5 property bytes from the input.
    bool DecompressStream(void* state, const void* source, uint64_t& sourceSize, void* destination, uint64_t& destinationSize, bool isFinal) override;
};

// A decompressor for kind allocated under label (free it with ONDREL_DELETE and the same label);
// null for kind 0 and, with a logged error, for a kind this player cannot decompress.
IDecompressor* CreateDecompressor(uint32_t kind, MemLabelId label);
