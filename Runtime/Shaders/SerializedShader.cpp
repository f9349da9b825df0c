/*
 * Moves the parsed shader between memory and its stored form, one Transfer template per record
 * serving reading, writing and type-tree building alike. SerializedShader calls down through
 * subshaders and passes, so the order of the calls is the stored field order, and moving a line
 * changes the format. A pass has an extra step: its programs refer to names by index, so writers
 * build the name table before the first field and readers turn indices back into names after the
 * last.
 */
#include "Runtime/Shaders/SerializedShader.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"

template<class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template<class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    // The helper aligns after the list, so m_Type starts on a 4-byte boundary even when the last
    // attribute's length is not a multiple of four.
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_Attributes, "m_Attributes");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // Four separately named floats with no count ahead of them. They take 16 of the 44 bytes in
    // kMinimalStreamedByteSize; the other 28 are three 4-byte counts or lengths, m_Type, m_Flags,
    // and the texture's name length and dimension. A field added here changes that sum.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template<class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_Props, "m_Props");
}

template<class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Must run before the table is written below, because it also puts the indices into the
    // sub-programs that follow it in the stream.
    if constexpr (TransferFunction::IsWriting())
        BuildNameIndices();

    std::vector<std::pair<core::string, int32_t>> names;
    if constexpr (TransferFunction::IsWriting())
        names.assign(m_NameIndices.begin(), m_NameIndices.end());
    // The transfer call stands first in the condition so that it runs for writers too; only the
    // refill is limited to readers. When the checked reader does not find the field, the table in
    // memory is kept.
    if (SerializedShaderTransfer::TransferStringKeyedPairs(transfer, names, "m_NameIndices") && TransferFunction::IsReading())
    {
        // InsertFirstPairs does not overwrite, so entries left from before would win over the ones
        // just read. With ("_A", 0) and ("_A", 3) stored, index 0 stays and 3 resolves to nothing.
        m_NameIndices.clear();
        SerializedShaderTransfer::InsertFirstPairs(names, m_NameIndices);
    }

    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    // Slots 1 to 5 are transferred whatever the mask says; the mask only selects which ones the
    // name steps visit. A mask of 6 (bits 1 and 2) means vertex and fragment.
    transfer.Transfer(m_Programs[1], "progVertex");
    transfer.Transfer(m_Programs[2], "progFragment");
    transfer.Transfer(m_Programs[3], "progGeometry");
    transfer.Transfer(m_Programs[4], "progHull");
    transfer.Transfer(m_Programs[5], "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    // Pads after the one-byte bool so that the length of m_UseName is aligned.
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");

    if constexpr (TransferFunction::IsReading())
        ResolveNameIndices();
}

void SerializedPass::BuildNameIndices()
{
    m_NameIndices.clear();
    for (int slot = 0; slot < kSerializedProgramSlotCount; ++slot)
    {
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        // All slots add to the same table, so the slot order decides the numbering.
        for (SerializedSubProgram& program : m_Programs[slot].m_SubPrograms)
            program.BuildNameIndices(m_NameIndices);
    }
}

void SerializedPass::ResolveNameIndices()
{
    if (m_NameIndices.empty())
    {
        // No index can be found: names stay as they are and the keyword sets end empty.
        for (int slot = 0; slot < kSerializedProgramSlotCount; ++slot)
        {
            if ((m_ProgramMask & (1u << slot)) == 0)
                continue;
            for (SerializedSubProgram& program : m_Programs[slot].m_SubPrograms)
                program.m_KeywordSet.Reset();
        }
        return;
    }
    SerializedNameLookup lookup(kMemTempAlloc, static_cast<uint32_t>(m_NameIndices.size() * 2));
    // Inverts the table to go from index to name. The lookup holds pointers to the table's own
    // strings, so m_NameIndices must not change while it is in use.
    for (const auto& entry : m_NameIndices)
        lookup.Insert(entry.second, &entry.first);
    // One memo serves the sub-programs of every slot, so it is declared outside the loop.
    SerializedKeywordMemo keywords;
    for (int slot = 0; slot < kSerializedProgramSlotCount; ++slot)
    {
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& program : m_Programs[slot].m_SubPrograms)
            program.ResolveNameIndices(lookup, &keywords);
    }
}

template<class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_Passes, "m_Passes");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template<class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template<class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_SubShaders, "m_SubShaders");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    SerializedShaderTransfer::TransferAlignedArray(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    transfer.Align();
}

// The template bodies are in this source file, so other files can link only against the
// instantiations listed here. A further transfer class needs its own line, and a new record its
// own use below.
#define ONDREL_SERIALIZED_SHADER_TRANSFERS(TYPE)                                             \
    template void TYPE::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);             \
    template void TYPE::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&); \
    template void TYPE::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                   \
    template void TYPE::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);

ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedTextureProperty)
ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedProperty)
ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedProperties)
ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedPass)
ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedSubShader)
ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedShaderDependency)
ONDREL_SERIALIZED_SHADER_TRANSFERS(SerializedShader)
#undef ONDREL_SERIALIZED_SHADER_TRANSFERS
