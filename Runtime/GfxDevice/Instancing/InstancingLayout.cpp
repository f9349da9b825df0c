/*
 * Turns the parameter records of a pass's programs into a table of per-instance values and decides
 * which property blocks fit it. BuildFromPrograms resets the layout, walks each stage's instancing
 * buffers and inserts their arrays in buffer and offset order while tracking the smallest array
 * size. The steps after that build on each other: built-in pairs are combined, the last entry of
 * each buffer is found, a run-time sized maximum is derived from it, and the property kinds are
 * completed and sorted. PropertyKind and CanUsePropertyBlock search that sorted list, so they need
 * a finished build.
 */
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"

#include <algorithm>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace InstancingLayoutDetail
{
const char* NameText(FastPropertyName name)
{
    const char* text = name.GetName();
    return text != nullptr ? text : "";
}

// The value type of a program data type; -1 when instancing cannot write it.
int ValueTypeOfDataType(int dataType)
{
    switch (dataType)
    {
    case 0: return kInstancedFloat;
    case 3: return kInstancedHalf;
    case 1:
    case 5: return kInstancedInt;
    default: return -1;
    }
}

int BuiltinOfName(FastPropertyName name)
{
    // The validity test keeps an invalid name from matching a built-in name that has not been
    // initialised yet.
    for (int i = 0; i < kInstancingBuiltinNamedCount; ++i)
        if (name.IsValid() && GetInstancingBuiltinName(i) == name)
            return i;
    return kInstancingBuiltinNone;
}

// Sorting in CollectPlainUniforms and the binary search in PropertyKind must share this one order.
bool KindLess(const InstancingPropertyKind& a, const InstancingPropertyKind& b)
{
    return a.name.index < b.name.index;
}

void WarnInvalidLayout(FastPropertyName bufferName)
{
    WarningString(Format("Instancing: Invalid instancing buffer layout in cb '%s'.", NameText(bufferName)));
}
} // namespace InstancingLayoutDetail

InstancingLayout::InstancingLayout()
    : m_PropertyKinds(kMemShader), m_ConstantBufferKeys(kMemShader), m_LastEntries(kMemShader), m_Properties(kMemShader)
{
}

void InstancingLayout::Reset()
{
    // Starts from what the device allows; BuildFromPrograms can only turn it off afterwards.
    m_RuntimeSized = (GetInstancingCaps() & kInstancingConstantBufferArrays) != 0;
    m_MaxInstances = -1;
    m_BuiltinMask = 0;
    // A rebuild drops the material sheet, so SetMaterialSheet has to be called after
    // BuildFromPrograms.
    m_MaterialSheet = nullptr;
    m_PropertyKinds.clear();
    m_ConstantBufferKeys.clear_and_free();
    m_LastEntries.clear_and_free();
    m_Properties.clear_and_free();
}

// Returns the key's index, which stays valid during a build because keys are only appended. Name
// and size both make up the key, so the same buffer name with two sizes gives two entries.
int InstancingLayout::FindOrAddKey(ConstantBufferKey key)
{
    for (size_t i = 0; i < m_ConstantBufferKeys.size(); ++i)
        if (m_ConstantBufferKeys[i] == key)
            return static_cast<int>(i);
    m_ConstantBufferKeys.push_back(key);
    return static_cast<int>(m_ConstantBufferKeys.size() - 1);
}

