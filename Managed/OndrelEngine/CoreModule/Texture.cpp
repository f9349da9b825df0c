// The bindings and members of OndrelEngine.Texture, Texture2D and RenderTexture, the descriptor's
// depth table and checks, and the descriptions of these classes and their enums.
#include "Managed/OndrelEngine/CoreModule/Texture.h"

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using TextureRef = mr::Ref<Texture>;
using Texture2DRef = mr::Ref<Texture2D>;
using RenderTextureRef = mr::Ref<RenderTexture>;

// Static, so the texture is an ordinary argument and appears in the string. RenderTexture has its
// own pair of size calls under its own class name.
int32_t Texture::Internal_GetWidth(TextureRef texture)
{
    return MR_ICALL("OndrelEngine.Texture::Internal_GetWidth(OndrelEngine.Texture)", int32_t (*)(TextureRef))(texture);
}

int32_t Texture::Internal_GetHeight(TextureRef texture)
{
    return MR_ICALL("OndrelEngine.Texture::Internal_GetHeight(OndrelEngine.Texture)", int32_t (*)(TextureRef))(texture);
}

// For an instance member the string leaves the object out, but the pointer type still takes it as
// the first argument. Dropping it from the type would shift the arguments that follow.
TextureWrapMode Texture::get_wrapMode()
{
    return MR_ICALL("OndrelEngine.Texture::get_wrapMode()", TextureWrapMode (*)(TextureRef))(TextureRef(this));
}

void Texture::set_wrapMode(TextureWrapMode value)
{
    MR_ICALL("OndrelEngine.Texture::set_wrapMode(OndrelEngine.TextureWrapMode)", void (*)(TextureRef, TextureWrapMode))(TextureRef(this), value);
}

// The vector comes back through a pointer, which the string writes as "Vector2&", and not as a
// return value. The other struct results and struct arguments in these bindings cross in the same
// way.
void Texture::INTERNAL_get_texelSize(Vector2& value)
{
    MR_ICALL("OndrelEngine.Texture::INTERNAL_get_texelSize(OndrelEngine.Vector2&)", void (*)(TextureRef, Vector2*))(TextureRef(this), &value);
}

Vector2 Texture::get_texelSize()
{
    Vector2 value;
    INTERNAL_get_texelSize(value);
    return value;
}

// The short form asks for RGBA32 with mipmaps, non-linear, and passes a null native pointer.
// Base::ctor() runs before Internal_Create is handed the object.
void Texture2D::ctor(int32_t width, int32_t height)
{
    Base::ctor();
    Internal_Create(Texture2DRef(this), width, height, TextureFormat::RGBA32, true, false, mr::IntPtr{});
}

void Texture2D::ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap)
{
    Base::ctor();
    Internal_Create(Texture2DRef(this), width, height, format, mipmap, false, mr::IntPtr{});
}

// The string lists the parameters in the same order as the pointer type. Two of them are
// neighbouring booleans, mipmap and then linear, so swapping them would still compile.
void Texture2D::Internal_Create(Texture2DRef self, int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear,
    mr::IntPtr nativeTex)
{
    MR_ICALL("OndrelEngine.Texture2D::Internal_Create(OndrelEngine.Texture2D,System.Int32,System.Int32,OndrelEngine.TextureFormat,"
             "System.Boolean,System.Boolean,System.IntPtr)",
        void (*)(Texture2DRef, int32_t, int32_t, TextureFormat, bool, bool, mr::IntPtr))(self, width, height, format, mipmap, linear, nativeTex);
}

Texture2DRef Texture2D::get_whiteTexture()
{
    return MR_ICALL("OndrelEngine.Texture2D::get_whiteTexture()", Texture2DRef (*)())();
}

// Wraps the by-reference call so that callers get the colour as a return value; u and v are passed
// on without clamping here.
Color Texture2D::GetPixelBilinear(float u, float v)
{
    Color value;
    INTERNAL_CALL_GetPixelBilinear(Texture2DRef(this), u, v, value);
    return value;
}

