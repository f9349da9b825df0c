// The built-in textures on the recording device: the table of names, sizes, formats, flags and
// selected texels under three device profiles, the per-dimension defaults and their bindings,
// the global built-in properties, the once-per-start guard and the random-rotation sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace BuiltinTexturesTestsDetail
{
// Creates the built-in textures on a recording device and compares them with tables and with
// formulas written out again here. Device capabilities are set before CreateBuiltinTextures, since
// they decide which textures exist and in which format. Collect then indexes the live textures by
// name for the Find helpers. The built-in set and the random-rotation generator are global state,
// so the fixture resets both around every test. A test that creates the set twice must call
// ResetBuiltinTextures in between, or the second call makes nothing.
class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ResetBuiltinTextures();
        // The generator needs its own reset: ResetBuiltinTextures leaves its state alone, and the
        // next rotation texture would otherwise continue from wherever an earlier test stopped.
        SetBuiltinRandomRotationState(kBuiltinRandomRotationStart);
    }
    void TearDown() override
    {
        // Deletes the textures while the base fixture is still set up; its TearDown runs last.
        DeleteCreated();
        ResetBuiltinTextures();
        SetBuiltinRandomRotationState(kBuiltinRandomRotationStart);
        TextureTest::TearDown();
    }

    // Every texture made since the last call, by name.
    void Collect()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::Texture, objects);
        // The map is rebuilt from a fresh search, so entries for textures deleted since the
        // previous call disappear. It must be called again after creation before a new texture can
        // be found.
        m_ByName.clear();
        for (Object* object : objects)
            m_ByName[object->GetName()] = static_cast<Texture*>(object);
    }
    // Searches anew instead of walking m_ByName, so it also deletes textures that were never
    // collected and does not touch one that a test has already deleted. Clearing the map
    // afterwards drops pointers that would dangle.
    void DeleteCreated()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::Texture, objects);
        for (Object* object : objects)
            DeleteObjectInternal(object);
        m_ByName.clear();
    }
    Texture* FindAny(const std::string& name) const
    {
        auto it = m_ByName.find(name);
        return it != m_ByName.end() ? it->second : nullptr;
    }
    // Gives null both for an unknown name and for a texture that is not a Texture2D, such as a
    // volume or an array; those need FindAny. Cube textures do pass, which is why they can sit in
    // the same table as the 2D ones.
    Texture2D* Find(const std::string& name) const
    {
        Texture* t = FindAny(name);
        return t != nullptr && t->IsDerivedFrom(&ClassType::Texture2D) ? static_cast<Texture2D*>(t) : nullptr;
    }
    // Addresses a texel of the base level, row by row, with image choosing the cube face. In a 4
    // wide RGBA32 texture, texel (3, 2) starts at byte (2 * 4 + 3) * 4 = 44. Coordinates are not
    // checked against the size.
    static const uint8_t* Texel(Texture2D& texture, int x, int y, int image = 0)
    {
        const Texture2DImageData* data = texture.GetPixelData();
        const int bpp = GetBytesPerPixel(data->format);
        return data->GetImageData(image) + (static_cast<size_t>(y) * data->width + x) * bpp;
    }
    // Reads a single-channel texel at the precision it is stored in: 0 to 65535 for Alpha16,
    // otherwise the first byte, 0 to 255. Callers must scale their expectation to match.
    static uint32_t Value(Texture2D& texture, int x, int y)
    {
        const uint8_t* p = Texel(texture, x, y);
        if (texture.GetTextureFormat() == kTexFormatAlpha16)
        {
            // Copying the two bytes avoids reading a uint16_t through a byte pointer, which has no
            // guaranteed alignment or type.
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        return p[0];
    }

    // Holds plain pointers that own nothing; they are valid only until the texture is deleted.
    std::map<std::string, Texture*> m_ByName;
};

// One row per 2D or cube texture. The size of a cube is that of one face, and mips counts the base
// level, so the 4 x 4 red texture with 3 has levels of 4, 2 and 1.
struct Expected
{
    const char* name;
    int width, height, format16, format8, hideFlags, colorSpace, mips, dimension;
};