void InstancingLayout::InsertProperty(FastPropertyName name, int bufferIndex, int dataType, int rows, int columns, int stride,
    int offset, FastPropertyName bufferName)
{
    using namespace InstancingLayoutDetail;
    const int valueType = ValueTypeOfDataType(dataType);
    const int components = rows * columns;
    // A stride of 0 means a tightly packed array: a 4 x 4 float matrix gets 4 * 16 = 64 bytes. An
    // unsupported type is measured as float here just to get through the range check.
    const int finalStride = stride != 0 ? stride : InstancedValueTypeSize(valueType < 0 ? 0 : valueType) * components;
    // Offsets, strides and buffer indices live in 16 and 8 bits.
    if (offset < 0 || offset > 0xFFFF || finalStride < 0 || finalStride > 0xFFFF || bufferIndex > 0xFF || components < 0 ||
        components > 0xFF)
    {
        WarnInvalidLayout(bufferName);
        return;
    }

    // Entries stay ordered by (buffer, offset); one already at this place (seen in another stage) wins.
    size_t position = 0;
    while (position < m_Properties.size())
    {
        const InstancedProperty& existing = m_Properties[position];
        const int existingBuffer = static_cast<int>(existing.constantBufferIndex);
        if (existingBuffer > bufferIndex || (existingBuffer == bufferIndex && existing.offset >= offset))
            break;
        ++position;
    }
    // Returning here also skips the mask and the kind list, so a value declared alike in two
    // stages is recorded once.
    if (position < m_Properties.size() && static_cast<int>(m_Properties[position].constantBufferIndex) == bufferIndex &&
        m_Properties[position].offset == offset)
        return;

    InstancedProperty entry;
    entry.name = name;
    entry.constantBufferIndex = static_cast<uint32_t>(bufferIndex);
    entry.builtin = static_cast<uint32_t>(BuiltinOfName(name));
    entry.merged = 0;
    if (valueType < 0)
    {
        // Kept as a placeholder: the fill warns about it each time it runs.
        entry.valueType = kInstancedFloat;
        entry.shape = kInstancedScalar;
        entry.components = 0;
        entry.offset = 0;
        entry.stride = 0;
        m_Properties.insert(m_Properties.begin() + position, entry);
        return;
    }
    entry.valueType = static_cast<uint32_t>(valueType);
    // More than one row makes a matrix whatever the column count: 4 x 4 is a matrix of 16
    // components, 1 x 4 a vector of 4, 1 x 1 a scalar.
    entry.shape = rows > 1 ? kInstancedMatrix : columns != 1 ? kInstancedVector : kInstancedScalar;
    entry.components = static_cast<uint32_t>(components);
    entry.stride = static_cast<uint16_t>(finalStride);
    entry.offset = static_cast<uint16_t>(offset);
    m_Properties.insert(m_Properties.begin() + position, entry);
    // Named built-ins go into the mask and not the kind list; the shape of any other value becomes
    // its kind, which CanUsePropertyBlock compares with the sheet's type ranges.
    if (entry.builtin < kInstancingBuiltinNamedCount)
        m_BuiltinMask |= 1u << entry.builtin;
    else
        m_PropertyKinds.push_back(InstancingPropertyKind{name, static_cast<int32_t>(entry.shape)});
}

