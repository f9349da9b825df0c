/*
 * Turns a shader data blob into a Metal program and later feeds that program its parameter values.
 * Creation keeps the source text and compiles the variant without remapping at once; other
 * variants compile when their key is first requested and are then cached on the program. At draw
 * setup, one cursor runs through a packed values block: loose values, one group per constant
 * buffer, textures, buffers, samplers. Each step must leave the cursor exactly at the start of the
 * next section, so even values that are not used have to be walked.
 */
#include "Runtime/GfxDevice/Metal/MetalGpuProgram.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/HalfFloat.h"
#include "Runtime/Utilities/Format.h"

namespace MetalGpuProgramDetail
{
// The constructor of the global instance registers the factory during static initialization,
// before any code asks for a program by family.
struct Registration
{
    Registration() { SetGpuProgramCreateFunc(kGpuProgramFamilyMetal, &CreateGpuProgramMetal); }
} g_Registration;

// Copies byte by byte because the address need not be aligned to four; the result is in the
// machine's byte order.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// Bytes of one element of a value parameter in the values block, by its sorted position.
uint32_t ValueElementBytes(size_t index, int scalars, int vectors)
{
    // Relies on the order scalars, vectors, matrices. With 2 scalars and 3 vectors, index 1 takes
    // 4 bytes, index 4 takes 16 and index 5 takes 64.
    return index < size_t(scalars) ? 4u : index < size_t(scalars + vectors) ? 16u : 64u;
}

// Walks one value group; calls write(parameter, floats, floatCount) for each record. False
// (reported) when a record names no parameter or carries more elements than it has.
template<class Write>
bool WalkValueGroup(const uint8_t*& cursor, const GpuProgramParameters::ValueParameterArray& list, int scalars, int vectors,
    Write&& write)
{
    for (;;)
    {
        // The low half is the parameter index, the high half the element count: 0x00030002 means
        // three elements of parameter 2. If that is a vector, 48 bytes of data follow.
        const uint32_t header = ReadU32(cursor);
        cursor += 4;
        const uint32_t index = header & 0xFFFFu;
        if (index == kGpuValuesSectionEnd)
            return true;
        const uint32_t count = header >> 16;
        // Must precede the callback, which indexes the list and trusts the count. After a failure
        // the cursor rests behind the bad header, not at a group boundary.
        if (index >= list.size() || count > uint32_t(list[index].ElementCount()))
        {
            ErrorString(Format("Metal: shader values record %u (%u elements) does not fit the program's parameters", index, count));
            return false;
        }
        const uint32_t elementBytes = ValueElementBytes(index, scalars, vectors);
        write(list[index], elementBytes, reinterpret_cast<const float*>(cursor), count);
        cursor += size_t(elementBytes) * count;
    }
}
} // namespace MetalGpuProgramDetail

// ---- the program ---------------------------------------------------------------------------------
GpuProgramMetal::GpuProgramMetal() : GpuProgram(kMemNewDelete), m_Functions(kMemHashMap)
{
    m_ImplementationKind = kImplementationMetal;
}

GpuProgramMetal::~GpuProgramMetal() = default;

bool GpuProgramMetal::CreateFromShaderSource(int programType, const char* entryName, const char* source, size_t sourceLength)
{
    m_Stage = programType == kGpuProgramMetalVertex ? 1 : 2;
    m_Source.assign(source, sourceLength);
    m_EntryName = entryName;
    // Compiling now exposes a broken shader at load time. The blob factory ignores the return
    // value, so failure reaches its caller through m_NotSupported.
    if (GetFunction(kNoRemapKey) != nullptr)
        return true;
    m_NotSupported = 1;
    return false;
}

bool GpuProgramMetal::CreateFromSource(int stage, const std::string& source, const char* entryName)
{
    return CreateFromShaderSource(stage == 1 ? kGpuProgramMetalVertex : kGpuProgramMetalFragment, entryName, source.data(), source.size());
}

// The map keeps the reference and the caller gets a borrowed pointer. Null means no source, a
// failed compile or a missing entry point; none of these is cached, so the next call with that key
// tries again.
MTLFunction* GpuProgramMetal::GetFunction(uint64_t remapKey)
{
    if (const NSRef<MTLFunction>* cached = m_Functions.Find(remapKey))
        return cached->Get();
    if (m_Source.empty())
        return nullptr;
    NSRef<MTLLibrary> library = CompileMetalLibrary(m_Source.data(), m_Source.size(), true, remapKey);
    if (!library)
        return nullptr;
    NSRef<MTLFunction> function = GetMetalFunction(library.Get(), m_EntryName.c_str());
    if (!function)
        return nullptr;
    m_Functions.Insert(remapKey, function);
    return function.Get();
}

