// Texture2D's pixel API: reading and writing rectangles of one level, bilinear samples, and
// reading the active render target back into level 0. Writers make the CPU data unique first, so
// an upload still in flight keeps the pixels it was given.
#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Format.h"

namespace Texture2DPixelsDetail
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

uint8_t* LevelData(Texture2DImageData& data, int image, int mip)
{
    return data.GetImageData(image) + CalculateMipMapChainSize(data.width, data.height, data.format, mip);
}
} // namespace Texture2DPixelsDetail

bool Texture2D::CheckReadable()
{
    core::string message;
    if (m_TexData != nullptr && (m_TexData->width == 0 || m_TexData->height == 0))
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->width, m_TexData->height);
    // A record without bytes (a streamed texture, or one loaded without its pixels) holds
    // nothing to read either.
    else if (m_TexData != nullptr && !m_TexData->data.empty())
        return true;
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                         "readable in the Texture Import Settings.",
            GetName());
    ReportLogMessageOnce(message, kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::PassesPixelChecks(int mip, int image, const char* operation)
{
    if (mip < 0 || mip >= m_TexData->mipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_TexData->imageCount)
    {
        ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, m_TexData->imageCount - 1),
            GetInstanceID());
        return false;
    }
    return true;
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* colors, int image)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable() || !PassesPixelChecks(mip, image, "GetPixels"))
        return false;
    Texture2DImageData& data = *m_TexData;
    return GetImagePixels(Texture2DPixelsDetail::LevelData(data, image, mip), std::max(1, data.width >> mip), std::max(1, data.height >> mip),
        data.format, x, y, width, height, colors);
}

bool Texture2D::GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* colors, int image)
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckReadable() || !PassesPixelChecks(mip, image, "GetPixels"))
        return false;
    Texture2DImageData& data = *m_TexData;
    return GetImagePixels32(Texture2DPixelsDetail::LevelData(data, image, mip), std::max(1, data.width >> mip),
        std::max(1, data.height >> mip), data.format, x, y, width, height, colors);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int mip, int image)
{
    if (width == 0 || height == 0 || !CheckReadable() || !PassesPixelChecks(mip, image, "SetPixels"))
        return;
    UnshareImageData();
    Texture2DImageData& data = *m_TexData;
    SetImagePixels(Texture2DPixelsDetail::LevelData(data, image, mip), std::max(1, data.width >> mip), std::max(1, data.height >> mip),
        data.format, x, y, width, height, colorCount, colors);
}

void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int colorCount)
{
    ImageRef level;
    if (!GetImageRef(0, mip, level))
        return;
    if (colors == nullptr || static_cast<int64_t>(colorCount) != static_cast<int64_t>(level.GetWidth()) * level.GetHeight())
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", GetInstanceID());
        return;
    }
    const ImageRef source(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source, kBlitCopy);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v)
{
    if (!CheckReadable())
        return Texture2DPixelsDetail::kWhite;
    Texture2DImageData& data = *m_TexData;
    if (image < 0 || image >= data.imageCount)
    {
        ErrorStringObject(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", data.imageCount - 1),
            GetInstanceID());
        return Texture2DPixelsDetail::kWhite;
    }
    return ::GetPixelBilinear(data.GetImageData(image), data.width, data.height, data.format, m_TextureSettings.m_WrapU == kTexWrapClamp,
        m_TextureSettings.m_WrapV == kTexWrapClamp, u, v);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destinationX, int destinationY, int flags)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && !device->IsInsideFrame() && device->IsActiveRenderTargetBackBuffer())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", GetInstanceID());
    const int imageCount = GetImageCount();
    if (image < 0 || image >= imageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image, imageCount - 1), GetInstanceID());
        return;
    }
    if (!IsReadPixelsFormat(GetFormatOrDefault(), device != nullptr ? device->GetRenderer() : 0))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", GetInstanceID());
        return;
    }
    ImageRef level;
    if (!GetImageRef(image, 0, level))
    {
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    if (static_cast<int64_t>(destinationX) + width > m_Width)
        width = m_Width - destinationX;
    if (static_cast<int64_t>(destinationY) + height > m_Height)
        height = m_Height - destinationY;
    // A rectangle that lies wholly left of or below the target reads nothing.
    if (width <= 0 || height <= 0 || device == nullptr)
        return;
    device->ReadbackImage(level, RectInt{x, y, width, height}, destinationX, destinationY);
    if ((flags & 0xFF) != 0)
    {
        ImageRef written = level.ClipImage(destinationX, destinationY, width, height);
        written.FlipImageY();
    }
    if (((flags >> 8) & 0xFF) != 0 && ((m_InitFlags & kMipmapMask) != 0 || HasMipMap()))
        RebuildMipMap();
}