void InstancingLayout::BuildFromPrograms(const GpuProgramParameters* const stages[kStageCount])
{
    using namespace InstancingLayoutDetail;
    Reset();
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        // A null array of stages counts as no programs. The maximum then stays -1 and the function
        // returns before CollectPlainUniforms, which indexes the array unchecked.
        if (stages == nullptr || stages[stage] == nullptr)
            continue;
        for (const GpuConstantBuffer& buffer : stages[stage]->GetConstantBuffers())
        {
            if (buffer.kind != kConstantBufferInstancing)
                continue;
            // Run-time sizing needs every instancing buffer to hold exactly one struct array
            // declared with 2 elements and no loose values; one buffer of another form turns it
            // off for the whole layout.
            if (m_RuntimeSized && !(buffer.valueParams.empty() && buffer.structParams.size() == 1 && buffer.structParams[0].arraySize == 2))
                m_RuntimeSized = false;
            const ConstantBufferKey key = MakeConstantBufferKey(buffer.name.index, static_cast<uint32_t>(buffer.size));
            for (const GpuValueParameter& parameter : buffer.valueParams)
            {
                if (parameter.arraySize < 1)
                {
                    WarningString(Format("Instancing: Ignore non-array property '%s' declared in cb '%s'.", NameText(parameter.name),
                        NameText(buffer.name)));
                    continue;
                }
                const int bufferIndex = FindOrAddKey(key);
                // The unsigned comparison makes the initial -1 the largest value, so the first
                // array size is taken and later ones only lower it: 500, then 250, gives 250.
                if (static_cast<uint32_t>(parameter.arraySize) < static_cast<uint32_t>(m_MaxInstances))
                    m_MaxInstances = parameter.arraySize;
                InsertProperty(parameter.name, bufferIndex, parameter.dataType, parameter.rowCount, parameter.columnCount, 0,
                    parameter.index, buffer.name);
            }
            for (const GpuStructParameter& structure : buffer.structParams)
            {
                if (structure.arraySize < 1)
                {
                    WarningString(Format("Instancing: Ignore non-array property '%s' declared in cb '%s'.", NameText(structure.name),
                        NameText(buffer.name)));
                    continue;
                }
                const int bufferIndex = FindOrAddKey(key);
                if (static_cast<uint32_t>(structure.arraySize) < static_cast<uint32_t>(m_MaxInstances))
                    m_MaxInstances = structure.arraySize;
                // Members share the struct's size as stride. In a 128-byte struct at 0, a member
                // at 64 gets offset 64 and stride 128, which puts instance 3 at 64 + 3 * 128 =
                // 448.
                for (const GpuStructMember& member : structure.members)
                    InsertProperty(member.name, bufferIndex, member.dataType, member.rowCount, member.columnCount, structure.structSize,
                        structure.index + member.offset, buffer.name);
            }
        }
    }
    if (m_MaxInstances == -1)
    {
        m_PropertyKinds.clear();
        return;
    }
    if ((m_BuiltinMask & (1u << kInstancingBuiltinSpriteFlip)) != 0 && (m_BuiltinMask & (1u << kInstancingBuiltinSpriteColor)) != 0)
        CombineBuiltins(kInstancingBuiltinSpriteColor, kInstancingBuiltinSpriteFlip, kInstancingBuiltinColorAndFlip);
    if ((m_BuiltinMask & (1u << kInstancingBuiltinObjectToWorld)) != 0 &&
        (m_BuiltinMask & (1u << kInstancingBuiltinWorldToObject)) != 0)
        CombineBuiltins(kInstancingBuiltinObjectToWorld, kInstancingBuiltinWorldToObject, kInstancingBuiltinBothMatrices);
    // Has to follow the combining, since it stores indices into m_Properties and each insertion
    // there shifts them.
    ComputeLastEntries();
    if (m_RuntimeSized)
        ComputeRuntimeSizedMaximum();
    CollectPlainUniforms(stages);
}

// Adds one entry covering two built-ins that lie back to back, so both can be handled as a single
// run of components. Object-to-world at 0 ends at 64; with world-to-object at 64 and the same
// buffer, stride and type, the new entry has 32 components. Otherwise the pair stays as it is.
void InstancingLayout::CombineBuiltins(int firstBuiltin, int secondBuiltin, int combined)
{
    int first = -1, second = -1;
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        if (static_cast<int>(m_Properties[i].builtin) == firstBuiltin)
            first = static_cast<int>(i);
        else if (static_cast<int>(m_Properties[i].builtin) == secondBuiltin)
            second = static_cast<int>(i);
    }
    if (first < 0 || second < 0)
        return;
    InstancedProperty& a = m_Properties[first];
    InstancedProperty& b = m_Properties[second];
    if (a.constantBufferIndex != b.constantBufferIndex || a.stride != b.stride || a.valueType != b.valueType || b.offset != a.End())
        return;
    // The flags are set and the copy taken before the insertion, which may move the storage and
    // leave both references dangling. The two originals stay in the table, marked as merged.
    a.merged = 1;
    b.merged = 1;
    InstancedProperty entry = a;
    entry.name = FastPropertyName();
    entry.builtin = static_cast<uint32_t>(combined);
    entry.merged = 0;
    entry.shape = kInstancedScalar;
    entry.components = a.components + b.components;
    m_Properties.insert(m_Properties.begin() + first, entry);
}

void InstancingLayout::ComputeLastEntries()
{
    m_LastEntries.resize_initialized(m_ConstantBufferKeys.size(), 0);
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        const InstancedProperty& entry = m_Properties[i];
        const uint32_t buffer = entry.constantBufferIndex;
        if (buffer >= m_LastEntries.size())
            continue;
        // The first entry of a buffer replaces the initial 0, and a later one must end strictly
        // further. On a tie the earlier entry stays, so a combined entry at 0 ending at 128 is
        // kept over its second half at 64.
        if (i == 0 || m_Properties[i - 1].constantBufferIndex != buffer || entry.End() > m_Properties[m_LastEntries[buffer]].End())
            m_LastEntries[buffer] = static_cast<uint32_t>(i);
    }
}

