/*
 * Registers the class during static initialisation with Produce as its factory, and turns a pixel
 * size into the texel size of the base Texture.
 */
#include "Runtime/Graphics/LowerResBlitTexture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

namespace LowerResBlitTextureDetail
{
const bool kLowerResBlitTextureAttached = AttachClassImplementation(ClassType::LowerResBlitTexture,
    ClassImplementation{&LowerResBlitTexture::Produce, static_cast<int32_t>(sizeof(LowerResBlitTexture)), nullptr, nullptr, nullptr});
} // namespace LowerResBlitTextureDetail

LowerResBlitTexture::~LowerResBlitTexture()
{
}

const TypeRecord* LowerResBlitTexture::GetType() const
{
    return &ClassType::LowerResBlitTexture;
}

Object* LowerResBlitTexture::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(LowerResBlitTexture, label, 16)(label);
}

void LowerResBlitTexture::SetSize(int width, int height, bool flipped)
{
    m_Width = width;
    m_Height = height;
    // A zero or negative extent gives a texel of 1 instead of a division by zero; 1920 x 1080
    // flipped gives (1/1920, -1/1080).
    const float x = width > 0 ? 1.0f / static_cast<float>(width) : 1.0f;
    const float y = height > 0 ? 1.0f / static_cast<float>(height) : 1.0f;
    SetTexelSize(Vector2f(x, flipped ? -y : y));
}
