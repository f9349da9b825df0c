/*
 * Copies one decoded BGRA frame into a texture's CPU pixels, turning the row order over, and then
 * has the texture upload them.
 */
#include "Modules/Audio/Public/video/PixelBufferBlitter.h"

#include <cstring>

#include "Platform/CoreVideo/CoreVideo.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

bool PixelBufferBlitter::Blit(const CVPixelBuffer& frame)
{
    if (texture == nullptr)
    {
        ErrorString("Video frame has no texture to go into.");
        return false;
    }
    if (frame.PixelFormat() != kCVPixelFormatType_32BGRA || frame.BaseAddress() == nullptr || frame.Width() <= 0 || frame.Height() <= 0)
    {
        ErrorString(Format("Video frame of %d x %d in pixel format 0x%08x cannot go into a texture: only 32-bit BGRA frames can.", frame.Width(),
            frame.Height(), frame.PixelFormat()));
        return false;
    }
    const int width = frame.Width();
    const int height = frame.Height();
    // A texture that already fits keeps its storage, so InitTexture is skipped while the frame
    // size stays the same; a 1920 x 1080 frame after 1280 x 720 ones makes it run.
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetTextureFormat() != kTexFormatBGRA32 ||
        texture->GetMipCount() != 1 || texture->GetPixelData() == nullptr)
    {
        if (!texture->InitTexture(width, height, kTexFormatBGRA32, Texture2D::kNoFillMask, 1, 1, 0, kTexDim2D))
            return false;
    }
    // The pixel pointer is fetched after this call and after InitTexture, as one taken earlier
    // could point at storage the texture no longer uses.
    texture->UnshareImageData();
    Texture2DImageData* pixels = texture->GetPixelData();
    uint8_t* target = pixels != nullptr ? pixels->GetImageData(0) : nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4u;
    if (target == nullptr || pixels->imageSize < rowBytes * static_cast<size_t>(height))
    {
        ErrorString("Video frame texture has no pixel storage.");
        return false;
    }
    // The frame's rows run from the top; a texture's from the bottom.
    const uint8_t* source = frame.BaseAddress();
    // Source rows may be padded, so the source advances by BytesPerRow and the target by rowBytes.
    // With a height of 4, source row 0 lands in texel row 3.
    for (int y = 0; y < height; ++y)
        std::memcpy(target + static_cast<size_t>(height - 1 - y) * rowBytes, source + static_cast<size_t>(y) * frame.BytesPerRow(), rowBytes);
    texture->Apply(false, false);
    return true;
}