// Layout: a 4-byte source offset, the terminated entry name from byte 4, then source up to the
// end. For the name "main0" the smallest offset is 10, and a 110-byte blob then holds 100 bytes of
// source. A program object is returned even when the data is malformed.
GpuProgram* CreateGpuProgramMetal(int programType, const dynamic_array<uint8_t>& blob, GpuProgramCreateInfo&)
{
    GpuProgramMetal* program = ONDREL_NEW(GpuProgramMetal, kMemNewDelete)();
    if (blob.empty())
        return program;
    const uint8_t* data = blob.data();
    const size_t size = blob.size();
    const uint32_t sourceOffset = size >= 4 ? MetalGpuProgramDetail::ReadU32(data) : 0;
    // The entry name needs its terminator before the source, and the source must start inside.
    const void* terminator = size > 4 && sourceOffset > 4 && sourceOffset <= size ? std::memchr(data + 4, 0, sourceOffset - 4) : nullptr;
    // An offset equal to the size passes the terminator search but leaves no source, so it is
    // rejected here.
    if (size < 5 || sourceOffset >= size || terminator == nullptr)
    {
        ErrorString(Format("Metal: shader program data of %zu bytes is malformed (source offset %u)", size, sourceOffset));
        program->m_NotSupported = 1;
        return program;
    }
    program->CreateFromShaderSource(programType, reinterpret_cast<const char*>(data + 4), reinterpret_cast<const char*>(data + sourceOffset),
        size - sourceOffset);
    return program;
}

