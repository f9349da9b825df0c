/*
 * Turns a parsed shader variant into a run-time SubProgram and later has the graphics device make
 * a GPU program from it. CreateFromSerialized rejects variants the device cannot run, prefers the
 * entry in the shader's program data over the record passed in, and leaves the copying of channels
 * and parameters to CreateFromRecord. The code bytes then wait in the sub-program until
 * EnsureGpuProgram runs on a thread the device accepts. Creation is serialised by one mutex, while
 * readers go through atomic pointers; the program pointer is stored last, so whoever sees it also
 * sees the matching parameters and channels.
 */
#include "Runtime/Shaders/SubProgram.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/BuiltinConstantBuffers.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/SubProgramEntry.h"
#include "Runtime/Utilities/Format.h"

namespace SubProgramDetail
{
// Marks a record that carries its own code and parameters, so no program data is looked up for it.
constexpr uint32_t kNoBlobIndex = 0xFFFFFFFFu;
// Tiers 0 to 2 tie a record to that one device tier; 3 and above, and negative values, run on
// every tier.
constexpr int kTierAny = 3;
// Attribute targets 12 to 27 are the vertex attribute slots 0 to 15.
constexpr int kFirstAttributeTarget = 12;
constexpr int kLastAttributeTarget = 27;
constexpr char kInstancingBufferPrefix[] = "OndrelInstancing";

// Pairs an engine-filled buffer with the warning for a size mismatch.
struct BuiltinBufferCheck
{
    // Index into g_BuiltinConstantBuffers.
    int table;
    // Takes the expected size, the found size and the shader name, in that order.
    const char* message;
};
// The engine-filled buffers a Metal program may declare, in the order they are compared.
const BuiltinBufferCheck kBuiltinBufferChecks[] = {
    {kBuiltinCBStereoGlobals,
        "Expected size of OndrelStereoGlobals constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work."},
    {kBuiltinCBStereoEyeIndex,
        "Expected size of OndrelStereoEyeIndex constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work."},
    {kBuiltinCBStereoEyeIndices,
        "Expected size of OndrelStereoEyeIndices constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work."},
    {kBuiltinCBDrawCallInfo,
        "Expected size of OndrelDrawCallInfo constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work."},
};

GfxDevice* Device()
{
    return GetGfxDevice();
}

// Having no device at all counts as the null device, so the warning about absent program data
// stays quiet in both cases.
bool IsNullDevice()
{
    GfxDevice* device = Device();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

void Warn(const core::string& text, const Shader& shader)
{
    ReportLogMessage(text.c_str(), 0, "", 0, kLogModeWarning, shader.GetInstanceID(), 0, nullptr);
}

// Classifies by name prefix first, on every renderer; the built-in table is consulted on Metal
// only. `roundedSize` must already be the multiple of 16 that CreateFromRecord computes, because
// it is compared for equality with the built-in size.
int ConstantBufferKind(const ConstantBuffer& buffer, FastPropertyName name, int roundedSize, const Shader& shader)
{
    // The `- 1` drops the terminator, leaving 16 characters to compare. The length test comes
    // first so that a shorter name is never read past its end; "OndrelInstancing_Props" matches.
    if (buffer.m_Name.size() >= sizeof(kInstancingBufferPrefix) - 1 &&
        std::equal(kInstancingBufferPrefix, kInstancingBufferPrefix + sizeof(kInstancingBufferPrefix) - 1, buffer.m_Name.c_str()))
        return kConstantBufferInstancing;
    GfxDevice* device = Device();
    if (device == nullptr || device->GetRenderer() != kGfxRendererMetal)
        return kConstantBufferOrdinary;
    for (const BuiltinBufferCheck& check : kBuiltinBufferChecks)
    {
        const BuiltinConstantBuffer& builtin = g_BuiltinConstantBuffers[check.table];
        // An index of -1 marks a built-in without a name; skipping it keeps it from matching a
        // buffer whose own name index is -1.
        if (builtin.name.index == -1 || builtin.name.index != name.index)
            continue;
        // With a built-in size of 32, any declared size from 17 to 32 matches, since all of them
        // round to 32.
        if (roundedSize == builtin.size)
            return kConstantBufferBuiltin;
        // A buffer with the right name but another size is treated as an ordinary one, so the
        // engine's layout is not assumed for it.
        Warn(Format(check.message, builtin.size, roundedSize, shader.GetShaderName().c_str()), shader);
        return kConstantBufferOrdinary;
    }
    return kConstantBufferOrdinary;
}

// A direct device is used by its owner thread only; a device client routes what it is given.
bool DeviceAcceptsCallsFromThisThread()
{
    // When the current device is not the backend itself, calls go through a client and any thread
    // will do; the same answer is given when there is no backend. Only a direct device needs the
    // ownership test.
    GfxDevice* real = GetUncheckedBackendGfxDevice();
    if (real == nullptr || GetUncheckedGfxDevice() != real)
        return true;
    return IsRealGfxDeviceThreadOwner();
}

// `ownCode` is the record's code when the caller gives it up (a record parsed for this call only):
// it moves into the sub-program instead of being copied.
SubProgram* CreateFromRecord(const SerializedSubProgram& record, SubProgram::UsedPropertyList* usedList, const Shader& shader,
    dynamic_array<UInt8>* ownCode)
{
    // The record's names enter the build-time array; the pass is not published yet.
    GpuProgramParameters::NameIdSet* used = usedList != nullptr ? &usedList->GetBuilding() : nullptr;
    // Held by a unique_ptr because the limit checks below return null halfway; the partly filled
    // sub-program is then destroyed, and only the final release hands it to the caller.
    std::unique_ptr<SubProgram> program(ownCode != nullptr
            ? new SubProgram(shader.GetShaderName(), record.m_GpuProgramType, std::move(*ownCode), usedList, record.m_KeywordSet)
            : new SubProgram(shader.GetShaderName(), record.m_GpuProgramType, record.m_ProgramCode, usedList, record.m_KeywordSet));

    int32_t* slots = program->GetAttributeSlots();
    // Target 14 stored for source 2 gives slots[2] = 2. A binding with either number out of range
    // is skipped and its slot stays -1; if a source occurs twice, the later binding wins.
    for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
        if (channel.source >= 0 && channel.source < SubProgram::kAttributeSlotCount && channel.target >= kFirstAttributeTarget &&
            channel.target <= kLastAttributeTarget)
            slots[channel.source] = channel.target - kFirstAttributeTarget;
    // A record without a source map gets bit 0, so the channel mask is not zero.
    program->SetSourceChannels(record.m_Channels.m_SourceMap != 0 ? static_cast<uint32_t>(record.m_Channels.m_SourceMap) : 1u);

    GpuProgramParameters& parameters = program->GetParameters();
    AddGpuProgramVectorAndMatrixParams(parameters, record.m_MatrixParams, record.m_VectorParams, -1, -1, used);

    if (!record.m_ConstantBuffers.empty())
    {
        dynamic_array<GpuConstantBuffer>& buffers = parameters.GetConstantBuffers();
        buffers.reserve(record.m_ConstantBuffers.size());
        GfxDevice* device = Device();
        for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
        {
            const ConstantBuffer& source = record.m_ConstantBuffers[i];
            GpuConstantBuffer buffer(kMemShader);
            buffer.name.Init(source.m_Name.c_str());
            // Rounds up to a multiple of 16: 20 + 15 = 35, masked to 32. The sum is done in 64
            // bits, so a size near the 32-bit maximum cannot overflow; it is clamped to
            // 0x7FFFFFF0, the largest multiple of 16 that fits, and a negative size ends at 0.
            const int64_t rounded = (static_cast<int64_t>(source.m_Size) + 15) & ~int64_t(15);
            buffer.size = static_cast<int32_t>(std::clamp<int64_t>(rounded, 0, 0x7FFFFFF0));
            // Bindings are matched to buffers by name and the first match wins; without a match,
            // bindIndex keeps the value it was constructed with.
            for (const BufferBinding& binding : record.m_ConstantBufferBindings)
            {
                if (binding.m_Name == source.m_Name)
                {
                    buffer.bindIndex = binding.m_Index;
                    break;
                }
            }
            // Needs both the name and the rounded size, so it has to follow their assignment.
            buffer.kind = ConstantBufferKind(source, buffer.name, buffer.size, shader);
            // The buffer has to be in the list before its parameters are added, because they are
            // addressed by its position `cb`. From here on the copy in the list is filled, not the
            // local `buffer`.
            buffers.push_back(buffer);
            // The key combines the name index with the rounded size; null and 0 mean that no
            // contents are passed along.
            if (device != nullptr)
                device->UpdateConstantBuffer(MakeConstantBufferKey(buffer.name.index, static_cast<uint32_t>(buffer.size)), nullptr, 0);
            const int cb = static_cast<int>(i);
            parameters.GetConstantBuffers()[i].valueParams.reserve(source.m_VectorParams.size() + source.m_MatrixParams.size());
            AddGpuProgramVectorAndMatrixParams(parameters, source.m_MatrixParams, source.m_VectorParams, cb, -1, used);
            dynamic_array<GpuStructParameter>& structs = parameters.GetConstantBuffers()[i].structParams;
            structs.reserve(source.m_StructParams.size());
            for (const StructParameter& s : source.m_StructParams)
            {
                GpuStructParameter target(kMemShader);
                target.name.Init(s.m_Name.c_str());
                target.index = s.m_Index;
                target.structSize = s.m_StructSize;
                target.arraySize = s.m_ArraySize;
                target.members.reserve(s.m_VectorMembers.size() + s.m_MatrixMembers.size());
                structs.push_back(target);
            }
            // A second loop, because members are added by struct index: struct j must already
            // stand at position j of the list filled above.
            for (size_t j = 0; j < source.m_StructParams.size(); ++j)
                AddGpuProgramVectorAndMatrixParams(parameters, source.m_StructParams[j].m_MatrixMembers, source.m_StructParams[j].m_VectorMembers,
                    cb, static_cast<int>(j), used);
        }
    }

    for (const TextureParameter& t : record.m_TextureParams)
        parameters.AddTextureParam(t.m_Name.c_str(), t.m_Index, t.m_SamplerIndex, t.m_MultiSampled, t.m_Dim, used);
    // A program that binds more than the device has is not made (one warning per message).
    const auto exceeds = [&shader](size_t count, int limit, const char* what) {
        // A count equal to the limit passes: with a limit of 16, 16 textures are fine and 17
        // reject the variant. A negative limit counts as 0, which keeps the cast to size_t from
        // turning it into a huge number.
        if (count <= static_cast<size_t>(std::max(limit, 0)))
            return false;
        ReportLogMessageOnce(Format("Shader '%s' uses %d %s, more than the %d supported by the current graphics device.",
                                 shader.GetShaderName().c_str(), static_cast<int>(count), what, limit),
            kLogModeWarning, shader.GetInstanceID());
        return true;
    };
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Checked after the parameters are added, so the count is of what the description holds rather
    // than of the record's list.
    if (exceeds(parameters.GetTextureParams().size(), caps.maxTexUnits, "texture parameters"))
        return nullptr;
    for (const UAVParameter& u : record.m_UAVParams)
        parameters.AddUAVParam(u.m_Name.c_str(), u.m_Index, u.m_OriginalIndex, used);
    if (exceeds(parameters.GetUAVParams().size(), caps.maxRandomWrites, "random write textures"))
        return nullptr;
    dynamic_array<GpuSamplerParameter>& samplers = parameters.GetSamplers();
    samplers.clear();
    for (const SamplerParameter& s : record.m_Samplers)
    {
        GpuSamplerParameter sampler;
        sampler.bindPoint = static_cast<uint32_t>(s.bindPoint);
        sampler.sampler = s.sampler;
        samplers.push_back(sampler);
    }
    for (const BufferBinding& b : record.m_BufferParams)
        parameters.AddBufferParam(b.m_Name.c_str(), b.m_Index, used, -1, -1);
    // Comes last, once every parameter, buffer and sampler is in the description.
    parameters.MakeReady();
    return program.release();
}

// One mutex shared by all sub-programs. As a function-local static it is constructed on first use,
// which the language makes thread-safe.
std::mutex& GpuProgramCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace SubProgramDetail

// The parameter description exists from construction on and is only ever swapped for another
// non-null one, so GetParameters can dereference it without a test until the destructor runs.
SubProgram::SubProgram(const core::string& shaderName, int programType, const dynamic_array<UInt8>& code, UsedPropertyList* usedProperties,
    const ShaderKeywordSet& keywords)
    : m_Parameters(ONDREL_NEW(GpuProgramParameters, kMemShader)()), m_Keywords(keywords), m_ProgramType(programType), m_Code(kMemDynamicArray),
      m_ShaderName(shaderName.c_str(), shaderName.size(), kMemString), m_UsedProperties(usedProperties)
{
    // The array has no default values, and -1 is what marks a source channel the program does not
    // read.
    for (int32_t& slot : m_AttributeSlots)
        slot = -1;
    m_Code.assign(code.begin(), code.end());
}

SubProgram::SubProgram(const core::string& shaderName, int programType, dynamic_array<UInt8>&& code, UsedPropertyList* usedProperties,
    const ShaderKeywordSet& keywords)
    : m_Parameters(ONDREL_NEW(GpuProgramParameters, kMemShader)()), m_Keywords(keywords), m_ProgramType(programType), m_Code(kMemDynamicArray),
      m_ShaderName(shaderName.c_str(), shaderName.size(), kMemString), m_UsedProperties(usedProperties)
{
    for (int32_t& slot : m_AttributeSlots)
        slot = -1;
    // m_Code is still empty here, so the swap hands the caller's bytes over without a copy and
    // leaves the caller an empty array.
    m_Code.swap(code);
}

// Releases the program, the current description and the retired one. They go through the device
// while there is one; otherwise they are deleted directly.
SubProgram::~SubProgram()
{
    GpuProgram* program = m_GpuProgram.exchange(nullptr, std::memory_order_acq_rel);
    GpuProgramParameters* parameters = m_Parameters.exchange(nullptr, std::memory_order_acq_rel);
    if (GfxDevice* device = GetGfxDevice())
    {
        if (program != nullptr)
            device->DestroyGpuProgram(program);
        device->DestroyGpuProgramParameters(parameters);
        if (m_RetiredParameters != nullptr)
            device->DestroyGpuProgramParameters(m_RetiredParameters);
        return;
    }
    // The program supplies its own memory label, while descriptions use kMemShader, the label the
    // constructors allocate them with.
    if (program != nullptr)
        ONDREL_DELETE(program, program->GetMemoryLabel());
    ONDREL_DELETE(parameters, kMemShader);
    if (m_RetiredParameters != nullptr)
        ONDREL_DELETE(m_RetiredParameters, kMemShader);
}

bool SubProgram::HasSupportedGpuProgram() const
{
    const GpuProgram* program = GetGpuProgram();
    // A program that reports itself unsupported is published too, so a non-null pointer alone does
    // not mean it can be used.
    return program != nullptr && program->IsSupported();
}

// True means that the thread was allowed to create, not that a program exists: the device may have
// made none. Callers that need a usable program ask HasSupportedGpuProgram afterwards.
bool SubProgram::EnsureGpuProgram()
{
    if (GetGpuProgram() != nullptr)
        return true;
    if (!SubProgramDetail::DeviceAcceptsCallsFromThisThread())
    {
        AssertMsg(false, "A GPU program was to be created on a thread that does not own the graphics device; it is not created.");
        return false;
    }
    CreateGpuProgram();
    return true;
}

// Tests for a program before and again after taking the lock, so the usual case of an existing
// program costs one atomic load.
void SubProgram::CreateGpuProgram()
{
    if (GetGpuProgram() != nullptr)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // One maker at a time, so that a sub-program's code is read and its results installed by one
    // thread only; making programs is rare, and readers never take the lock.
    std::lock_guard<std::mutex> making(SubProgramDetail::GpuProgramCreationMutex());
    // Another thread may have finished while this one waited. By then m_Code has been cleared, so
    // going on would hand the device empty code.
    if (GetGpuProgram() != nullptr)
        return;
    GpuProgramCreateInfo info;
    info.shaderName = m_ShaderName.c_str();
    // Property names the device finds in the program are gathered here and published in one go
    // further down.
    GpuProgramParameters::NameIdSet collected(kMemTempAlloc);
    info.nameIds = &collected;
    // The eight slots are packed in groups of four: slot 6 lands in channels[1][2].
    for (int i = 0; i < kAttributeSlotCount; ++i)
        info.channels[i / 4][i % 4] = m_AttributeSlots[i];
    // No shader-compiler extension is registered on this platform.
    info.callerFlag = 0;
    // Besides returning the program, the call can fill in `info`: the names, a replacement
    // description and a channel mask are read back from it below.
    GpuProgram* program = device->CreateGpuProgram(m_ProgramType, m_Code, info);
    if (program != nullptr && program->IsSupported())
    {
        device->SetGpuProgramName(program, m_ShaderName.c_str());
        for (int i = 0; i < kAttributeSlotCount; ++i)
            program->m_Channels[i] = m_AttributeSlots[i];
    }
    // Without a program nothing is published, but a description the device did hand back still has
    // to be destroyed here. m_Code is not cleared on this path, so a later call tries again.
    if (program == nullptr)
    {
        if (info.resultParameters != nullptr)
            device->DestroyGpuProgramParameters(info.resultParameters);
        return;
    }
    // Everything a reader takes together with the program is in place before the program is
    // published: a thread that sees the program sees its description and channels. The
    // description it replaces may still be read by a thread that took it a moment ago, so it is
    // kept until the sub-program goes (a program is made once, so at most one is kept). The
    // pass's used properties are read the same way (the main thread's state-hash filter), so
    // the names this program reads go into a new merged block, never into the one in use.
    if (m_UsedProperties != nullptr && !collected.empty())
        m_UsedProperties->Publish(collected.data(), collected.size());
    if (info.resultParameters != nullptr)
    {
        GpuProgramParameters* replaced = m_Parameters.exchange(info.resultParameters, std::memory_order_acq_rel);
        if (m_RetiredParameters != nullptr)
            device->DestroyGpuProgramParameters(m_RetiredParameters);
        m_RetiredParameters = replaced;
    }
    // A value of -1 means that none was reported and the record's channels stay; anything else
    // replaces them.
    if (info.reportedValue != -1)
        SetSourceChannels(static_cast<uint32_t>(info.reportedValue));
    // The release store pairs with the acquire load in GetGpuProgram; moving it above the
    // exchanges would let a reader combine the new program with the old description.
    m_GpuProgram.store(program, std::memory_order_release);
    // The bytes have served their purpose once the program is stored, so GetCode returns an empty
    // array from now on.
    m_Code.clear();
    // Passes remember the binding of their last choice: one made before this program was
    // complete is stale now.
    InvalidateShaderProgramChoices();
}

// Cheap tests come first: tier, requirements and program type are judged before any entry is
// parsed. A variant that cannot run gives null without a warning; unreadable or absent program
// data warns and falls back to the record itself.
SubProgram* SubProgram::CreateFromSerialized(const SerializedSubProgram& record, UsedPropertyList* used, const Shader& shader)
{
    using namespace SubProgramDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (record.m_ShaderHardwareTier >= 0 && record.m_ShaderHardwareTier < kTierAny && record.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    // Every required bit must be among the device's: requirements 5 against capabilities 1 leave
    // 4, so the variant is rejected.
    if ((record.m_ShaderRequirements & ~caps.shaderCaps) != 0)
        return nullptr;
    if (record.m_BlobIndex != kNoBlobIndex)
    {
        // Type 0 passes here, since the entry in the program data brings its own type; any other
        // unusable type saves fetching that data.
        if (record.m_GpuProgramType != 0 && !IsGpuProgramTypeUsable(record.m_GpuProgramType))
            return nullptr;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (shader.GetProgramDataBlob(record.m_BlobIndex, data, length))
        {
            // Reads the type from the entry's first words, so an unusable variant is dropped
            // without parsing its code and parameters. A 0 means the type could not be told, and
            // the full parse decides.
            const int entryType = GetSubProgramEntryType(data, data + length);
            if (entryType != 0 && !IsGpuProgramTypeUsable(entryType))
                return nullptr;
            if (std::unique_ptr<SerializedSubProgram> parsed = ParseSubProgramEntry(data, data + length))
            {
                // A parsed record has every tier, no requirements and no blob index, so only its
                // program type is left to check; its code is this call's to give away.
                if (!IsGpuProgramTypeUsable(parsed->m_GpuProgramType))
                    return nullptr;
                return CreateFromRecord(*parsed, used, shader, &parsed->m_ProgramCode);
            }
            Warn(Format("Failed to load GpuProgram from binary shader data in '%s'.", shader.GetShaderName().c_str()), shader);
        }
        else if (!IsNullDevice())
            Warn(Format("Failed to find expected binary shader data in '%s'.", shader.GetShaderName().c_str()), shader);
    }
    // Reached without a blob index or when the program data failed. Type 0 gets no exemption here,
    // because no entry is left to supply another.
    if (!IsGpuProgramTypeUsable(record.m_GpuProgramType))
        return nullptr;
    return CreateFromRecord(record, used, shader, nullptr);
}

// CheckGpuProgramUsable answers 0 for a type that can run, hence the comparison.
bool IsGpuProgramTypeUsable(int programType)
{
    return CheckGpuProgramUsable(programType) == 0;
}

// Vectors pass on their component count and matrices their row count; the two indices go through
// unchanged and select the list that receives them.
void AddGpuProgramVectorAndMatrixParams(GpuProgramParameters& parameters, const std::vector<MatrixParameter>& matrices,
    const std::vector<VectorParameter>& vectors, int constantBuffer, int structIndex, GpuProgramParameters::NameIdSet* used)
{
    for (const VectorParameter& v : vectors)
        parameters.AddVectorParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, constantBuffer, structIndex, used);
    for (const MatrixParameter& m : matrices)
        parameters.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, constantBuffer, structIndex, used);
}
