// The natives of OndrelEngine.Texture's and OndrelEngine.Texture2D's internal calls: each turns
// the managed object into the engine texture (NullReferenceException for a null or destroyed
// one). The pixel calls of Texture2D raise the engine's exception for a texture that is not
// readable. Main thread.
#include <cmath>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace TextureBindings
{
Texture& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Texture>(self);
}

Texture2D& Self2D(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Texture2D>(self);
}

// The exception of the pixel calls on a texture whose CPU copy scripts may not touch.
[[noreturn]] void RaiseNotReadable(Texture2D& texture)
{
    Scripting::RaiseOndrelException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                                    "texture readable in the Texture Import Settings.",
        texture.GetName());
}

// A script float as an int, truncated toward zero; NaN reads as 0 and values beyond the int
// range (infinities included) stop at 2^30, which no texture reaches.
int TruncateScriptFloat(float value)
{
    const float kLimit = 1073741824.0f;
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return 1 << 30;
    if (value <= -kLimit)
        return -(1 << 30);
    return static_cast<int>(value);
}

int32_t Texture_Internal_GetWidth(ScriptingObjectPtr texture) { return Self(texture).GetDataWidth(); }
int32_t Texture_Internal_GetHeight(ScriptingObjectPtr texture) { return Self(texture).GetDataHeight(); }
int32_t Texture_get_wrapMode(ScriptingObjectPtr self) { return Self(self).GetWrapModeU(); }
void Texture_set_wrapMode(ScriptingObjectPtr self, int32_t mode) { Self(self).SetWrapMode(mode); }

void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f& out)
{
    const Vector2f texel = Self(self).GetTexelSize();
    out = texel;
}

void Texture2D_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
    mr::IntPtr nativeTexture)
{
    Texture2D* texture = ONDREL_NEW(Texture2D, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmap ? Texture2D::kMipmapMask : 0, 1, -1, static_cast<intptr_t>(nativeTexture.m_Value), kTexDim2D))
    {
        DestroyObjectHighLevel(texture);
        Scripting::RaiseOndrelException("Failed to create texture because of invalid parameters.");
    }
    texture->SetStoredColorSpace(linear ? 0 : 1);
    if (self != nullptr)
        Scripting::ConnectWrapperToNative(self, texture);
    texture->AfterLoad(4);
}

// The built-in white texture's wrapper; null before graphics start.
ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    return Scripting::WrapperOrNull(GetBuiltinWhiteTexture());
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf& out)
{
    Texture2D& texture = Self2D(self);
    if (!texture.IsReadable())
        RaiseNotReadable(texture);
    const ColorRGBAf color = texture.GetPixelBilinear(0, u, v);
    out = color;
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Texture2D& texture = Self2D(self);
    if (!texture.IsReadable())
        RaiseNotReadable(texture);
    texture.Apply(updateMipmaps, makeNoLongerReadable);
}

void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf& source, int32_t destinationX, int32_t destinationY,
    bool recalculateMipMaps)
{
    Texture2D& texture = Self2D(self);
    if (!texture.IsReadable())
        RaiseNotReadable(texture);
    const Rectf rect = source;
    // The device reads back rows in the order the render target holds them.
    const int flipped = 0;
    texture.ReadPixels(0, TruncateScriptFloat(rect.x), TruncateScriptFloat(rect.y), TruncateScriptFloat(rect.width),
        TruncateScriptFloat(rect.height), destinationX, destinationY, flipped | (recalculateMipMaps ? 0x100 : 0));
}
} // namespace TextureBindings

#define ONDREL_TEXTURE_ICALL(klass, method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_##klass##_##method, "OndrelEngine." #klass "::" #method, &TextureBindings::function)
ONDREL_TEXTURE_ICALL(Texture, Internal_GetWidth, Texture_Internal_GetWidth);
ONDREL_TEXTURE_ICALL(Texture, Internal_GetHeight, Texture_Internal_GetHeight);
ONDREL_TEXTURE_ICALL(Texture, get_wrapMode, Texture_get_wrapMode);
ONDREL_TEXTURE_ICALL(Texture, set_wrapMode, Texture_set_wrapMode);
ONDREL_TEXTURE_ICALL(Texture, INTERNAL_get_texelSize, Texture_INTERNAL_get_texelSize);
ONDREL_TEXTURE_ICALL(Texture2D, Internal_Create, Texture2D_Internal_Create);
ONDREL_TEXTURE_ICALL(Texture2D, get_whiteTexture, Texture2D_get_whiteTexture);
ONDREL_TEXTURE_ICALL(Texture2D, INTERNAL_CALL_GetPixelBilinear, Texture2D_INTERNAL_CALL_GetPixelBilinear);
ONDREL_TEXTURE_ICALL(Texture2D, Apply, Texture2D_Apply);
ONDREL_TEXTURE_ICALL(Texture2D, INTERNAL_CALL_ReadPixels, Texture2D_INTERNAL_CALL_ReadPixels);
#undef ONDREL_TEXTURE_ICALL
