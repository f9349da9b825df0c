#include "Runtime/Shaders/SerializedShaderState.h"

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
void SetPropertyIdFromStoredName(FastPropertyName& id, const core::string& name)
{
    if (GetPropertyNameRegistry() == nullptr)
    {
        ErrorString("Shader property names were read before the property-name registry started; they are dropped");
        id.index = -1;
        return;
    }
    id.Init(name.c_str());
}

// A property id as its stored name ("<noninit>" for -1).
template<class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& id, const char* field)
{
    core::string name;
    // Writers store the id's name; the converting reader keeps the id when the field is missing.
    if constexpr (TransferFunction::IsWriting() || SerializedShaderTransfer::kIsCheckedRead<TransferFunction>)
        name = id.GetName();
    transfer.Transfer(name, field);
    if constexpr (TransferFunction::IsReading())
        SetPropertyIdFromStoredName(id, name);
}
} // namespace SerializedShaderStateDetail

using namespace SerializedShaderStateDetail;

template<class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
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

template<class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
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
