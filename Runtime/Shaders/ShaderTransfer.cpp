// The stored form of a Shader: the named object's fields, the parsed form, the program-data table
// and blob of every shader compiler platform, the dependency list and the baked flag. Reading
// decompresses only the running platform's slice into the shader's program data; the table and
// the blob live in temporary arrays of the one call. Any thread that reads or writes the object.
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/Format.h"

namespace ShaderTransferDetail
{
constexpr uint32_t kProgramDataCompression = kCompressionLz4HC;
// LZ4 cannot expand a block by more than this; a stored length beyond it is corrupt.
constexpr uint64_t kMaxLz4Expansion = 255;
constexpr uint64_t kMaxLz4ExpansionSlack = 16;

void ReportUnpackFailure(uint32_t platform)
{
    ReportLogMessage(Format("Failed to decompress shader program data for platform %u", platform), 0, "", 0, kLogModeError, 0);
}

int CurrentRendererKind()
{
    GfxDevice* device = GetUncheckedBackendGfxDevice();
    if (device == nullptr)
        device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

// The program-data table: one entry per platform in each of its four arrays.
struct ProgramDataTable
{
    const uint32_t* platforms = nullptr;
    size_t platformCount = 0;
    const uint32_t* offsets = nullptr;
    size_t offsetCount = 0;
    const uint32_t* compressedLengths = nullptr;
    size_t compressedLengthCount = 0;
    const uint32_t* decompressedLengths = nullptr;
    size_t decompressedLengthCount = 0;
};

// The running platform's slice of the blob, [offset, offset + compressed length), with its
// lengths; `found` is false when the table has no usable entry (nothing to unpack).
struct ProgramDataSlice
{
    bool found = false;
    uint32_t platform = kShaderCompilerPlatformNone;
    uint32_t offset = 0;
    uint32_t compressedLength = 0;
    uint32_t decompressedLength = 0;
};

ProgramDataSlice FindProgramDataSlice(const ProgramDataTable& table)
{
    ProgramDataSlice slice;
    if (table.platformCount == 0)
        return slice;
    const uint32_t index = FindShaderCompilerPlatformIndex(table.platforms, table.platformCount);
    if (index >= table.decompressedLengthCount)
        return slice;
    slice.platform = index < table.platformCount ? table.platforms[index] : kShaderCompilerPlatformNone;
    // The other arrays are read only where they have the entry.
    if (index >= table.offsetCount || index >= table.compressedLengthCount)
    {
        ReportUnpackFailure(slice.platform);
        return slice;
    }
    slice.found = true;
    slice.offset = table.offsets[index];
    slice.compressedLength = table.compressedLengths[index];
    slice.decompressedLength = table.decompressedLengths[index];
    return slice;
}

// Whether the slice holds data and lies in a blob of `blobSize` bytes; a slice that does not,
// or whose lengths LZ4 could not have made, empties the program data with one error.
bool CheckProgramDataSlice(const ProgramDataSlice& slice, size_t blobSize, dynamic_array<uint8_t>& programData)
{
    if (!slice.found || slice.compressedLength == 0 || slice.decompressedLength == 0 || slice.offset >= blobSize)
        return false;
    // Checked in 64 bits: the slice must lie in the blob and could have been made by LZ4.
    if (uint64_t(slice.offset) + slice.compressedLength > blobSize ||
        slice.decompressedLength > uint64_t(slice.compressedLength) * kMaxLz4Expansion + kMaxLz4ExpansionSlack)
    {
        programData.clear_and_free();
        ReportUnpackFailure(slice.platform);
        return false;
    }
    return true;
}

// Decompresses the checked slice (its compressed bytes at `source`) into the program data, which
// ends with exactly the stored length or empty (with one error) when the bytes are not LZ4's.
void DecompressProgramDataSlice(const ProgramDataSlice& slice, const uint8_t* source, dynamic_array<uint8_t>& programData)
{
    static_assert(kProgramDataCompression == kCompressionLz4HC, "program data is decompressed as LZ4");
    Lz4Decompressor decompressor;
    programData.resize_uninitialized(slice.decompressedLength);
    uint64_t sourceSize = slice.compressedLength;
    uint64_t destinationSize = slice.decompressedLength;
    const bool decompressed = decompressor.Decompress(source, sourceSize, programData.data(), destinationSize);
    if (!decompressed || destinationSize != slice.decompressedLength)
    {
        programData.clear_and_free();
        ReportUnpackFailure(slice.platform);
    }
}

// The unpack step: the running platform's slice, when the table has one.
void UnpackProgramData(const ProgramDataTable& table, const dynamic_array<uint8_t>& blob, dynamic_array<uint8_t>& programData)
{
    const ProgramDataSlice slice = FindProgramDataSlice(table);
    if (CheckProgramDataSlice(slice, blob.size(), programData))
        DecompressProgramDataSlice(slice, blob.data() + slice.offset, programData);
}

// One array of the table as the streamed reader stores it (count, values, alignment), read into
// room of its own for the few platforms a shader has.
class StreamedTableArray
{
public:
    static constexpr size_t kInlineCount = 8;

    StreamedTableArray() = default;
    StreamedTableArray(const StreamedTableArray&) = delete;
    StreamedTableArray& operator=(const StreamedTableArray&) = delete;

    void Read(BlockCacheReader& cache)
    {
        SInt32 count = 0;
        cache.Read(count);
        if (!IsStoredCountPlausible<uint32_t>(count, cache.GetBytesLeftInRange()))
        {
            cache.ReportOutOfBounds();
            count = 0;
        }
        m_Size = static_cast<size_t>(count);
        if (m_Size > kInlineCount)
        {
            m_Spill.resize_uninitialized(m_Size);
            m_Data = m_Spill.data();
        }
        cache.Read(m_Data, m_Size * sizeof(uint32_t));
        cache.Align4();
    }
    const uint32_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint32_t m_Inline[kInlineCount] = {};
    uint32_t* m_Data = m_Inline;
    size_t m_Size = 0;
    dynamic_array<uint32_t> m_Spill{kMemTempAlloc};
};

// The streamed reader's form of the table and blob: the four arrays, then only the running
// platform's slice of the blob is decompressed, from the file's block where it lies whole, and
// the rest of the blob is skipped. Reads the same bytes and reports the same faults as reading
// the arrays whole.
void ReadStreamedProgramData(BinaryReadTransfer& transfer, dynamic_array<uint8_t>& programData)
{
    BlockCacheReader& cache = transfer.GetCache();
    StreamedTableArray platforms, offsets, compressedLengths, decompressedLengths;
    platforms.Read(cache);
    offsets.Read(cache);
    compressedLengths.Read(cache);
    decompressedLengths.Read(cache);
    const ProgramDataTable table{platforms.Data(), platforms.Size(), offsets.Data(), offsets.Size(), compressedLengths.Data(),
        compressedLengths.Size(), decompressedLengths.Data(), decompressedLengths.Size()};

    const size_t blobSize = static_cast<size_t>(transfer.ReadCount<uint8_t>());
    const ProgramDataSlice slice = FindProgramDataSlice(table);
    if (!CheckProgramDataSlice(slice, blobSize, programData))
    {
        cache.Skip(blobSize);
        cache.Align4();
        return;
    }
    if (const uint8_t* blob = cache.PeekContiguous(blobSize))
    {
        DecompressProgramDataSlice(slice, blob + slice.offset, programData);
        cache.Skip(blobSize);
    }
    else
    {
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        compressed.resize_uninitialized(slice.compressedLength);
        cache.Skip(slice.offset);
        cache.Read(compressed.data(), compressed.size());
        cache.Skip(blobSize - slice.offset - slice.compressedLength);
        DecompressProgramDataSlice(slice, compressed.data(), programData);
    }
    cache.Align4();
}
} // namespace ShaderTransferDetail

uint32_t FindShaderCompilerPlatformIndex(const uint32_t* platforms, size_t count)
{
    const int renderer = ShaderTransferDetail::CurrentRendererKind();
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatformForRenderer(renderer);
    for (size_t i = 0; i < count; ++i)
        if (platforms[i] == platform)
            return static_cast<uint32_t>(i);
    ReportLogMessage(Format("Desired shader compiler platform %u is not available in shader blob", platform), 0, "", 0, kLogModeError, 0);
    return 0;
}

uint32_t FindShaderCompilerPlatformIndex(const dynamic_array<uint32_t>& platforms)
{
    return FindShaderCompilerPlatformIndex(platforms.data(), platforms.size());
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    using namespace ShaderTransferDetail;
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Only the dependency list holds references.
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsReading())
        {
            // A shader read again after its build gets a parsed form to fill.
            if (m_ParsedForm == nullptr)
                m_ParsedForm = ONDREL_NEW(SerializedShader, kMemShader)();
            transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        }
        else if (m_ParsedForm != nullptr)
            transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        else
        {
            // Built shaders no longer have a parsed form: an empty one keeps the stream readable.
            SerializedShader empty;
            transfer.Transfer(empty, "m_ParsedForm");
        }

        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            ReadStreamedProgramData(transfer, m_ProgramData);
        else
        {
            // The table and the blob exist only for this call; writers and the type tree see them empty.
            dynamic_array<uint32_t> platforms(kMemTempAlloc);
            dynamic_array<uint32_t> offsets(kMemTempAlloc);
            dynamic_array<uint32_t> compressedLengths(kMemTempAlloc);
            dynamic_array<uint32_t> decompressedLengths(kMemTempAlloc);
            dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
            SerializedShaderTransfer::TransferAlignedArray(transfer, platforms, "platforms");
            SerializedShaderTransfer::TransferAlignedArray(transfer, offsets, "offsets");
            SerializedShaderTransfer::TransferAlignedArray(transfer, compressedLengths, "compressedLengths");
            SerializedShaderTransfer::TransferAlignedArray(transfer, decompressedLengths, "decompressedLengths");
            SerializedShaderTransfer::TransferAlignedArray(transfer, compressedBlob, "compressedBlob");
            if constexpr (TransferFunction::IsReading())
                UnpackProgramData({platforms.data(), platforms.size(), offsets.data(), offsets.size(), compressedLengths.data(), compressedLengths.size(),
                                      decompressedLengths.data(), decompressedLengths.size()},
                    compressedBlob, m_ProgramData);
        }

        SerializedShaderTransfer::TransferAlignedArray(transfer, m_Dependencies, "m_Dependencies");
        if constexpr (TransferFunction::IsWriting())
        {
            // Stored shaders are always resolved against their dependency list.
            bool baked = true;
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        else
            transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Shader)