void Texture2D::INTERNAL_CALL_GetPixelBilinear(Texture2DRef self, float u, float v, Color& value)
{
    MR_ICALL("OndrelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(OndrelEngine.Texture2D,System.Single,System.Single,OndrelEngine.Color&)",
        void (*)(Texture2DRef, float, float, Color*))(self, u, v, &value);
}

// Both flags go straight to the internal call, in the order of the string; being both booleans,
// they can be swapped without a compile error.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    MR_ICALL("OndrelEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void (*)(Texture2DRef, bool, bool))(
        Texture2DRef(this), updateMipmaps, makeNoLongerReadable);
}

// The rectangle is taken by value, so the reference passed on is to this method's own copy and the
// caller's rectangle stays as it was.
void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    INTERNAL_CALL_ReadPixels(Texture2DRef(this), source, destX, destY, recalculateMipMaps);
}

void Texture2D::INTERNAL_CALL_ReadPixels(Texture2DRef self, Rect& source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    MR_ICALL("OndrelEngine.Texture2D::INTERNAL_CALL_ReadPixels(OndrelEngine.Texture2D,OndrelEngine.Rect&,System.Int32,System.Int32,System.Boolean)",
        void (*)(Texture2DRef, Rect*, int32_t, int32_t, bool))(self, &source, destX, destY, recalculateMipMaps);
}

// Built on first use and kept until the program ends. The description below takes the address of
// its field, so the object must exist by then and must not move.
static RenderTextureDescriptorStatics& RenderTextureDescriptorStaticsStorage()
{
    static RenderTextureDescriptorStatics statics;
    return statics;
}

// Fills the table that turns a depth index into bits: 0 gives 0, 1 gives 16, 2 gives 24. The
// description installs it as the class's static constructor. The array is stored once it is
// complete.
static void RenderTextureDescriptorStaticConstructor()
{
    mr::Array<int32_t> bits = mr::Array<int32_t>::New(3);
    bits[0] = 0;
    bits[1] = 16;
    bits[2] = 24;
    RenderTextureDescriptorStaticsStorage().depthFormatBits = bits;
}

// The descriptor holds an index and not a bit count, so m_DepthIndex 2 reads as 24. The class is
// initialised first, because the table has no array until the static constructor has run.
int32_t RenderTextureDescriptor::get_depthBufferBits() const
{
    mr::EnsureClassInitialized(mr::ClassOf<RenderTextureDescriptor>());
    return RenderTextureDescriptorStaticsStorage().depthFormatBits[m_DepthIndex];
}

int32_t RenderTexture::Internal_GetWidth(RenderTextureRef texture)
{
    return MR_ICALL("OndrelEngine.RenderTexture::Internal_GetWidth(OndrelEngine.RenderTexture)", int32_t (*)(RenderTextureRef))(texture);
}

int32_t RenderTexture::Internal_GetHeight(RenderTextureRef texture)
{
    return MR_ICALL("OndrelEngine.RenderTexture::Internal_GetHeight(OndrelEngine.RenderTexture)", int32_t (*)(RenderTextureRef))(texture);
}

RenderTextureFormat RenderTexture::get_format()
{
    return MR_ICALL("OndrelEngine.RenderTexture::get_format()", RenderTextureFormat (*)(RenderTextureRef))(RenderTextureRef(this));
}

void RenderTexture::set_active(RenderTextureRef value)
{
    MR_ICALL("OndrelEngine.RenderTexture::set_active(OndrelEngine.RenderTexture)", void (*)(RenderTextureRef))(value);
}

// Asks for the default format, one sample and no dynamic scale. The read-write argument is 0, so
// GetTemporaryImpl sets the sRGB flag.
RenderTextureRef RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer)
{
    return GetTemporaryImpl(width, height, depthBuffer, RenderTextureFormat::Default, 0, 1, 0, 0, false);
}