// The table in creation order; format16 applies when the device takes Alpha16.
const Expected kTable[] = {
    {"OndrelNormalMap", 4, 4, kTexFormatRGBA32, kTexFormatRGBA32, 125, 0, 1, kTexDim2D},
    {"OndrelWhite", 4, 4, kTexFormatRGBA32, kTexFormatRGBA32, 125, 1, 1, kTexDim2D},
    {"OndrelBlack", 4, 4, kTexFormatRGBA32, kTexFormatRGBA32, 125, 1, 1, kTexDim2D},
    {"OndrelRandomRotation", 16, 16, kTexFormatRGBA32, kTexFormatRGBA32, 125, 0, 1, kTexDim2D},
    {"OndrelRed", 4, 4, kTexFormatRGBA32, kTexFormatRGBA32, 125, 1, 3, kTexDim2D},
    {"OndrelGrey", 4, 4, kTexFormatRGBA32, kTexFormatRGBA32, 125, 1, 1, kTexDim2D},
    {"OndrelGrayscaleRamp", 256, 2, kTexFormatRGBA32, kTexFormatRGBA32, 125, 0, 1, kTexDim2D},
    {"OndrelHalo", 64, 64, kTexFormatAlpha8, kTexFormatAlpha8, 125, 0, 1, kTexDim2D},
    {"OndrelAttenuation", 1024, 1, kTexFormatAlpha16, kTexFormatAlpha8, 125, 0, 1, kTexDim2D},
    {"OndrelBlackCube", 1, 1, kTexFormatRGBA32, kTexFormatRGBA32, 61, 1, 1, kTexDimCUBE},
    {"OndrelDefault2D", 16, 16, kTexFormatRGBA32, kTexFormatRGBA32, 125, 1, 1, kTexDim2D},
    {"OndrelDefaultCube", 1, 1, kTexFormatRGBA32, kTexFormatRGBA32, 61, 1, 1, kTexDimCUBE},
    {"OndrelDitherMask2D", 4, 64, kTexFormatAlpha8, kTexFormatAlpha8, 61, 0, 1, kTexDim2D},
    {"OndrelNHxRoughness", 256, 64, kTexFormatAlpha16, kTexFormatAlpha8, 125, 0, 1, kTexDim2D},
};

// One row per 3D or 2D array texture, where depth is the number of slices. Checking the last byte
// shows that the final slice was filled too.
struct Sliced
{
    const char* name;
    int dimension, width, depth, format;
    uint8_t lastByte;
};
const Sliced kSliced[] = {
    {"OndrelDefault3D", kTexDim3D, 1, 1, kTexFormatRGBA32, 128},
    {"OndrelDefault2DArray", kTexDim2DArray, 1, 1, kTexFormatRGBA32, 128},
    {"OndrelDitherMask3D", kTexDim3D, 4, 16, kTexFormatAlpha8, 255},
};

// The lookup's own formula in double precision.
double ReferenceNHxRoughness(int x, int y)
{
    // The column is the fourth power of n, which gives more columns to values near 1. Column 16
    // already stands for n of about 0.5.
    const double n = std::pow(x / 255.0, 0.25);
    // Dividing by 63.5 keeps r below 1 even in row 63, where it is about 0.992.
    const double r = y / 63.5;
    // The logarithm's argument stays between about 0.038 and 0.998, so l is negative and never
    // zero, and the division in the next step is defined. Squaring then removes the sign. Row 0
    // gives an exponent of roughly three million.
    const double l = std::log2((1.0 - r) * 0.968 + 0.03);
    const double p = (10.0 / l) * (10.0 / l) * 0.25;
    double v = std::clamp(std::pow(n, p) * (p + 2.0) / 6.2831855 / 445.72195, 0.0, 1.0);
    // This is the standard sRGB encoding, linear near zero and a power curve above it. Exactly 0
    // and exactly 1 match neither branch and stay as they are.
    if (v > 0.0 && v <= 0.0031308)
        v *= 12.92;
    else if (v > 0.0031308 && v < 1.0)
        v = 1.055 * std::pow(v, 0.4166667) - 0.055;
    // Fades the last column out towards row 0, where n is 1 and the power no longer reduces the
    // value. Rows 0 to 3 are affected: row 0 becomes 0, row 1 is scaled by about 0.31 and row 3 by
    // about 0.94, while row 4 has r of 0.063 and is untouched.
    if (x == 255 && r <= 0.05)
        v *= r / 0.05;
    return v;
}