void InstancingLayout::ComputeRuntimeSizedMaximum()
{
    using namespace InstancingLayoutDetail;
    const uint32_t maxSize = GetMaxInstancingConstantBufferSize();
    int64_t maximum = -1;
    for (size_t key = 0; key < m_ConstantBufferKeys.size(); ++key)
    {
        const InstancedProperty& last = m_Properties[m_LastEntries[key]];
        // A stride of 0, or an offset that leaves no room for one instance, cannot be drawn.
        if (last.stride == 0 || last.offset >= maxSize || maxSize - last.offset < last.stride)
        {
            WarnInvalidLayout(FastPropertyName(GetConstantBufferKeyName(m_ConstantBufferKeys[key])));
            m_MaxInstances = -1;
            return;
        }
        // The smallest count over the buffers wins, as one draw indexes them all. With 65536
        // bytes, offset 0 and stride 128 there is room for 512 instances.
        const int64_t fits = (maxSize - last.offset) / last.stride;
        if (maximum < 0 || fits < maximum)
            maximum = fits;
    }
    m_MaxInstances = static_cast<int32_t>(maximum);
}

void InstancingLayout::CollectPlainUniforms(const GpuProgramParameters* const stages[kStageCount])
{
    using namespace InstancingLayoutDetail;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if (stages[stage] == nullptr)
            continue;
        for (const GpuValueParameter& parameter : stages[stage]->GetValueParams())
            m_PropertyKinds.push_back(InstancingPropertyKind{parameter.name, kInstancingKindPlainUniform});
        for (const GpuConstantBuffer& buffer : stages[stage]->GetConstantBuffers())
        {
            if (buffer.kind == kConstantBufferInstancing)
                continue;
            for (const GpuValueParameter& parameter : buffer.valueParams)
                m_PropertyKinds.push_back(InstancingPropertyKind{parameter.name, kInstancingKindPlainUniform});
        }
    }
    // Per-instance kinds came first, so a name read per instance anywhere keeps that kind.
    std::stable_sort(m_PropertyKinds.begin(), m_PropertyKinds.end(), KindLess);
    // Equal names are adjacent after the sort and the first is kept: name 40 as vector (1) and as
    // plain uniform (3) leaves only the vector.
    InstancingPropertyKind* end = std::unique(m_PropertyKinds.begin(), m_PropertyKinds.end(),
        [](const InstancingPropertyKind& a, const InstancingPropertyKind& b) { return a.name == b.name; });
    m_PropertyKinds.resize_uninitialized(static_cast<size_t>(end - m_PropertyKinds.begin()));
}

int InstancingLayout::PropertyKind(FastPropertyName name) const
{
    const InstancingPropertyKind probe{name, 0};
    const InstancingPropertyKind* found =
        std::lower_bound(m_PropertyKinds.begin(), m_PropertyKinds.end(), probe, InstancingLayoutDetail::KindLess);
    // The lower bound is merely the first name not below the probe, so it still has to be
    // compared.
    return found != m_PropertyKinds.end() && found->name == name ? found->kind : kInstancingKindNone;
}

bool InstancingLayout::CanUsePropertyBlock(const ShaderPropertySheet& sheet) const
{
    const int count = sheet.GetPropertyCount();
    // Descriptions are grouped by type, so a total equal to the start of the texture range means
    // nothing lies in or beyond it.
    if (count != sheet.GetTypeStart(kShaderPropTexture))
        return false; // textures or buffers
    for (int range = kShaderPropFloat; range <= kShaderPropMatrix; ++range)
    {
        for (int i = sheet.GetTypeStart(range); i < sheet.GetTypeStart(range + 1); ++i)
        {
            if (GetShaderPropArraySize(sheet.GetDescs()[i]) != 1)
                return false;
            const int kind = PropertyKind(FastPropertyName(sheet.GetNames()[i]));
            // Names the layout does not read are harmless. A plain uniform has one value for the
            // whole draw, so a block that sets it is refused, as is a value whose type differs
            // from the per-instance shape.
            if (kind != kInstancingKindNone && (kind == kInstancingKindPlainUniform || kind != range))
                return false;
        }
    }
    return true;
}
