// The stored form of a Shader: the named object's fields, the parsed form, the program-data table
// and blob of every shader compiler platform, the dependency list and the baked flag. Reading
// decompresses only the running platform's slice into the shader's program data; the table and
// the blob live in temporary arrays of the one call. Any thread that reads or writes the object.
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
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

// Decompresses the slice into the program data, which ends with exactly the stored length or
// empty (with one error) when the slice is not what its lengths say.
void DecompressShaderProgramData(IDecompressor& decompressor, const dynamic_array<uint8_t>& blob, dynamic_array<uint8_t>& programData,
    uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset, uint32_t platform)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= blob.size())
        return;
    // Checked in 64 bits: the slice must lie in the blob and could have been made by LZ4.
    if (uint64_t(offset) + compressedLength > blob.size() ||
        decompressedLength > uint64_t(compressedLength) * kMaxLz4Expansion + kMaxLz4ExpansionSlack)
    {
        programData.clear_and_free();
        ReportUnpackFailure(platform);
        return;
    }
    programData.resize_uninitialized(decompressedLength);
    uint64_t sourceSize = compressedLength;
    uint64_t destinationSize = decompressedLength;
    const bool decompressed = decompressor.Decompress(blob.data() + offset, sourceSize, programData.data(), destinationSize);
    if (!decompressed || destinationSize != decompressedLength)
    {
        programData.clear_and_free();
        ReportUnpackFailure(platform);
    }
}

// The unpack step: the running platform's slice, when the table has one.
void UnpackProgramData(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
    const dynamic_array<uint32_t>& compressedLengths, const dynamic_array<uint32_t>& decompressedLengths, const dynamic_array<uint8_t>& blob,
    dynamic_array<uint8_t>& programData)
{
    if (platforms.empty())
        return;
    IDecompressor* decompressor = CreateDecompressor(kProgramDataCompression, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    const uint32_t index = FindShaderCompilerPlatformIndex(platforms);
    if (index < decompressedLengths.size())
    {
        const uint32_t platform = index < platforms.size() ? platforms[index] : kShaderCompilerPlatformNone;
        // The other arrays are read only where they have the entry.
        if (index >= offsets.size() || index >= compressedLengths.size())
            ReportUnpackFailure(platform);
        else
            DecompressShaderProgramData(*decompressor, blob, programData, decompressedLengths[index], compressedLengths[index], offsets[index],
                platform);
    }
    ONDREL_DELETE(decompressor, kMemTempAlloc);
}
} // namespace ShaderTransferDetail

uint32_t FindShaderCompilerPlatformIndex(const dynamic_array<uint32_t>& platforms)
{
    const int renderer = ShaderTransferDetail::CurrentRendererKind();
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatformForRenderer(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return static_cast<uint32_t>(i);
    ReportLogMessage(Format("Desired shader compiler platform %u is not available in shader blob", platform), 0, "", 0, kLogModeError, 0);
    return 0;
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
                UnpackProgramData(platforms, offsets, compressedLengths, decompressedLengths, compressedBlob, m_ProgramData);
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