// Each pass sets the capabilities, creates the whole set, checks it and deletes it again, so the
// three profiles do not see each other's textures.
TEST_F(BuiltinTexturesTest, TableUnderThreeDeviceProfiles)
{
    struct Profile
    {
        const char* name;
        bool alpha16, volume, cubeArray;
    };
    const Profile profiles[] = {{"everything", true, true, true}, {"no Alpha16", false, true, false}, {"no 3D textures", true, false, false}};
    for (const Profile& profile : profiles)
    {
        SCOPED_TRACE(profile.name);
        // All the capabilities are written on every pass, because values left by the previous
        // profile would otherwise carry over. They must be in place before CreateBuiltinTextures
        // reads them.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatAlpha16] = profile.alpha16;
        GetGraphicsCaps().has3DTextures = profile.volume;
        GetGraphicsCaps().has3DAndArrayTextures = true;
        GetGraphicsCaps().hasCubemapArrayTextures = profile.cubeArray;
        GetGraphicsCaps().maxTextureArraySlices = 2048;
        // The log must stay empty in every profile: leaving out a texture the device does not
        // support is not reported as an error.
        LogCapture log;
        CreateBuiltinTextures();
        EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? std::string() : log.Entries()[0].message);
        Collect();
        // The three extra textures are the two volumes and the 2D array; without 3D support only
        // the array remains. The profiles therefore give 18, 17 and 15 names.
        EXPECT_EQ(m_ByName.size(), std::size(kTable) + (profile.volume ? 3u : 1u) + (profile.cubeArray ? 1u : 0u));
        // One cube of 1 x 1 faces, each 128 in every channel, the default of dimension 6.
        Texture* cubeArray = FindAny("OndrelDefaultCubeArray");
        ASSERT_EQ(cubeArray != nullptr, profile.cubeArray);
        // Without a cube array the default for this dimension is an empty TextureID, and the
        // binding must agree with it.
        EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDimCubeArray), cubeArray != nullptr ? cubeArray->GetTextureID() : TextureID());
        EXPECT_EQ(GetBuiltinDefaultTextureBinding(kTexDimCubeArray, false).textureID, GetBuiltinDefaultTextureID(kTexDimCubeArray));
        if (cubeArray != nullptr)
        {
            auto& cubes = *static_cast<CubemapArray*>(cubeArray);
            EXPECT_EQ(cubes.GetDimension(), kTexDimCubeArray);
            EXPECT_EQ(cubes.GetDataWidth(), 1);
            EXPECT_EQ(cubes.GetCubemapCount(), 1);
            EXPECT_EQ(cubes.GetTextureFormat(), kTexFormatRGBA32);
            EXPECT_EQ(cubes.GetHideFlags(), 61u);
            EXPECT_EQ(cubes.GetStoredColorSpace(), 1);
            EXPECT_EQ(cubes.GetMipCount(), 1);
            EXPECT_TRUE(cubes.IsUploaded());
            ASSERT_EQ(cubes.GetImageDataSize(), 6u * 4u);
            for (uint32_t i = 0; i < cubes.GetImageDataSize(); ++i)
                EXPECT_EQ(cubes.GetImageData()[i], 128) << "byte " << i;
            EXPECT_EQ(GetBuiltinDefaultTexture(kTexDimCubeArray), cubeArray);
        }
        for (const Sliced& e : kSliced)
        {
            SCOPED_TRACE(e.name);
            // Only the volumes depend on the profile. The 2D array is always expected, as
            // has3DAndArrayTextures stays true in all three.
            const bool expected = e.dimension != kTexDim3D || profile.volume;
            auto* t = static_cast<SlicedTexture*>(FindAny(e.name));
            // Presence is asserted in both directions, so the null check that follows skips only
            // textures that are meant to be absent.
            ASSERT_EQ(t != nullptr, expected);
            if (t == nullptr)
                continue;
            EXPECT_EQ(t->GetDimension(), e.dimension);
            EXPECT_EQ(t->GetDataWidth(), e.width);
            EXPECT_EQ(t->GetDepth(), e.depth);
            EXPECT_EQ(t->GetTextureFormat(), e.format);
            EXPECT_EQ(t->GetHideFlags(), 61u);
            EXPECT_TRUE(t->IsUploaded());
            EXPECT_EQ(t->GetImageData()[t->GetImageDataSize() - 1], e.lastByte);
        }
        for (const Expected& e : kTable)
        {
            SCOPED_TRACE(e.name);
            Texture2D* t = Find(e.name);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetDataWidth(), e.width);
            EXPECT_EQ(t->GetDataHeight(), e.height);
            // The two format columns differ just for the attenuation and roughness textures, which
            // fall back from Alpha16 to Alpha8.
            EXPECT_EQ(t->GetTextureFormat(), profile.alpha16 ? e.format16 : e.format8);
            EXPECT_EQ(t->GetHideFlags(), static_cast<uint32_t>(e.hideFlags));
            EXPECT_EQ(t->GetStoredColorSpace(), e.colorSpace);
            EXPECT_EQ(t->GetMipCount(), e.mips);
            EXPECT_EQ(t->GetDimension(), e.dimension);
            EXPECT_TRUE(t->IsUploaded());
        }
        if (profile.volume)
        {
            uint8_t mask[kBuiltinDitherMaskBytes];
            // The volume must hold exactly the bytes of the generated mask, one 4 x 4 pattern per
            // slice.
            FillBuiltinDitherMask(mask);
            auto* volume = static_cast<SlicedTexture*>(FindAny("OndrelDitherMask3D"));
            EXPECT_EQ(std::memcmp(volume->GetImageData(), mask, sizeof(mask)), 0);
            EXPECT_EQ(volume->GetSettings().m_FilterMode, kTexFilterNearest);
            EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDim3D), volume == nullptr ? TextureID() : FindAny("OndrelDefault3D")->GetTextureID());
            // Slot 16 of the built-in texture properties is _DitherMaskLOD, the volume form of the
            // mask. Without 3D textures the slot stays empty.
            EXPECT_EQ(device.GetBuiltinParamValues().GetTexEnvParam(16).textureID, volume->GetTextureID());
            EXPECT_EQ(device.GetBuiltinParamValues().GetTexEnvParam(16).textureDimension, kTexDim3D);
        }
        else
        {
            EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDim3D), TextureID());
            EXPECT_EQ(device.GetBuiltinParamValues().GetTexEnvParam(16).textureID, TextureID()) << "_DitherMaskLOD without a texture";
        }

        // Sample texels with their expected bytes. Rows 2, 3 and 5 are used again by index below
        // for black, red and mid grey, so new rows belong at the end. In the ramp the column
        // number is the value: column 77 holds 77 in all four channels.
        const struct
        {
            const char* name;
            int x, y;
            uint8_t rgba[4];
        } colours[] = {
            {"OndrelNormalMap", 3, 2, {127, 127, 255, 255}},
            {"OndrelWhite", 0, 0, {255, 255, 255, 255}},
            {"OndrelBlack", 1, 3, {0, 0, 0, 0}},
            {"OndrelRed", 2, 2, {255, 0, 0, 0}},
            {"OndrelGrey", 0, 3, {127, 127, 127, 127}},
            {"OndrelDefault2D", 15, 15, {128, 128, 128, 128}},
            {"OndrelGrayscaleRamp", 0, 1, {0, 0, 0, 0}},
            {"OndrelGrayscaleRamp", 77, 0, {77, 77, 77, 77}},
            {"OndrelGrayscaleRamp", 255, 1, {255, 255, 255, 255}},
        };
        for (const auto& c : colours)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(std::memcmp(Texel(*Find(c.name), c.x, c.y), c.rgba, 4), 0);
        }
        // The red texture's rebuilt levels keep the colour.
        Texture2D* red = Find("OndrelRed");
        // Levels are stored one after another. Level 0 takes 16 * 4 = 64 bytes and level 1 takes 4
        // * 4 = 16, so the single texel of level 2 starts at byte 80.
        EXPECT_EQ(std::memcmp(red->GetPixelData()->GetImageData(0) + 16 * 4 + 4 * 4, colours[3].rgba, 4), 0) << "level 2";
        // Every face is checked through the image argument, since a cube filled only on its first
        // face would pass a single-texel test.
        for (int face = 0; face < 6; ++face)
        {
            EXPECT_EQ(std::memcmp(Texel(*Find("OndrelDefaultCube"), 0, 0, face), colours[5].rgba, 4), 0);
            EXPECT_EQ(std::memcmp(Texel(*Find("OndrelBlackCube"), 0, 0, face), colours[2].rgba, 4), 0);
        }
        EXPECT_EQ(Find("OndrelBlackCube")->GetSettings().m_WrapW, kTexWrapClamp);
        EXPECT_EQ(Find("OndrelGrayscaleRamp")->GetSettings().m_WrapU, kTexWrapClamp);
        EXPECT_EQ(Find("OndrelNHxRoughness")->GetSettings().m_WrapV, kTexWrapClamp);
        EXPECT_EQ(Find("OndrelWhite")->GetSettings().m_Aniso, 0);
        EXPECT_EQ(Find("OndrelWhite")->GetSettings().m_WrapU, kTexWrapRepeat);

        Texture2D& halo = *Find("OndrelHalo");
        // The halo is full at its centre and has reached 0 in the opposite corners.
        EXPECT_EQ(Value(halo, 32, 32), 255u);
        EXPECT_EQ(Value(halo, 0, 0), 0u);
        EXPECT_EQ(Value(halo, 63, 63), 0u);
        Texture2D& attenuation = *Find("OndrelAttenuation");
        // The ramp starts at the full value of whichever format was chosen and ends at exactly 0
        // in the last column. Column 700 lies at about 0.68 of the width, within the final
        // stretch.
        EXPECT_EQ(Value(attenuation, 0, 0), profile.alpha16 ? 65535u : 255u);
        EXPECT_EQ(Value(attenuation, 1023, 0), 0u);
        EXPECT_GT(Value(attenuation, 700, 0), 0u) << "past 0.64 the ramp falls towards 0, not to it";

        Texture2D& dither = *Find("OndrelDitherMask2D");
        EXPECT_EQ(dither.GetSettings().m_FilterMode, kTexFilterNearest);
        // The 4 x 64 texture is 16 patterns of 4 x 4 stacked vertically, so pattern p starts at
        // byte p * 16. Pattern 0 is fully clear and pattern 15 fully set.
        const uint8_t* mask = dither.GetPixelData()->GetImageData(0);
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_EQ(mask[j], 0) << "pattern 0";
            EXPECT_EQ(mask[15 * 16 + j], 255) << "pattern 15";
        }
        const uint8_t pattern8[16] = {0, 255, 0, 255, 255, 0, 255, 255, 0, 255, 0, 255, 255, 0, 255, 0};
        EXPECT_EQ(std::memcmp(mask + 8 * 16, pattern8, 16), 0) << "nine bytes where the threshold is 7 or 9";

        Texture2D& nh = *Find("OndrelNHxRoughness");
        const double scale = profile.alpha16 ? 65535.0 : 255.0;
        // Rows 0, 1 and 3 fall in the faded part of the last column, and columns 254 and 255 lie
        // on either side of its edge. The other samples cover the plain formula.
        for (int y : {0, 1, 3, 20, 40, 63})
            for (int x : {0, 1, 64, 128, 200, 254, 255})
            {
                SCOPED_TRACE(testing::Message() << x << ", " << y);
                // The reference is rounded to the nearest step of the format. The tolerance, 2 of
                // 65535 or 1 of 255, allows for the difference between the double-precision
                // reference and the stored values.
                EXPECT_NEAR(static_cast<double>(Value(nh, x, y)), std::floor(ReferenceNHxRoughness(x, y) * scale + 0.5), profile.alpha16 ? 2.0 : 1.0);
            }
        // Both calls are needed before the next profile: one removes the old textures, and the
        // other lifts the guard that would turn the next CreateBuiltinTextures into a no-op.
        DeleteCreated();
        ResetBuiltinTextures();
    }
}