RenderTextureRef RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format)
{
    return GetTemporaryImpl(width, height, depthBuffer, format, 0, 1, 0, 0, false);
}

// The descriptor is checked before anything is requested, and the script flag is set on this
// method's own copy. The other two overloads also end up here, through GetTemporaryImpl.
RenderTextureRef RenderTexture::GetTemporary(RenderTextureDescriptor desc)
{
    ValidateRenderTextureDesc(desc);
    desc.m_Flags |= RenderTextureDescriptor::kFlagCreatedFromScript;
    return GetTemporary_Internal(desc);
}

void RenderTexture::ReleaseTemporary(RenderTextureRef temp)
{
    MR_ICALL("OndrelEngine.RenderTexture::ReleaseTemporary(OndrelEngine.RenderTexture)", void (*)(RenderTextureRef))(temp);
}

// Packs separate arguments into a descriptor and passes it to the descriptor overload, so size and
// sample count are checked there and not here. A width of 0, for example, is stored first and then
// refused with an ArgumentException.
RenderTextureRef RenderTexture::GetTemporaryImpl(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
    int32_t readWrite, int32_t antiAliasing, int32_t memorylessMode, int32_t vrUsage, bool useDynamicScale)
{
    RenderTextureDescriptor desc;
    desc.m_Width = width;
    desc.m_Height = height;
    desc.m_MsaaSamples = antiAliasing;
    desc.m_VolumeDepth = 1;
    desc.m_MipCount = 0;
    desc.m_ColorFormat = static_cast<int32_t>(format);
    // Rounds the requested bits to a table index: 0 or less gives index 0, 1 to 16 gives index 1
    // (16 bits), and more gives index 2 (24 bits). A request for 32 therefore yields 24, and the
    // depth check cannot fail on this path.
    desc.m_DepthIndex = depthBuffer <= 0 ? 0 : depthBuffer <= 16 ? 1 : 2;
    desc.m_Dimension = 2;
    desc.m_ShadowSamplingMode = 2;
    desc.m_VrUsage = vrUsage;
    // A plain assignment, so it has to come before the two optional flags are added; after them it
    // would wipe them out.
    desc.m_Flags = RenderTextureDescriptor::kFlagAlways;
    // Every value except 1 sets the flag, including the 0 that both public overloads pass.
    if (readWrite != 1)
        desc.m_Flags |= RenderTextureDescriptor::kFlagSRGB;
    if (useDynamicScale)
        desc.m_Flags |= RenderTextureDescriptor::kFlagDynamicScale;
    desc.m_Memoryless = memorylessMode;
    return GetTemporary(desc);
}

// Throws an ArgumentException for the first rule that is broken and looks no further: with width
// and height both 0, the width is reported. The parameter text names the descriptor's managed
// property and not the C++ field.
void RenderTexture::ValidateRenderTextureDesc(const RenderTextureDescriptor& desc)
{
    auto refuse = [](const char* text, const char* parameter) {
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(text), mr::String::FromUtf8(parameter));
    };
    if (desc.m_Width <= 0)
        refuse("RenderTextureDesc width must be greater than zero.", "desc.width");
    if (desc.m_Height <= 0)
        refuse("RenderTextureDesc height must be greater than zero.", "desc.height");
    if (desc.m_VolumeDepth <= 0)
        refuse("RenderTextureDesc volumeDepth must be greater than zero.", "desc.volumeDepth");
    const int32_t samples = desc.m_MsaaSamples;
    // Sample counts are listed one by one, so 3 and 16 are refused, and so is the 0 of a zeroed
    // descriptor.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
        refuse("RenderTextureDesc msaaSamples must be 1, 2, 4, or 8.", "desc.msaaSamples");
    // The test is on the bits looked up in the table, not on the stored index, so this call may
    // also be what initialises the descriptor class.
    const int32_t bits = desc.get_depthBufferBits();
    if (bits != 0 && bits != 16 && bits != 24)
        refuse("RenderTextureDesc depthBufferBits must be 0, 16, or 24.", "desc.depthBufferBits");
}

