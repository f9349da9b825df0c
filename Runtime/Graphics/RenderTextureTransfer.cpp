// RenderTexture's stored form: the description and the sampler settings, never pixels (the
// texture is created on first use). The flag bits are stored as booleans; every other bit of the
// creation flags is kept as the object holds it. Nothing is checked while reading: AfterLoad
// clamps sizes and samples, and Create refuses formats and dimensions it does not know.
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace RenderTextureTransferDetail
{
bool FlagOf(uint32_t flags, uint32_t bit)
{
    return (flags & bit) != 0;
}

void StoreFlag(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? (flags | bit) : (flags & ~bit);
}
} // namespace RenderTextureTransferDetail

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    using namespace RenderTextureTransferDetail;
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        transfer.Transfer(m_Desc.width, "m_Width");
        transfer.Transfer(m_Desc.height, "m_Height");
        transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
        int32_t depthFormat = m_Desc.depthFormat;
        int32_t colorFormat = m_Desc.colorFormat;
        transfer.Transfer(depthFormat, "m_DepthFormat");
        transfer.Transfer(colorFormat, "m_ColorFormat");
        bool mipMap = FlagOf(m_Desc.flags, kRTDescMipMap);
        bool generateMips = FlagOf(m_Desc.flags, kRTDescGenerateMips);
        bool sRGB = FlagOf(m_Desc.flags, kRTDescSRGB);
        bool dynamicScale = FlagOf(m_Desc.flags, kRTDescDynamicScale);
        bool bindMS = m_Desc.bindMS != 0;
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(generateMips, "m_GenerateMips");
        transfer.Transfer(sRGB, "m_SRGB");
        transfer.Transfer(dynamicScale, "m_UseDynamicScale");
        transfer.Transfer(bindMS, "m_BindMS");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            StoreFlag(m_Desc.flags, kRTDescMipMap, mipMap);
            StoreFlag(m_Desc.flags, kRTDescGenerateMips, generateMips);
            StoreFlag(m_Desc.flags, kRTDescSRGB, sRGB);
            StoreFlag(m_Desc.flags, kRTDescDynamicScale, dynamicScale);
            m_Desc.bindMS = bindMS ? 1 : 0;
            m_Desc.colorFormat = colorFormat;
            m_Desc.depthFormat = depthFormat;
        }
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_Desc.dimension, "m_Dimension");
        transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

// For the classes derived from it (custom render textures), whose transfer starts with this one.
template void RenderTexture::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void RenderTexture::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void RenderTexture::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void RenderTexture::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void RenderTexture::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
