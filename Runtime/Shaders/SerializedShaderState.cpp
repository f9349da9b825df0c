#include "Runtime/Shaders/SerializedShaderState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Shaders/SerializedShaderTransfer.h"

namespace SerializedShaderStateDetail
{
const char* const kRTBlendFieldNames[kSerializedRenderTargetCount] = {
    "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7",
};

// A name read from data lives only for this call, so it must never wait in the property names'
// start-up queue: before the registry exists it gives -1.
void SetPropertyIdFromStoredName(FastPropertyName& id, const char* name)
{
    if (GetPropertyNameRegistry() == nullptr)
    {
        ErrorString("Shader property names were read before the property-name registry started; they are dropped");
        id.index = -1;
        return;
    }
    id.Init(name);
}

constexpr size_t kNonInitNameLength = 9;
static_assert(std::char_traits<char>::length(PropertyNameRegistry::kNonInitName) == kNonInitNameLength);

// A name of the streamed form short enough to be read into a buffer on the stack; longer ones
// go through a string. Every built-in and hand-written property name is far shorter.
constexpr SInt32 kShortStoredNameLength = 63;

// A stored name read into a property id by the streamed reader, as the string transfer reads it
// (a length the bytes left cannot hold reads as empty). Kept out of line: the common name is
// seen in place first.
__attribute__((noinline)) void ReadStoredPropertyName(BlockCacheReader& cache, FastPropertyName& id)
{
    SInt32 length = 0;
    cache.Read(length);
    if (!IsStoredCountPlausible<char>(length, cache.GetBytesLeftInRange()))
    {
        cache.ReportOutOfBounds();
        length = 0;
    }
    if (length <= kShortStoredNameLength)
    {
        char name[kShortStoredNameLength + 1];
        cache.Read(name, static_cast<size_t>(length));
        cache.Align4();
        name[length] = '\0';
        SetPropertyIdFromStoredName(id, name);
        return;
    }
    core::string name;
    name.resize(static_cast<size_t>(length));
    cache.Read(&name[0], static_cast<size_t>(length));
    cache.Align4();
    SetPropertyIdFromStoredName(id, name.c_str());
}

// Whether the stored name at `at` (its length, then its characters) is "<noninit>".
inline bool IsStoredNonInitName(const uint8_t* at)
{
    SInt32 length = 0;
    std::memcpy(&length, at, sizeof length);
    return length == static_cast<SInt32>(kNonInitNameLength) && std::memcmp(at + sizeof length, PropertyNameRegistry::kNonInitName, kNonInitNameLength) == 0;
}
constexpr size_t kStoredNonInitNameSize = sizeof(SInt32) + kNonInitNameLength;

// A property id as its stored name ("<noninit>" for -1).
template<class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& id, const char* field)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // Nearly every name of a pass's state is "<noninit>": seen where it lies, the constant
        // gets its id without a copy and without asking the registry.
        BlockCacheReader& cache = transfer.GetCache();
        const uint8_t* at = cache.PeekContiguous(kStoredNonInitNameSize);
        if (at != nullptr && IsStoredNonInitName(at) && GetPropertyNameRegistry() != nullptr)
        {
            cache.Skip(kStoredNonInitNameSize);
            cache.Align4();
            id.index = -1;
            return;
        }
        ReadStoredPropertyName(cache, id);
        return;
    }
    core::string name;
    // Writers store the id's name; the converting reader keeps the id when the field is missing.
    if constexpr (TransferFunction::IsWriting() || SerializedShaderTransfer::kIsCheckedRead<TransferFunction>)
        name = id.GetName();
    transfer.Transfer(name, field);
    if constexpr (TransferFunction::IsReading())
        SetPropertyIdFromStoredName(id, name.c_str());
}
} // namespace SerializedShaderStateDetail

using namespace SerializedShaderStateDetail;

template<class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // A pass's state is some eighty of these, nearly all constants: the value and its
        // "<noninit>" name are read in one step where they lie.
        BlockCacheReader& cache = transfer.GetCache();
        const uint8_t* at = cache.PeekContiguous(sizeof val + kStoredNonInitNameSize);
        if (at != nullptr && IsStoredNonInitName(at + sizeof val) && GetPropertyNameRegistry() != nullptr)
        {
            std::memcpy(&val, at, sizeof val);
            cache.Skip(sizeof val + kStoredNonInitNameSize);
            cache.Align4();
            name.index = -1;
            return;
        }
        cache.Read(val);
        ReadStoredPropertyName(cache, name);
        return;
    }
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name, "name");
}

template<class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name, "name");
}

template<class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template<class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

