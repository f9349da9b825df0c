/*
 * Makes the engine's small code-generated textures once, binds them to the device's built-in
 * texture parameters and answers lookups for them. CreateBuiltinTextures fills each texture
 * through a per-texel callback or a byte block, uploads it, then keeps instance ids, texture ids
 * and default bindings in one function-local State. The getters read that State, so before
 * creation and after ResetBuiltinTextures they give null or empty ids, while the binding lookup
 * still gives a usable empty binding. No lock guards the State, the random generator or the
 * specular lookup cache, so creation, reset and lookups must not overlap.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace BuiltinTexturesDetail
{
constexpr uint32_t kBuiltinHideFlags = 125;
constexpr uint32_t kEngineObjectHideFlags = 61;
// Follows the per-dimension entries 0 to 6, so the binding array has eight entries in all.
constexpr int kSpecialBinding = 7; // the 2D default with the second flag set
constexpr float kTwoPi = 6.2831855f;

// Working set of raw pointers that lives only while CreateBuiltinTextures runs. What outlasts that
// call is the ids copied into State, so no pointer to a destroyed texture is kept there.
struct BuiltinTextureSet
{
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Cubemap* blackCube = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture* ditherMask3D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    // Indexed by texture dimension. An entry stays null when the device lacks that kind of texture
    // or refused to create it, and later steps must accept null here.
    Texture* defaults[kTexDimCubeArray + 1] = {};
};

// What the getters answer: instance ids, so that a texture the object model has already
// destroyed (the release of all objects runs before graphics cleanup) reads as none.
enum BuiltinSlot
{
    kSlotWhite,
    kSlotBlack,
    kSlotAttenuation,
    kSlotHalo,
    kSlotBlackCube,
    kSlotDefault0, // then one per dimension up to 6
    kSlotCount = kSlotDefault0 + kTexDimCubeArray + 1,
};

// Everything that outlives creation. The constructor fills the bindings, so a lookup made before
// CreateBuiltinTextures already finds valid entries.
struct State
{
    bool created = false;
    // 0 means no texture; Resolve returns null for it without asking the object model.
    int32_t ids[kSlotCount] = {};
    TextureID defaultIDs[kTexDimCubeArray + 1]; // read per binding by the shader value lookups
    BuiltinTextureBinding bindings[kSpecialBinding + 1];
    // Advances with each texel of the random rotation texture and is not rewound by
    // ResetBuiltinTextures, so textures made again differ unless the caller restores the state
    // first.
    BuiltinRandomRotationState random = kBuiltinRandomRotationStart;

    State() { ResetBindings(); }

    // Until the defaults exist each binding holds no texture under its own dimension ("any" and
    // the special binding as 2D), which is what the lookups hand out for a missing property.
    void ResetBindings()
    {
        for (int d = 0; d <= kTexDimCubeArray; ++d)
        {
            bindings[d] = BuiltinTextureBinding();
            bindings[d].textureDimension = d == kTexDimAny ? kTexDim2D : d;
        }
        bindings[kSpecialBinding] = BuiltinTextureBinding();
        bindings[kSpecialBinding].textureDimension = kTexDim2D;
    }
};

State& GetState()
{
    static State state;
    return state;
}

// The built-in binding form of the texture-property write: the assignment stands, a dimension
// the binding's declaration does not take is reported.
void SetBindingWithDimensionCheck(BuiltinTextureBinding& binding, TextureID id, int dimension, int value, int flag, const char* property)
{
    // Id and dimension are stored before the check, so a mismatch is reported but still bound. An
    // invalid id with kTexDimNone counts as clearing the binding and raises no error.
    binding.textureID = id;
    binding.textureDimension = dimension;
    if ((id.IsValid() || dimension != kTexDimNone) && binding.declaredDimension != kTexDimAny && binding.declaredDimension != dimension)
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match", GetTextureDimensionName(dimension),
            GetTextureDimensionName(binding.declaredDimension), property));
    binding.value = value;
    // Any flag other than 1 is stored as 0.
    binding.flag = flag == 1 ? 1 : 0;
}

// Maps 0..1 to 0..255 with rounding to nearest, and clamps first so that the cast cannot overflow.
// 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.
uint8_t Quantize(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One step of the 128-bit xorshift generator: the words move down one place and the new w is both
// stored and returned. The shifts rely on unsigned 32-bit wraparound, and a state of four zero
// words would yield zero forever.
uint32_t NextRandom()
{
    BuiltinRandomRotationState& s = GetState().random;
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

// Writes four bytes, so the fills built on it suit only four-byte formats such as RGBA32.
void FillSolid(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void FillNormalMap(Texture2D*, uint8_t* p, int, int, int, int) { FillSolid(p, 127, 127, 255, 255); }
void FillWhite(Texture2D*, uint8_t* p, int, int, int, int) { FillSolid(p, 255, 255, 255, 255); }
void FillBlack(Texture2D*, uint8_t* p, int, int, int, int) { FillSolid(p, 0, 0, 0, 0); }
void FillRed(Texture2D*, uint8_t* p, int, int, int, int) { FillSolid(p, 255, 0, 0, 0); }
// Uses 127, one less than the 128 of FillDefault, so the grey texture and the dimension defaults
// are not interchangeable byte for byte.
void FillGrey(Texture2D*, uint8_t* p, int, int, int, int) { FillSolid(p, 127, 127, 127, 127); }
void FillDefault(Texture2D*, uint8_t* p, int, int, int, int) { FillSolid(p, 128, 128, 128, 128); }

// The column number is the value, which needs a width of at most 256: a wider texture would wrap
// back to 0 at column 256.
void FillGrayscaleRamp(Texture2D*, uint8_t* p, int x, int, int, int)
{
    const uint8_t v = static_cast<uint8_t>(x);
    FillSolid(p, v, v, v, v);
}

// Stores a random 2 x 2 rotation as cos, -sin, sin, cos, each moved from -1..1 into 0..1. Angle 0
// gives the bytes 255, 128, 128, 255. Each texel draws one random number, so the 16 x 16 texture
// uses 256 draws and its content depends on the fill order.
void FillRandomRotation(Texture2D*, uint8_t* p, int, int, int, int)
{
    const uint32_t w = NextRandom();
    // The low 23 bits divided by 2^23 give a fraction from 0 up to but not including 1, which a
    // float holds exactly; the angle therefore covers one turn.
    const float angle = static_cast<float>(w & 0x7FFFFFu) * (1.0f / 8388608.0f) * kTwoPi;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const uint8_t ra = Quantize(c * 0.5f + 0.5f);
    FillSolid(p, ra, Quantize(0.5f - s * 0.5f), Quantize(s * 0.5f + 0.5f), ra);
}

// Radial falloff of 1 minus the squared distance from the centre, cut to 0 outside the unit
// circle. At 64 x 64 the four middle texels get 255, texel (0, 31) gets 8 and the corners get 0.
void FillHalo(Texture2D*, uint8_t* p, int x, int y, int width, int height)
{
    const int hw = width / 2;
    const int hh = height / 2;
    // The half-texel offset makes the pattern symmetric about the centre: for width 64, columns 31
    // and 32 give -0.0156 and +0.0156.
    const float dx = (static_cast<float>(x - hw) + 0.5f) / static_cast<float>(hw);
    const float dy = (static_cast<float>(y - hh) + 0.5f) / static_cast<float>(hh);
    *p = static_cast<uint8_t>(std::floor((1.0f - std::min(dx * dx + dy * dy, 1.0f)) * 255.0f + 0.5f));
}

// Falloff 1 / (25t + 1) with t = x / width, faded linearly to zero from t = 0.64 on. For width
// 1024, x = 0 gives 1, and x = 512 gives 1 / 13.5 = 0.074, stored as 19 in 8 bits or 4854 in 16
// bits.
float Attenuation(int x, int width)
{
    // Forces the last texel to exactly zero. Since t never reaches 1 inside the texture, the
    // formula would leave about 0.0001 at x = 1023, which is 7 in the 16-bit version.
    if (x >= width - 1)
        return 0.0f;
    const float t = static_cast<float>(x) / static_cast<float>(width);
    if (t < 0.64f)
        return 1.0f / (25.0f * t + 1.0f);
    if (t <= 1.0f)
        return 1.0f / (25.0f * t + 1.0f) * (1.0f - (t - 0.64f) / 0.36f);
    return 0.0f;
}

void FillAttenuation8(Texture2D*, uint8_t* p, int x, int, int width, int)
{
    *p = static_cast<uint8_t>(std::floor(Attenuation(x, width) * 255.0f + 0.5f));
}

void FillAttenuation16(Texture2D*, uint16_t* p, int x, int, int width, int)
{
    *p = static_cast<uint16_t>(std::floor(Attenuation(x, width) * 65535.0f + 0.5f));
}

// What the specular lookup's texels share: n depends on the column only, r and the power on
// the row only. The texels are filled row by row, so each is worked out once per column and once
// per row rather than for every texel, with the same single-precision steps.
struct NHxRoughnessTerms
{
    static constexpr int kColumns = 256;
    // Row -1 matches no real row, so the first texel after a size change works the row terms out
    // again.
    int width = 0, height = 0, row = -1;
    float r = 0.0f, power = 0.0f;
    float n[kColumns] = {};
};

// One cache shared by the 8-bit and 16-bit fills. It is keyed by size and row, so another fill
// order still gives right values and only costs repeated work.
NHxRoughnessTerms& GetNHxRoughnessTerms()
{
    static NHxRoughnessTerms terms;
    return terms;
}

// One texel of a specular lookup: the column sets the base n, the row sets the exponent. The
// result is scaled, clamped to 0..1 and encoded with the sRGB curve before the caller quantizes
// it.
float NHxRoughness(int x, int y, int width, int height)
{
    NHxRoughnessTerms& terms = GetNHxRoughnessTerms();
    auto columnTerm = [width](int column) { return std::pow(static_cast<float>(column) / static_cast<float>(width - 1), 0.25f); };
    if (terms.width != width || terms.height != height)
    {
        terms.width = width;
        terms.height = height;
        // The row terms depend on the height, so a new size must drop them even if the row number
        // happens to be the same.
        terms.row = -1;
        for (int column = 0; column < std::min(width, NHxRoughnessTerms::kColumns); ++column)
            terms.n[column] = columnTerm(column);
    }
    if (terms.row != y)
    {
        terms.row = y;
        // Dividing by height - 0.5 keeps r below 1: row 63 of 64 gives 63 / 63.5 = 0.992.
        terms.r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
        // The argument stays between 0.03 and 0.998, so the logarithm is negative and never zero,
        // and the division below is defined. Squaring q removes the sign. For 64 rows the power
        // falls from about 3 million in row 0 to about 1.1 in row 63.
        const float l = std::log2((1.0f - terms.r) * 0.968f + 0.03f);
        const float q = 10.0f / l;
        terms.power = q * q * 0.25f;
    }
    // Columns beyond the 256 cached ones are computed directly, so a wider texture is slower but
    // still correct.
    const float n = x >= 0 && x < NHxRoughnessTerms::kColumns ? terms.n[x] : columnTerm(x);
    const float r = terms.r;
    const float power = terms.power;
    float v = std::clamp(std::pow(n, power) * (power + 2.0f) / kTwoPi / 445.72195f, 0.0f, 1.0f);
    // Linear to sRGB encoding: a straight segment near zero and a power curve above it. Exact 0
    // and 1 map to themselves and skip both branches.
    if (v > 0.0f && v <= 0.0031308f)
        v *= 12.92f;
    else if (v > 0.0031308f && v < 1.0f)
        v = 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    // Fades the last column in over the first rows, where n = 1 would otherwise give full
    // brightness. With 64 rows this touches rows 0 to 3: row 0 becomes 0, and row 1 is scaled by
    // 0.0157 / 0.05 = 0.315, giving 80 in 8 bits.
    if (x == width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

void FillNHxRoughness8(Texture2D*, uint8_t* p, int x, int y, int width, int height)
{
    *p = static_cast<uint8_t>(std::floor(NHxRoughness(x, y, width, height) * 255.0f + 0.5f));
}

void FillNHxRoughness16(Texture2D*, uint16_t* p, int x, int y, int width, int height)
{
    *p = static_cast<uint16_t>(std::floor(NHxRoughness(x, y, width, height) * 65535.0f + 0.5f));
}

// The code-created texture with the steps both fill widths share; null when it cannot be made.
Texture2D* BeginBuiltinTexture2D(const char* name, int width, int height, int format, int colorSpace, bool mipChain)
{
    Texture2D* texture = Texture2D::CreateFromCode(4, kMemBaseObject);
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(width, height, format, mipChain ? Texture2D::kMipmapMask : 0, 1, -1, 0, kTexDim2D))
    {
        ErrorString(Format("Could not create built-in texture %s", name));
        return texture;
    }
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    // Must come before the callers write texels through GetPixelData; the 2D dither mask in
    // CreateBuiltinTextures keeps the same order.
    texture->UnshareImageData();
    return texture;
}

// Ends what BeginBuiltinTexture2D started, after level zero is filled. With a mip chain the
// smaller levels are derived from level zero, so fills write only that level.
void FinishBuiltinTexture2D(Texture2D& texture, bool mipChain)
{
    if (mipChain)
        texture.UpdateMipsAndUpload();
    else
        texture.UploadOnly();
}

// Calls fill for each texel of level zero, left to right within a row and row after row.
// NextRandom depends on this order for its result, and the NHxRoughness row cache for its speed.
// Unit is the type the callback writes, and unitsPerPixel is the step in those units.
template<class Unit, class Fill>
void FillLevelZero(Texture2D& texture, Fill fill, int unitsPerPixel)
{
    Texture2DImageData* data = texture.GetPixelData();
    if (data == nullptr || data->data.empty())
        return;
    const int width = texture.GetGLWidth();
    const int height = texture.GetGLHeight();
    Unit* pixel = reinterpret_cast<Unit*>(data->data.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += unitsPerPixel)
            fill(&texture, pixel, x, y, width, height);
}

// Changes only the settings held by the texture; callers follow it with ApplySettings to pass them
// on.
void SetClamp(Texture& texture)
{
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
}

// A one-level volume or array (hide flags 61): the bytes given, else every texel 128 in all four
// channels. The dither mask samples with point filtering.
template<class T>
T* CreateBuiltinSliced(const char* name, int width, int height, int depth, int format, int colorSpace, const uint8_t* bytes)
{
    T* texture = T::CreateFromCode(4, kMemBaseObject);
    texture->SetHideFlags(kEngineObjectHideFlags);
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        // The device's limits refused it (the message says which): that default is absent,
        // not an empty texture bound in its place.
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    texture->SetStoredColorSpaceNoApply(colorSpace);
    texture->SetName(name);
    if (bytes != nullptr)
    {
        // Copies as many bytes as the texture holds, so the caller's block must be at least that
        // large. The 4 x 4 x 16 Alpha8 dither volume takes 256.
        std::memcpy(texture->GetImageData(), bytes, texture->GetImageDataSize());
        texture->GetSettings().m_FilterMode = kTexFilterNearest;
        texture->GetSettings().m_Aniso = 0;
    }
    else
        std::memset(texture->GetImageData(), 128, texture->GetImageDataSize());
    texture->UploadTexture();
    // Only the byte-filled case changed filter and anisotropy, so only it needs the settings
    // applied again.
    if (bytes != nullptr)
        texture->ApplySettings();
    return texture;
}

// One cube of 1 x 1 faces, each cleared to 0x80808080.
CubemapArray* CreateBuiltinCubemapArray(const char* name)
{
    CubemapArray* texture = CubemapArray::CreateFromCode(4, kMemBaseObject);
    texture->SetHideFlags(kEngineObjectHideFlags);
    if (!texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
    {
        // As with the other sliced defaults, a refused texture is destroyed and reported as null,
        // which leaves this dimension's default empty.
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    texture->SetStoredColorSpaceNoApply(1);
    texture->SetName(name);
    std::memset(texture->GetImageData(), 128, texture->GetImageDataSize());
    texture->UploadTexture();
    return texture;
}

// Binds a texture to the device's built-in parameter with this index. Without a device it does
// nothing. A null texture is written as an empty id with kTexDimNone, which clears the slot
// without a dimension error.
void BindGlobal(GfxDevice* device, int index, Texture* texture)
{
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    // The built-in property name is formed from the index and serves here only as text for the
    // mismatch message.
    const FastPropertyName name(static_cast<int32_t>(0xC0000000u + static_cast<uint32_t>(index)));
    SetBindingWithDimensionCheck(values.GetWritableTexEnvParam(index), texture != nullptr ? texture->GetTextureID() : TextureID(),
        texture != nullptr ? texture->GetDimension() : kTexDimNone, 0, 0, name.GetName());
    values.SetChanged(true);
}
} // namespace BuiltinTexturesDetail

Texture2D* CreateBuiltinTexture2D(const char* name, int width, int height, int format, BuiltinTextureFillFunction fill, int colorSpace,
    bool mipChain)
{
    using namespace BuiltinTexturesDetail;
    Texture2D* texture = BeginBuiltinTexture2D(name, width, height, format, colorSpace, mipChain);
    FillLevelZero<uint8_t>(*texture, fill, GetBytesPerPixel(format));
    FinishBuiltinTexture2D(*texture, mipChain);
    return texture;
}

Texture2D* CreateBuiltinTexture2D16(const char* name, int width, int height, int format, BuiltinTextureFillFunction16 fill,
    int colorSpace, bool mipChain)
{
    using namespace BuiltinTexturesDetail;
    Texture2D* texture = BeginBuiltinTexture2D(name, width, height, format, colorSpace, mipChain);
    // The fill writes 16-bit units, so the step is half the bytes per pixel: Alpha16 has 2 bytes
    // and steps by 1. The lower bound of 1 keeps the pointer moving for one-byte formats.
    FillLevelZero<uint16_t>(*texture, fill, std::max(GetBytesPerPixel(format) / 2, 1));
    FinishBuiltinTexture2D(*texture, mipChain);
    return texture;
}

Cubemap* CreateBuiltinCubemap(const char* name, const ColorRGBA32& color)
{
    using namespace BuiltinTexturesDetail;
    Cubemap* cube = Cubemap::CreateFromCode(4, kMemBaseObject);
    cube->SetHideFlags(kEngineObjectHideFlags);
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, Cubemap::kFaceCount, -1, 0, kTexDimCUBE))
        return cube;
    cube->SetStoredColorSpaceNoApply(1);
    cube->SetName(name);
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
    {
        ImageRef view;
        if (cube->GetImageRef(face, 0, view))
            view.ClearImage(color, 3);
    }
    cube->UploadOnly();
    SetClamp(*cube);
    cube->ApplySettings();
    return cube;
}

// Builds sixteen 4 x 4 layers of rising coverage. Layer i (0 to 7) has i texels set, and layer 15
// - i is its exact complement with 16 - i set. So layer 0 is empty, layer 7 has 7 texels, layer 8
// has 9 and layer 15 is full.
void FillBuiltinDitherMask(uint8_t (&bytes)[kBuiltinDitherMaskBytes])
{
    // The values 0 to 7 give the order in which texels switch on. Since i stops at 7, the entries
    // 7 and 9 are never below it and are set only in the upper eight layers.
    static const uint8_t kThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            bytes[16 * i + j] = kThresholds[j] < i ? 255 : 0;
            bytes[16 * (15 - i) + j] = kThresholds[j] >= i ? 255 : 0;
        }
}

void CreateBuiltinTextures()
{
    using namespace BuiltinTexturesDetail;
    State& state = GetState();
    if (state.created)
        return;
    // Set before any texture is made, so a nested or repeated call returns at once. A texture that
    // fails is not tried again until ResetBuiltinTextures clears the flag.
    state.created = true;
    BuiltinTextureSet t;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Selects 16-bit precision for the attenuation and specular lookups where the device supports
    // Alpha16; otherwise the same curves are stored in 8 bits.
    const bool alpha16 = caps.supportsTextureFormat[kTexFormatAlpha16];

    t.normalMap = CreateBuiltinTexture2D("OndrelNormalMap", 4, 4, kTexFormatRGBA32, &FillNormalMap, 0, false);
    t.white = CreateBuiltinTexture2D("OndrelWhite", 4, 4, kTexFormatRGBA32, &FillWhite, 1, false);
    t.black = CreateBuiltinTexture2D("OndrelBlack", 4, 4, kTexFormatRGBA32, &FillBlack, 1, false);
    t.randomRotation = CreateBuiltinTexture2D("OndrelRandomRotation", 16, 16, kTexFormatRGBA32, &FillRandomRotation, 0, false);
    t.red = CreateBuiltinTexture2D("OndrelRed", 4, 4, kTexFormatRGBA32, &FillRed, 1, true);
    t.grey = CreateBuiltinTexture2D("OndrelGrey", 4, 4, kTexFormatRGBA32, &FillGrey, 1, false);
    t.grayscaleRamp = CreateBuiltinTexture2D("OndrelGrayscaleRamp", 256, 2, kTexFormatRGBA32, &FillGrayscaleRamp, 0, false);
    SetClamp(*t.grayscaleRamp);
    t.grayscaleRamp->ApplySettings();
    t.halo = CreateBuiltinTexture2D("OndrelHalo", 64, 64, kTexFormatAlpha8, &FillHalo, 0, false);
    t.halo->ApplySettings();
    t.attenuation = alpha16 ? CreateBuiltinTexture2D16("OndrelAttenuation", 1024, 1, kTexFormatAlpha16, &FillAttenuation16, 0, false)
                            : CreateBuiltinTexture2D("OndrelAttenuation", 1024, 1, kTexFormatAlpha8, &FillAttenuation8, 0, false);
    t.attenuation->ApplySettings();
    t.blackCube = CreateBuiltinCubemap("OndrelBlackCube", ColorRGBA32(0, 0, 0, 0));
    t.defaults[kTexDim2D] = CreateBuiltinTexture2D("OndrelDefault2D", 16, 16, kTexFormatRGBA32, &FillDefault, 1, false);
    if (caps.has3DTextures)
        t.defaults[kTexDim3D] = CreateBuiltinSliced<Texture3D>("OndrelDefault3D", 1, 1, 1, kTexFormatRGBA32, 1, nullptr);
    if (caps.has3DAndArrayTextures)
        t.defaults[kTexDim2DArray] = CreateBuiltinSliced<Texture2DArray>("OndrelDefault2DArray", 1, 1, 1, kTexFormatRGBA32, 1, nullptr);
    if (caps.hasCubemapArrayTextures)
        t.defaults[kTexDimCubeArray] = CreateBuiltinCubemapArray("OndrelDefaultCubeArray");
    t.defaults[kTexDimCUBE] = CreateBuiltinCubemap("OndrelDefaultCube", ColorRGBA32(128, 128, 128, 128));

    for (int d = 0; d <= kTexDimCubeArray; ++d)
    {
        // Starting from a fresh binding removes what ResetBindings or an earlier creation left. A
        // dimension without a texture keeps its number and gets an empty id.
        state.bindings[d] = BuiltinTextureBinding();
        const Texture* texture = t.defaults[d];
        SetBindingWithDimensionCheck(state.bindings[d], texture != nullptr ? texture->GetTextureID() : TextureID(), d, 0, 0, "default TexEnvs");
    }
    state.bindings[kSpecialBinding] = BuiltinTextureBinding();
    SetBindingWithDimensionCheck(state.bindings[kSpecialBinding], t.defaults[kTexDim2D]->GetTextureID(), kTexDim2D, 0, 1, "default TexEnvs");

    {
        uint8_t mask[kBuiltinDitherMaskBytes];
        FillBuiltinDitherMask(mask);
        if (caps.has3DTextures)
            t.ditherMask3D = CreateBuiltinSliced<Texture3D>("OndrelDitherMask3D", 4, 4, 16, kTexFormatAlpha8, 0, mask);
        // The same 256 bytes as the volume, with the sixteen layers stacked vertically: layer k
        // fills rows 4k to 4k + 3 of the 4 x 64 texture. It is made whether or not the device has
        // 3D textures.
        Texture2D* dither = Texture2D::CreateFromCode(4, kMemBaseObject);
        dither->SetHideFlags(kEngineObjectHideFlags);
        if (dither->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0, kTexDim2D))
        {
            dither->SetStoredColorSpaceNoApply(0);
            dither->SetName("OndrelDitherMask2D");
            dither->UnshareImageData();
            std::memcpy(dither->GetPixelData()->data.data(), mask, sizeof(mask));
            dither->GetSettings().m_FilterMode = kTexFilterNearest;
            dither->GetSettings().m_Aniso = 0;
            dither->UpdateMipsAndUpload();
            dither->ApplySettings();
        }
        t.ditherMask2D = dither;
    }
    t.nhxRoughness = alpha16 ? CreateBuiltinTexture2D16("OndrelNHxRoughness", 256, 64, kTexFormatAlpha16, &FillNHxRoughness16, 0, false)
                             : CreateBuiltinTexture2D("OndrelNHxRoughness", 256, 64, kTexFormatAlpha8, &FillNHxRoughness8, 0, false);
    SetClamp(*t.nhxRoughness);
    t.nhxRoughness->ApplySettings();
    // Must precede the id loop below, so that asking for the default of kTexDimAny finds the 2D
    // texture.
    t.defaults[kTexDimAny] = t.defaults[kTexDim2D];

    auto idOf = [](const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; };
    state.ids[kSlotWhite] = idOf(t.white);
    state.ids[kSlotBlack] = idOf(t.black);
    state.ids[kSlotAttenuation] = idOf(t.attenuation);
    state.ids[kSlotHalo] = idOf(t.halo);
    state.ids[kSlotBlackCube] = idOf(t.blackCube);
    for (int d = 0; d <= kTexDimCubeArray; ++d)
    {
        state.ids[kSlotDefault0 + d] = idOf(t.defaults[d]);
        state.defaultIDs[d] = t.defaults[d] != nullptr ? t.defaults[d]->GetTextureID() : TextureID();
    }

    GfxDevice* device = GetUncheckedGfxDevice();
    // The position in this array is the built-in parameter index, so an entry must not be moved or
    // dropped without changing what the later parameters receive. Textures may repeat, and the 3D
    // dither entry is null on devices without 3D textures.
    Texture* const globals[] = {t.white, t.black, t.red, t.grey, t.grey, t.grayscaleRamp, t.grayscaleRamp, t.normalMap, t.blackCube,
        t.black, t.black, t.black, t.white, t.black, t.black, t.black, t.ditherMask3D, t.ditherMask2D, t.randomRotation, t.nhxRoughness,
        t.blackCube};
    for (int i = 0; i < static_cast<int>(sizeof(globals) / sizeof(globals[0])); ++i)
        BindGlobal(device, i, globals[i]);
}

// Forgets the textures without destroying them and leaves the device's global bindings alone. A
// later CreateBuiltinTextures then makes a new set.
void ResetBuiltinTextures()
{
    using namespace BuiltinTexturesDetail;
    State& state = GetState();
    state.created = false;
    std::fill(std::begin(state.ids), std::end(state.ids), 0);
    std::fill(std::begin(state.defaultIDs), std::end(state.defaultIDs), TextureID());
    state.ResetBindings();
}

bool AreBuiltinTexturesCreated()
{
    return BuiltinTexturesDetail::GetState().created;
}

namespace BuiltinTexturesDetail
{
// Looks the object up by id on each call instead of keeping a pointer. The cast is unchecked, so T
// must match the type stored in that slot.
template<class T>
T* Resolve(int slot)
{
    const int32_t id = GetState().ids[slot];
    return id != 0 ? static_cast<T*>(Object::IDToPointer(id)) : nullptr;
}
} // namespace BuiltinTexturesDetail

Texture2D* GetBuiltinWhiteTexture() { return BuiltinTexturesDetail::Resolve<Texture2D>(BuiltinTexturesDetail::kSlotWhite); }
Texture2D* GetBuiltinBlackTexture() { return BuiltinTexturesDetail::Resolve<Texture2D>(BuiltinTexturesDetail::kSlotBlack); }
Texture2D* GetBuiltinAttenuationTexture() { return BuiltinTexturesDetail::Resolve<Texture2D>(BuiltinTexturesDetail::kSlotAttenuation); }
Texture2D* GetBuiltinHaloTexture() { return BuiltinTexturesDetail::Resolve<Texture2D>(BuiltinTexturesDetail::kSlotHalo); }
Cubemap* GetBuiltinBlackCubeTexture() { return BuiltinTexturesDetail::Resolve<Cubemap>(BuiltinTexturesDetail::kSlotBlackCube); }

TextureID GetBuiltinBlackTextureID()
{
    const Texture2D* texture = GetBuiltinBlackTexture();
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

TextureID GetBuiltinBlackCubeTextureID()
{
    const Cubemap* texture = GetBuiltinBlackCubeTexture();
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

Texture* GetBuiltinDefaultTexture(int dimension)
{
    if (dimension < 0 || dimension > kTexDimCubeArray)
        return nullptr;
    return BuiltinTexturesDetail::Resolve<Texture>(BuiltinTexturesDetail::kSlotDefault0 + dimension);
}

// Returns a reference into the shared State, so its content changes when the textures are created
// or reset. The special flag takes priority over the dimension, and a dimension out of range gets
// entry 0.
const BuiltinTextureBinding& GetBuiltinDefaultTextureBinding(int dimension, bool special)
{
    BuiltinTexturesDetail::State& state = BuiltinTexturesDetail::GetState();
    if (special)
        return state.bindings[BuiltinTexturesDetail::kSpecialBinding];
    if (dimension < kTexDimAny || dimension > kTexDimCubeArray)
        return state.bindings[0];
    return state.bindings[dimension];
}

// Reads the id cached at creation without looking up the object, unlike GetBuiltinBlackTextureID.
// It therefore keeps its value after the texture is destroyed, until ResetBuiltinTextures clears
// it.
TextureID GetBuiltinDefaultTextureID(int dimension)
{
    if (dimension < 0 || dimension > kTexDimCubeArray)
        return TextureID();
    return BuiltinTexturesDetail::GetState().defaultIDs[dimension];
}

BuiltinRandomRotationState GetBuiltinRandomRotationState()
{
    return BuiltinTexturesDetail::GetState().random;
}

// Takes effect on the next random rotation fill; to reproduce a given texture, call it before
// CreateBuiltinTextures.
void SetBuiltinRandomRotationState(const BuiltinRandomRotationState& state)
{
    BuiltinTexturesDetail::GetState().random = state;
}