// Follows the set through its whole life: nothing before creation, then the defaults and shader
// properties, a repeated creation, a texture deleted from outside, and nothing again after the
// reset.
TEST_F(BuiltinTexturesTest, DefaultsBindingsAndGlobalProperties)
{
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDim2D), TextureID());
    // With volumes off, dimension 3 has no default and slot 16 no texture. Dimension 6 is expected
    // to be empty as well, which relies on the fixture's capabilities leaving cube arrays off.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().has3DAndArrayTextures = true;
    CreateBuiltinTextures();
    Collect();
    const TextureID default2D = Find("OndrelDefault2D")->GetTextureID();
    const TextureID defaultCube = Find("OndrelDefaultCube")->GetTextureID();
    const TextureID defaultArray = FindAny("OndrelDefault2DArray")->GetTextureID();
    ASSERT_TRUE(default2D.IsValid());
    // Indexed by texture dimension. Dimensions 1 and 2 share the 2D default, 4 is the cube and 5
    // the 2D array; 0, 3 and 6 have none here.
    const struct
    {
        int dimension;
        TextureID id;
    } defaults[] = {{0, TextureID()}, {1, default2D}, {2, default2D}, {3, TextureID()}, {4, defaultCube}, {5, defaultArray}, {6, TextureID()}};
    for (const auto& d : defaults)
    {
        SCOPED_TRACE(d.dimension);
        EXPECT_EQ(GetBuiltinDefaultTextureID(d.dimension), d.id);
        const BuiltinTextureBinding& binding = GetBuiltinDefaultTextureBinding(d.dimension, false);
        // A default binding reports its own dimension even when it holds no texture.
        EXPECT_EQ(binding.textureDimension, d.dimension);
        EXPECT_EQ(binding.textureID, d.dimension == 1 ? TextureID() : d.id) << "binding 1 stays empty";
    }
    // Passing true gives a separate binding for the 2D default, with the same texture but flag set
    // to 1.
    const BuiltinTextureBinding& special = GetBuiltinDefaultTextureBinding(kTexDim2D, true);
    EXPECT_EQ(special.textureID, default2D);
    EXPECT_EQ(special.textureDimension, kTexDim2D);
    EXPECT_EQ(special.flag, 1);

    EXPECT_EQ(GetBuiltinWhiteTexture(), Find("OndrelWhite"));
    EXPECT_EQ(GetBuiltinBlackTexture(), Find("OndrelBlack"));
    EXPECT_EQ(GetBuiltinHaloTexture(), Find("OndrelHalo"));
    EXPECT_EQ(GetBuiltinAttenuationTexture(), Find("OndrelAttenuation"));
    // The cast to Texture2D lets the cube be compared with the pointer that Find returns.
    EXPECT_EQ(static_cast<Texture2D*>(GetBuiltinBlackCubeTexture()), Find("OndrelBlackCube"));
    EXPECT_EQ(GetBuiltinBlackTextureID(), Find("OndrelBlack")->GetTextureID());
    EXPECT_EQ(GetBuiltinBlackCubeTextureID(), Find("OndrelBlackCube")->GetTextureID());

    // This array and shaderNames run in parallel, and the index is the property slot. Several
    // slots share a texture: both spellings of grey use the same one, and the lightmap slots use
    // black, while the shadow mask uses white. The null entry is slot 16, whose volume does not
    // exist in this test.
    const char* globals[] = {"OndrelWhite", "OndrelBlack", "OndrelRed", "OndrelGrey", "OndrelGrey", "OndrelGrayscaleRamp",
        "OndrelGrayscaleRamp", "OndrelNormalMap", "OndrelBlackCube", "OndrelBlack", "OndrelBlack", "OndrelBlack", "OndrelWhite",
        "OndrelBlack", "OndrelBlack", "OndrelBlack", nullptr, "OndrelDitherMask2D", "OndrelRandomRotation", "OndrelNHxRoughness",
        "OndrelBlackCube"};
    const char* shaderNames[] = {"white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube",
        "lightmap", "ondrel_Lightmap", "ondrel_LightmapInd", "ondrel_ShadowMask", "ondrel_DynamicLightmap", "ondrel_DynamicDirectionality",
        "ondrel_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "ondrel_RandomRotation16", "ondrel_NHxRoughness", "ondrel_SpecCube0"};
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Creation must mark the values as changed as well as store them.
    EXPECT_TRUE(values.IsChanged());
    for (int i = 0; i < 21; ++i)
    {
        SCOPED_TRACE(shaderNames[i]);
        // Built-in texture properties have fixed ids counted up from 0xC0000000, so slot 9 is
        // 0xC0000009 and must resolve to "lightmap". Reordering the slots would change which name
        // each id stands for.
        EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0xC0000000u + i)).GetName(), shaderNames[i]);
        const BuiltinTextureBinding& binding = values.GetTexEnvParam(i);
        Texture2D* t = globals[i] != nullptr ? Find(globals[i]) : nullptr;
        EXPECT_EQ(binding.textureID, t != nullptr ? t->GetTextureID() : TextureID());
        // An empty property slot has dimension 0, unlike an empty default binding, which keeps its
        // dimension.
        EXPECT_EQ(binding.textureDimension, t != nullptr ? t->GetDimension() : 0);
    }

    // Once per graphics start: a second call makes nothing.
    CreateBuiltinTextures();
    const size_t count = m_ByName.size();
    Collect();
    EXPECT_EQ(m_ByName.size(), count);

    // A texture the object model destroyed reads as none.
    Texture2D* white = GetBuiltinWhiteTexture();
    // From here on the map's entry for the white texture is stale and must not be used. The getter
    // has to notice the deletion by itself, as nothing tells the built-in set about it.
    DeleteObjectInternal(white);
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);

    // The reset must clear the getters, the default ids and both forms of the 2D binding,
    // including the one with the flag.
    ResetBuiltinTextures();
    EXPECT_EQ(GetBuiltinBlackTexture(), nullptr);
    EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDim2D), TextureID());
    EXPECT_EQ(GetBuiltinDefaultTextureBinding(kTexDim2D, true).textureID, TextureID());
    EXPECT_EQ(GetBuiltinDefaultTextureBinding(kTexDim2D, false).textureID, TextureID());
}