namespace SerializedShaderStateDetail
{
// A stored constant value: the value, the name's length and "<noninit>", then the padding.
constexpr size_t kStoredConstantValueSize = (sizeof(float) + kStoredNonInitNameSize + 3) & ~size_t(3);

// Values that follow one another in the streamed form, read by the streamed reader: a run of
// constants (as nearly all are) is read in one pass over the block, the rest one by one.
void ReadStreamedFloatValues(BinaryReadTransfer& transfer, SerializedShaderFloatValue* const* values, size_t count)
{
    BlockCacheReader& cache = transfer.GetCache();
    size_t done = 0;
    if (GetPropertyNameRegistry() != nullptr && cache.GetPosition() % 4 == 0)
    {
        const size_t available = cache.GetContiguousBytes();
        const uint8_t* at = cache.PeekContiguous(available);
        size_t used = 0;
        while (done < count && used + kStoredConstantValueSize <= available && IsStoredNonInitName(at + used + sizeof(float)))
        {
            std::memcpy(&values[done]->val, at + used, sizeof(float));
            values[done]->name.index = -1;
            used += kStoredConstantValueSize;
            ++done;
        }
        cache.Skip(used);
    }
    for (; done < count; ++done)
        values[done]->Transfer(transfer);
}

template<size_t N>
void ReadStreamedFloatValues(BinaryReadTransfer& transfer, SerializedShaderFloatValue* const (&values)[N])
{
    ReadStreamedFloatValues(transfer, values, N);
}
} // namespace SerializedShaderStateDetail

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // The streamed reader's form of the general order below (which the stored form keeps),
        // with the render-state values read in runs.
        transfer.Transfer(m_Name, "m_Name");
        SerializedShaderFloatValue* blends[kSerializedRenderTargetCount * 7];
        for (int i = 0; i < kSerializedRenderTargetCount; ++i)
        {
            SerializedShaderRTBlendState& blend = rtBlend[i];
            SerializedShaderFloatValue* const fields[7] = {&blend.srcBlend, &blend.destBlend, &blend.srcBlendAlpha, &blend.destBlendAlpha,
                &blend.blendOp, &blend.blendOpAlpha, &blend.colMask};
            std::copy(fields, fields + 7, blends + i * 7);
        }
        ReadStreamedFloatValues(transfer, blends);
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        transfer.Align();
        SerializedShaderFloatValue* const values[] = {&zClip, &zTest, &zWrite, &culling, &offsetFactor, &offsetUnits, &alphaToMask,
            &stencilOp.pass, &stencilOp.fail, &stencilOp.zFail, &stencilOp.comp, &stencilOpFront.pass, &stencilOpFront.fail,
            &stencilOpFront.zFail, &stencilOpFront.comp, &stencilOpBack.pass, &stencilOpBack.fail, &stencilOpBack.zFail, &stencilOpBack.comp,
            &stencilReadMask, &stencilWriteMask, &stencilRef, &fogStart, &fogEnd, &fogDensity};
        ReadStreamedFloatValues(transfer, values);
        transfer.Transfer(fogColor, "fogColor");
        transfer.Transfer(fogMode, "fogMode");
        transfer.Transfer(gpuProgramID, "gpuProgramID");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_LOD, "m_LOD");
        transfer.Transfer(lighting, "lighting");
        transfer.Align();
        return;
    }
    transfer.SetVersion(2);
    transfer.Transfer(m_Name, "m_Name");
    for (int i = 0; i < kSerializedRenderTargetCount; ++i)
        transfer.Transfer(rtBlend[i], kRTBlendFieldNames[i]);
    transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
    transfer.Align();
    // Version 1 kept one blend state in the state itself.
    if (transfer.IsOldVersion(1))
    {
        SerializedShaderRTBlendState& blend = rtBlend[0];
        transfer.Transfer(blend.srcBlend, "srcBlend");
        transfer.Transfer(blend.destBlend, "destBlend");
        transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blend.blendOp, "blendOp");
        transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(blend.colMask, "colMask");
        rtSeparateBlend = false;
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    transfer.Align();
}

#define ONDREL_SERIALIZED_STATE_TRANSFERS(TYPE)                                              \
    template void TYPE::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);             \
    template void TYPE::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&); \
    template void TYPE::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                   \
    template void TYPE::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);

ONDREL_SERIALIZED_STATE_TRANSFERS(SerializedShaderFloatValue)
ONDREL_SERIALIZED_STATE_TRANSFERS(SerializedShaderVectorValue)
ONDREL_SERIALIZED_STATE_TRANSFERS(SerializedShaderRTBlendState)
ONDREL_SERIALIZED_STATE_TRANSFERS(SerializedStencilOp)
ONDREL_SERIALIZED_STATE_TRANSFERS(SerializedShaderState)
#undef ONDREL_SERIALIZED_STATE_TRANSFERS