NSRef<MTLLibrary> CompileMetalLibrary(const char* source, size_t length, bool fastMath, uint64_t remapKey)
{
    auto options = MakeNSRef<MTLCompileOptions>();
    options->fastMathEnabled = fastMath;
    std::string text;
    if (remapKey != kNoRemapKey)
    {
        // The key packs sixteen 4-bit entries, lowest first: 0xFEDCBA9876543210 gives 0 to 7 for
        // XLT_REMAP_I and 8 to 15 for XLT_REMAP_O.
        int entries[16];
        for (int i = 0; i < 16; ++i)
            entries[i] = int((remapKey >> (4 * i)) & 0xF);
        const auto defines = Format("#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}",
            entries[0], entries[1], entries[2], entries[3], entries[4], entries[5], entries[6], entries[7], entries[8], entries[9],
            entries[10], entries[11], entries[12], entries[13], entries[14], entries[15]);
        // The defines go first so that the whole source can see them.
        text = std::string(defines.c_str()) + "\n" + std::string(source, length);
    }
    else
        text.assign(source, length);
    NSRef<MTLCompileError> error;
    NSRef<MTLLibrary> library = GetMetalBackendDevice() != nullptr ? GetMetalBackendDevice()->NewLibraryWithSource(text, options.Get(), &error)
                                                                   : MTLLibrary::Compile(text, &error, fastMath);
    // An error object is only logged, since Metal can also report warnings this way; whether
    // compilation succeeded is decided by the library being null or not.
    if (error)
    {
        const std::string& description = error->LocalizedDescription();
        ConsoleWrite(0, "%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(), error->LocalizedFailureReason().c_str());
        ConsoleWrite(0, "%s", text.c_str());
    }
    return library;
}

NSRef<MTLFunction> GetMetalFunction(MTLLibrary* library, const char* name)
{
    NSRef<MTLFunction> function = library != nullptr ? library->NewFunctionWithName(name) : nullptr;
    if (!function)
        ConsoleWrite(0, "Metal: Failed to get shader entry point '%s'\n", name);
    return function;
}

// ---- values --------------------------------------------------------------------------------------
size_t SetConstantValue(int dataType, const float* source, int count, uint8_t* out)
{
    // Output is packed without padding, so three halves give 6 bytes; the total lets the caller
    // append the next element.
    size_t bytes = 0;
    for (int i = 0; i < count; ++i)
    {
        float value;
        std::memcpy(&value, source + i, 4);
        switch (dataType)
        {
        case 0:
            std::memcpy(out + bytes, &value, 4), bytes += 4;
            break;
        case 2:
            out[bytes++] = value != 0.0f ? 1 : 0;
            break;
        case 3:
        {
            const uint16_t half = FloatToHalf(value);
            std::memcpy(out + bytes, &half, 2), bytes += 2;
            break;
        }
        case 4:
        {
            // Truncation toward zero; values outside the type saturate instead of being undefined.
            const float clamped = std::isnan(value) ? 0.0f : std::fmax(-32768.0f, std::fmin(32767.0f, value));
            const int16_t s = int16_t(clamped);
            std::memcpy(out + bytes, &s, 2), bytes += 2;
            break;
        }
        default:
        {
            // 2147483520 is the largest float below 2^31. A limit of 2147483647 would round up to
            // 2^31 as a float and overflow the conversion.
            const float clamped = std::isnan(value) ? 0.0f : std::fmax(-2147483648.0f, std::fmin(2147483520.0f, value));
            const int32_t n = int32_t(clamped);
            std::memcpy(out + bytes, &n, 4), bytes += 4;
            break;
        }
        }
    }
    return bytes;
}

const uint8_t* GpuProgramMetal::ApplyParameters(GfxDeviceMetal& device, const GpuProgramParameters& parameters, const uint8_t* values) const
{
    using namespace MetalGpuProgramDetail;
    // Null is also the failure result below. Failing midway does not undo constants already
    // written for earlier buffers.
    if (values == nullptr)
        return nullptr;
    MetalConstantBufferState& constants = device.GetConstantBufferState();
    const uint8_t* cursor = values;
    // Values outside any constant buffer have no place on Metal: skipped.
    if (!WalkValueGroup(cursor, parameters.GetValueParams(), parameters.GetScalarCount(), parameters.GetVectorCount(),
            [](const GpuValueParameter&, uint32_t, const float*, uint32_t) {}))
        return nullptr;

    std::vector<uint8_t> large;
    for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
    {
        const int record = constants.FindBuffer(MakeConstantBufferKey(buffer.name.index, buffer.size));
        auto write = [&](const GpuValueParameter& parameter, uint32_t elementBytes, const float* data, uint32_t count) {
            // Returning here drops the value but not the walk, which still moves the cursor past
            // its data.
            if (record == -1 || parameter.index < 0)
                return;
            const uint32_t floatsPerElement = elementBytes / 4;
            // Three columns count as four, since Metal's three-component vectors take the room of
            // four.
            const uint32_t used = parameter.IsMatrix() || elementBytes == 64 ? 16 : parameter.columnCount == 1 || elementBytes == 4 ? 1
                : parameter.columnCount == 2                                                                                   ? 2
                                                                                                                               : 4;
            // These widths must match what SetConstantValue writes, as they size the output. Three
            // two-column half elements need 3 * 2 * 2 = 12 bytes, although each occupies four
            // floats in the block.
            const uint32_t typeBytes = parameter.dataType == 2 ? 1 : parameter.dataType == 3 || parameter.dataType == 4 ? 2 : 4;
            const size_t bytes = size_t(count) * used * typeBytes;
            uint8_t stack[2000];
            uint8_t* out = stack;
            // 31 float matrices (1984 bytes) fit on the stack, 32 (2048) do not. The vector lives
            // outside the loop so its storage is reused.
            if (bytes > sizeof(stack))
                large.resize(bytes), out = large.data();
            size_t written = 0;
            // The minimum keeps a matrix parameter stored in a smaller record from reading into
            // the next element; fewer bytes than reserved may then be written, hence the upload
            // uses the written count.
            for (uint32_t e = 0; e < count; ++e)
                written += SetConstantValue(parameter.dataType, data + size_t(e) * floatsPerElement, int(std::min(used, floatsPerElement)),
                    out + written);
            constants.WriteConstants(record, uint32_t(parameter.index), out, uint32_t(written));
        };
        if (buffer.kind != kConstantBufferOrdinary)
        {
            // Built-in and instancing buffers carry an empty group.
            if (ReadU32(cursor) != kGpuValuesSectionEnd)
            {
                ErrorString("Metal: shader values of an engine-filled constant buffer are malformed");
                return nullptr;
            }
            cursor += 4;
            continue;
        }
        if (!WalkValueGroup(cursor, buffer.valueParams, buffer.scalarCount, buffer.vectorCount, write))
            return nullptr;
    }

    // Textures bind through the device; their samplers follow the buffers.
    cursor = BindTexturesFromValues(cursor, device, m_Stage);
    for (;;)
    {
        // The list end is a lone word with no id after it, so it is tested before the id is read.
        const uint32_t index = ReadU32(cursor);
        cursor += 4;
        if (index == kGpuValuesBufferListEnd)
            break;
        const uint32_t id = ReadU32(cursor);
        cursor += 4;
        if (index >= parameters.GetBufferParams().size())
        {
            ErrorString(Format("Metal: shader values name buffer parameter %u, which the program does not have", index));
            return nullptr;
        }
        // A zero id binds nothing, but its pair has already been consumed.
        if (id != 0)
            device.BindComputeBufferToStage(ComputeBufferID(id), parameters.GetBufferParams()[index].index, m_Stage, false);
    }
    return BindSamplersFromValues(cursor, device, m_Stage);
}