TEST_F(BuiltinTexturesTest, ADefaultTheDeviceLimitsRefuseIsAbsentRatherThanEmpty)
{
    // Cube arrays are supported, but no array slice is: the cube array's own message, and no
    // unnamed texture without pixels is left bound as the default of dimension 6.
    GetGraphicsCaps().hasCubemapArrayTextures = true;
    // A limit of 0 makes even the single cube of the default too many, so creation fails although
    // the feature itself is reported as supported.
    GetGraphicsCaps().maxTextureArraySlices = 0;
    LogCapture log;
    CreateBuiltinTextures();
    // Counts this one message only, so other entries in the log do not affect the result.
    EXPECT_EQ(log.Count("TextureCubeArray has out of range cubemap count (got 1 max supported 0)"), 1u);
    // The search goes by class and not by name, because a leftover from a failed creation would
    // have no name to look up.
    dynamic_array<Object*> cubes(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::CubemapArray, cubes);
    EXPECT_TRUE(cubes.empty());
    EXPECT_EQ(GetBuiltinDefaultTextureID(kTexDimCubeArray), TextureID());
    EXPECT_EQ(GetBuiltinDefaultTextureBinding(kTexDimCubeArray, false).textureID, TextureID());
}

// The expected random-rotation pixel from a generator state, stepping it.
void ExpectedRotationPixel(BuiltinRandomRotationState& s, uint8_t (&rgba)[4])
{
    // One step of a 128-bit xorshift generator: the four words move down by one, and the new last
    // word is both the output and part of the next state.
    const uint32_t t = s.x ^ (s.x << 11);
    // The braced value is built completely before it is assigned, so each s.w on the right is
    // still the old one.
    s = {s.y, s.z, s.w, s.w ^ (s.w >> 19) ^ t ^ (t >> 8)};
    // The low 23 bits divided by 2 to the power 23 give a fraction from 0 up to but not including
    // 1, which becomes an angle within one full turn.
    const float a = static_cast<float>(s.w & 0x7FFFFF) / 8388608.0f * 6.2831855f;
    auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    // The pixel is a 2 x 2 rotation matrix, cos, -sin, sin, cos, with -1 to 1 mapped onto 0 to
    // 255. An angle of 0 gives 255, 128, 128, 255.
    rgba[0] = rgba[3] = q(std::cos(a) * 0.5f + 0.5f);
    rgba[1] = q(0.5f - std::sin(a) * 0.5f);
    rgba[2] = q(std::sin(a) * 0.5f + 0.5f);
}

// The expected state is advanced by the test alone and is not rewound between the two starts. The
// second texture must therefore begin with the 257th value of the sequence instead of repeating
// the first texture.
TEST_F(BuiltinTexturesTest, RandomRotationContinuesAcrossGraphicsStarts)
{
    BuiltinRandomRotationState expected = kBuiltinRandomRotationStart;
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        CreateBuiltinTextures();
        Collect();
        Texture2D& noise = *Find("OndrelRandomRotation");
        for (int i = 0; i < 256; ++i)
        {
            uint8_t rgba[4];
            ExpectedRotationPixel(expected, rgba);
            // Pixels are drawn row by row, so pixel 17 is texel (1, 1). The comparison is exact,
            // which makes the order of generator steps matter as much as the colours.
            ASSERT_EQ(std::memcmp(Texel(noise, i % 16, i / 16), rgba, 4), 0) << "pixel " << i;
        }
        DeleteCreated();
        ResetBuiltinTextures();
    }
    // After 512 steps the last word of the real state must equal the expected one, which shows
    // that creation took exactly one step per pixel.
    EXPECT_EQ(GetBuiltinRandomRotationState().w, expected.w);
}
} // namespace BuiltinTexturesTestsDetail