// Taking the descriptor by value gives the by-reference call below a copy of its own to point at.
RenderTextureRef RenderTexture::GetTemporary_Internal(RenderTextureDescriptor desc)
{
    return INTERNAL_CALL_GetTemporary_Internal(desc);
}

// The last step of the three GetTemporary overloads: the descriptor's address goes to the engine,
// so the field layout has to agree with what the engine reads.
RenderTextureRef RenderTexture::INTERNAL_CALL_GetTemporary_Internal(RenderTextureDescriptor& desc)
{
    return MR_ICALL("OndrelEngine.RenderTexture::INTERNAL_CALL_GetTemporary_Internal(OndrelEngine.RenderTextureDescriptor&)",
        RenderTextureRef (*)(RenderTextureDescriptor*))(&desc);
}
} // namespace OndrelEngine

// Names and values must follow the C++ enum by hand, as in the TextureFormat description below.
// The calls chain because Value returns the builder.
MR_DESCRIBE_ENUM(OndrelEngine::TextureWrapMode, c)
{
    using M = OndrelEngine::TextureWrapMode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TextureWrapMode");
    c.Value("Repeat", M::Repeat).Value("Clamp", M::Clamp).Value("Mirror", M::Mirror).Value("MirrorOnce", M::MirrorOnce);
}

MR_DESCRIBE_ENUM(OndrelEngine::TextureFormat, c)
{
    using M = OndrelEngine::TextureFormat;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TextureFormat");
    c.Value("Alpha8", M::Alpha8).Value("ARGB4444", M::ARGB4444).Value("RGB24", M::RGB24).Value("RGBA32", M::RGBA32);
    c.Value("ARGB32", M::ARGB32).Value("RGB565", M::RGB565).Value("R16", M::R16).Value("DXT1", M::DXT1).Value("DXT5", M::DXT5);
    c.Value("RGBA4444", M::RGBA4444).Value("BGRA32", M::BGRA32).Value("RHalf", M::RHalf).Value("RGHalf", M::RGHalf);
    c.Value("RGBAHalf", M::RGBAHalf).Value("RFloat", M::RFloat).Value("RGFloat", M::RGFloat).Value("RGBAFloat", M::RGBAFloat);
}

// The Internal_ and INTERNAL_ bindings are described as private, which keeps them out of reach of
// ordinary managed callers while the properties stay as the public face.
MR_DESCRIBE(OndrelEngine::Texture, c)
{
    using OndrelEngine::Texture;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Texture");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Internal_GetWidth, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetHeight, mr::Private);
    MR_PROPERTY_GET(c, width);
    MR_PROPERTY_GET(c, height);
    // The one property here with both accessors; the others have a getter alone and are read-only
    // to managed code.
    MR_PROPERTY(c, wrapMode);
    MR_METHOD(c, INTERNAL_get_texelSize, mr::Private);
    MR_PROPERTY_GET(c, texelSize);
}

MR_DESCRIBE(OndrelEngine::Texture2D, c)
{
    using OndrelEngine::Texture2D;
    using OndrelEngine::TextureFormat;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Texture2D").Sealed();
    // Two constructors share the name, so each is described with its signature; the name alone
    // would not say which one is meant. The same holds for Apply and ReadPixels below.
    MR_CTOR_SIG(c, ctor, void(int32_t, int32_t));
    MR_CTOR_SIG(c, ctor, void(int32_t, int32_t, TextureFormat, bool));
    MR_STATIC_METHOD(c, Internal_Create, mr::Private);
    MR_PROPERTY_GET(c, whiteTexture);
    MR_METHOD(c, GetPixelBilinear, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetPixelBilinear, mr::Private);
    MR_METHOD_SIG(c, Apply, mr::Public, void(bool, bool));
    MR_METHOD_SIG(c, Apply, mr::Public, void());
    MR_METHOD_SIG(c, ReadPixels, mr::Public, void(OndrelEngine::Rect, int32_t, int32_t, bool));
    MR_METHOD_SIG(c, ReadPixels, mr::Public, void(OndrelEngine::Rect, int32_t, int32_t));
    MR_STATIC_METHOD(c, INTERNAL_CALL_ReadPixels, mr::Private);
}

MR_DESCRIBE_VALUE(OndrelEngine::RenderTextureDescriptor, c)
{
    using OndrelEngine::RenderTextureDescriptor;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RenderTextureDescriptor");
    // Installed by hand: this is the function that get_depthBufferBits causes to run through
    // EnsureClassInitialized. Without it the depth table would stay unfilled.
    c.Class()->m_StaticConstructor = &OndrelEngine::RenderTextureDescriptorStaticConstructor;
    MR_FIELD(c, m_Width, mr::Private);
    MR_FIELD(c, m_Height, mr::Private);
    MR_FIELD(c, m_MsaaSamples, mr::Private);
    MR_FIELD(c, m_VolumeDepth, mr::Private);
    MR_FIELD(c, m_MipCount, mr::Private);
    MR_FIELD(c, m_ColorFormat, mr::Private);
    MR_FIELD(c, m_DepthIndex, mr::Private);
    MR_FIELD(c, m_Dimension, mr::Private);
    MR_FIELD(c, m_ShadowSamplingMode, mr::Private);
    MR_FIELD(c, m_VrUsage, mr::Private);
    MR_FIELD(c, m_Flags, mr::Private);
    MR_FIELD(c, m_Memoryless, mr::Private);
    // Registers the address of the field itself, so managed reads see the array once the static
    // constructor stores it, although the description may be built earlier.
    c.StaticField("depthFormatBits", &OndrelEngine::RenderTextureDescriptorStaticsStorage().depthFormatBits, mr::Private);
    MR_PROPERTY_GET(c, width);
    MR_PROPERTY_GET(c, height);
    MR_PROPERTY_GET(c, msaaSamples);
    MR_PROPERTY_GET(c, volumeDepth);
    // The getter turns the index into bits, so managed code sees 0, 16 or 24 here while the
    // private m_DepthIndex holds 0, 1 or 2.
    MR_PROPERTY_GET(c, depthBufferBits);
}

MR_DESCRIBE(OndrelEngine::RenderTexture, c)
{
    using OndrelEngine::RenderTexture;
    using OndrelEngine::RenderTextureDescriptor;
    using OndrelEngine::RenderTextureFormat;
    using RenderTextureRef = mr::Ref<RenderTexture>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RenderTexture");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Internal_GetWidth, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetHeight, mr::Private);
    MR_PROPERTY_GET(c, width);
    MR_PROPERTY_GET(c, height);
    MR_PROPERTY_GET(c, format);
    // Built by hand because there is no getter to describe: null leaves the read side out, and the
    // setter is described as a method first so that its info can be passed in.
    c.Property("active", nullptr, MR_STATIC_METHOD(c, set_active, mr::Public).Info());
    // The three overloads differ in their parameters, so the signature picks the right one; the
    // private steps they lead to have unique names and need none.
    MR_STATIC_METHOD_SIG(c, GetTemporary, mr::Public, RenderTextureRef(int32_t, int32_t, int32_t));
    MR_STATIC_METHOD_SIG(c, GetTemporary, mr::Public, RenderTextureRef(int32_t, int32_t, int32_t, RenderTextureFormat));
    MR_STATIC_METHOD_SIG(c, GetTemporary, mr::Public, RenderTextureRef(RenderTextureDescriptor));
    MR_STATIC_METHOD(c, ReleaseTemporary, mr::Public);
    MR_STATIC_METHOD(c, GetTemporaryImpl, mr::Private);
    MR_STATIC_METHOD(c, ValidateRenderTextureDesc, mr::Private);
    MR_STATIC_METHOD(c, GetTemporary_Internal, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetTemporary_Internal, mr::Private);
}
