/*
 * Tests the lookup that answers a shader's float, vector, matrix, buffer and texture values from
 * two property sheets, the device's built-in tables or a default, and reports which of them
 * answered. The fixture makes a recording device current, so built-in values written by a test are
 * the ones the lookup finds. The last tests cover the neighbouring steps: turning a texture record
 * into a binding, and writing the time vectors that shaders read as built-ins.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderValueLookup.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// A built-in id is a kind tag with the table index in its low bits. The index has to fit within
// kPropertyIdIndexMask, or it would spill into the tag and name something else.
constexpr int32_t BuiltinVector(int index)
{
    return static_cast<int32_t>(kPropertyIdBuiltinVector | static_cast<uint32_t>(index));
}
constexpr int32_t BuiltinMatrix(int index)
{
    return static_cast<int32_t>(kPropertyIdBuiltinMatrix | static_cast<uint32_t>(index));
}
// In the tests below, index 0 is the texture behind the default name "white" and index 7 the one
// behind "bump".
constexpr int32_t BuiltinTexture(int index)
{
    return static_cast<int32_t>(kPropertyIdBuiltinTexEnv | static_cast<uint32_t>(index));
}

// Copies the first four bytes of whatever the untyped pointer leads to: the float itself, a
// vector's x or a matrix's first element. The pointer must not be null, so the tests also rely on
// failed lookups pointing at a default.
float FirstFloat(const ShaderValueRef& ref)
{
    float f;
    std::memcpy(&f, ref.value, sizeof(f));
    return f;
}

// Holds a device of its own for each test, so built-in values written by one test do not reach the
// next.
class ShaderValueLookup : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous device is kept and put back in TearDown, because m_Device is destroyed with
        // the fixture and must not stay current after it.
        m_Saved = SetGfxDevice(&m_Device);
        m_Glossiness = SheetTestName("_LookupGloss");
        m_Unused = SheetTestName("_LookupUnused");
        m_Tex.Init("_LookupTex");
    }
    void TearDown() override { SetGfxDevice(m_Saved); }

    BuiltinShaderParamValues& Builtins() { return m_Device.GetBuiltinParamValues(); }

    RecordingGfxDevice m_Device;
    GfxDevice* m_Saved = nullptr;
    FastPropertyName m_Glossiness, m_Unused;
    FastTexturePropertyName m_Tex;
};
} // namespace

TEST_F(ShaderValueLookup, ValuesComeFromTheFirstSheetThenTheSecondThenBuiltinsOrDefaults)
{
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    first.SetFloat(m_Glossiness, 1.0f, 0);
    second.SetFloat(m_Glossiness, 2.0f, 0);
    second.SetFloat(m_Unused, 3.0f, 0);
    // Without source data the array still gets its length of 5, and the lookup below reads its
    // first element as 0.
    second.SetArrayProperty(FastPropertyName(SheetTestName("_LookupArray")), kShaderPropVector, nullptr, 5);
    Builtins().GetWritableVectorParam(74) = BuiltinShaderVector{6, 7, 8, 9};
    Builtins().GetWritableMatrixParam(6).m_Data[0] = 5.0f;

    struct Case
    {
        int32_t id;
        int kind; // 0 float, 1 vector, 2 matrix
        int source;
        float value;
        int arraySize;
    };
    // The kind matters even when nothing is found: the same missing id reads 0 as a vector but 1
    // as a matrix, the first element of the identity. Array sizes come from whoever answers, so
    // the sheet's array reports 5, built-in vector 0 reports 8 and built-in matrix 6 reports 4,
    // while a default reports 1.
    const Case cases[] = {
        {m_Glossiness.index, 0, kShaderValueFirstSheet, 1.0f, 1},
        {m_Unused.index, 0, kShaderValueSecondSheet, 3.0f, 1},
        {SheetTestName("_LookupArray").index, 1, kShaderValueSecondSheet, 0.0f, 5},
        {-1, 0, kShaderValueNoProperty, 0.0f, 1},
        {SheetTestName("_LookupNowhere").index, 1, kShaderValueNotFound, 0.0f, 1},
        {SheetTestName("_LookupNowhere").index, 2, kShaderValueNotFound, 1.0f, 1}, // identity
        {BuiltinVector(74), 0, kShaderValueBuiltin, 6.0f, 1},                       // a float reads x
        {BuiltinVector(0), 1, kShaderValueBuiltin, 0.0f, 8},                        // the light colour array
        {BuiltinMatrix(6), 2, kShaderValueBuiltin, 5.0f, 4},
        {BuiltinVector(117), 1, kShaderValueNotFound, 0.0f, 1},                     // past the tables
        {BuiltinMatrix(22), 2, kShaderValueNotFound, 1.0f, 1},
        {static_cast<int32_t>(kPropertyIdBuiltinVector | kPropertyIdIndexMask), 0, kShaderValueNotFound, 0.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << std::hex << c.id << " kind " << c.kind);
        const FastPropertyName id(c.id);
        const ShaderValueRef ref = c.kind == 0 ? GetShaderFloatValue(&first, &second, id)
            : c.kind == 1 ? GetShaderVectorValue(&first, &second, id) : GetShaderMatrixValue(&first, &second, id);
        EXPECT_EQ(ref.source, c.source);
        EXPECT_EQ(FirstFloat(ref), c.value);
        EXPECT_EQ(ref.arraySize, c.arraySize);
        // Depends on the order of the enum, where the results without a value start at
        // kShaderValueNoProperty. Such results have no place in a sheet, hence location -1.
        if (c.source >= kShaderValueNoProperty)
        {
            EXPECT_EQ(ref.location, -1);
        }
    }
    // Empty or missing sheets are skipped.
    ShaderPropertySheet empty(kMemShader);
    EXPECT_EQ(GetShaderFloatValue(nullptr, &second, m_Glossiness).source, kShaderValueSecondSheet);
    EXPECT_EQ(GetShaderFloatValue(&empty, nullptr, m_Glossiness).source, kShaderValueNotFound);
    // Without a device built-ins answer the default.
    SetGfxDevice(nullptr);
    // This vector answered as a built-in in the table above. The check stands last because the
    // device is gone from here on, until TearDown puts the saved one back.
    EXPECT_EQ(GetShaderVectorValue(&first, &second, FastPropertyName(BuiltinVector(74))).source, kShaderValueNotFound);
}

TEST_F(ShaderValueLookup, BuffersSkipZeroHandles)
{
    const FastPropertyName points = SheetTestName("_LookupPoints");
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    // The property exists in the first sheet, but handle 0 counts as no buffer, so the search goes
    // on to the second sheet and finds 17.
    first.SetBuffer(points, 0, 0);
    second.SetBuffer(points, 17, 0);
    ShaderValueRef ref = GetShaderBufferValue(&first, &second, points);
    EXPECT_EQ(ref.source, kShaderValueSecondSheet);
    EXPECT_EQ(*static_cast<const ComputeBufferID*>(ref.value), 17u);
    second.SetBuffer(points, 0, 0);
    ref = GetShaderBufferValue(&first, &second, points);
    EXPECT_EQ(ref.source, kShaderValueNotFound);
    // A failed lookup still points at a readable handle of 0, so callers can dereference the
    // result without checking the source.
    EXPECT_EQ(*static_cast<const ComputeBufferID*>(ref.value), 0u);
    // A default-constructed name stands for no property and is reported apart from a name that was
    // looked for and not found.
    EXPECT_EQ(GetShaderBufferValue(&first, &second, FastPropertyName()).source, kShaderValueNoProperty);
}

TEST_F(ShaderValueLookup, TexturesTestDimensionsAndFallBackToDeclaredBuiltins)
{
    // This binding is the texture that the declared default "white" leads to. The cases depend on
    // it being 2D, and the end of the test clears its id.
    BuiltinTextureBinding& white = Builtins().GetWritableTexEnvParam(0);
    white.textureID = TextureID(900);
    white.textureDimension = kTexDim2D;

    SerializedTextureProperty declaration;
    declaration.m_DefaultName = "white";
    ShaderPropertySheet first(kMemShader), second(kMemShader);
    first.AddTextureProperty(m_Tex, &declaration); // texture 0, default "white"
    second.SetTextureID(m_Tex.name, TextureID(33), kTexDim2D, 0);

    struct Case
    {
        int32_t id;
        int dimension;
        int source;
        uint32_t texture;
    };
    // A sheet's record is tried together with its declared default before the next sheet is asked,
    // so 900 wins over 33 in the first row. Each candidate must also match the asked dimension:
    // for a cube, both the 2D white and the second sheet's 2D texture are passed over, leaving the
    // default.
    const Case cases[] = {
        {m_Tex.name.index, kTexDimAny, kShaderValueBuiltin, 900}, // the declared default, not the second sheet
        {m_Tex.name.index, kTexDimCUBE, kShaderValueNotFound, 0}, // the 2D texture and the 2D white skipped
        {BuiltinTexture(0), kTexDim2D, kShaderValueBuiltin, 900},
        {BuiltinTexture(0), kTexDim3D, kShaderValueNotFound, 0},
        {BuiltinTexture(23), kTexDimAny, kShaderValueNotFound, 0},
        {-1, kTexDim2D, kShaderValueNoProperty, 0},
        {m_Tex.name.index, 0, kShaderValueNotFound, 0}, // asked dimensions outside 1 to 6
        {m_Tex.name.index, 9, kShaderValueNotFound, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << std::hex << c.id << " dimension " << c.dimension);
        const ShaderValueRef ref = GetShaderTextureValue(&first, &second, FastPropertyName(c.id), c.dimension, false);
        EXPECT_EQ(ref.source, c.source);
        // The pointer may lead to a sheet's record or to a built-in binding, so this read depends
        // on both starting with the texture id.
        TextureID texture;
        std::memcpy(&texture, ref.value, sizeof(texture));
        EXPECT_EQ(texture, TextureID(c.texture));
        if (c.source >= kShaderValueNoProperty)
        {
            // Compares addresses, not contents: a failed lookup has to hand out the shared default
            // binding for the asked dimension, and this holds for the dimensions 0 and 9 as well.
            EXPECT_EQ(ref.value, &GetBuiltinDefaultTextureBinding(c.dimension, false));
        }
    }

    // With no built-in white the second sheet's texture answers.
    white.textureID = TextureID();
    // The first sheet's record now has neither a texture nor a usable default, so the search moves
    // on. The location is then an offset within the second sheet, meaningless for the first.
    ShaderValueRef ref = GetShaderTextureValue(&first, &second, m_Tex.name, kTexDim2D, false);
    EXPECT_EQ(ref.source, kShaderValueSecondSheet);
    EXPECT_EQ(ref.location, second.FindTexturePropertyOffset(m_Tex.name));
}

TEST_F(ShaderValueLookup, DeclaredValuesAndBindings)
{
    SerializedTextureProperty declaration;
    declaration.m_DefaultName = "bump";
    declaration.m_TexDim = kTexDimCUBE;
    // The record starts without a texture, so its actual dimension is 0 while the declared one is
    // kept separately as cube. The default name is stored as the id of built-in texture 7, not as
    // text.
    const ShaderTextureValue declared = MakeDeclaredTextureValue(declaration);
    EXPECT_EQ(declared.texID, TextureID());
    EXPECT_EQ(declared.texDim, 0);
    EXPECT_EQ(declared.declaredDim, kTexDimCUBE);
    EXPECT_EQ(declared.multisampled, 0);
    EXPECT_EQ(declared.defaultName, BuiltinTexture(7));

    ShaderTextureValue record;
    record.texID = TextureID(5);
    record.texDim = kTexDim2D;
    struct Case
    {
        int textureMultisampled;
        bool samplerMultisampled;
        uint32_t texture; // 0: the default of the record's dimension
        uint8_t multisampled;
        const char* message;
    };
    // The texture is bound only if its multisampling agrees with the sampler's; either mismatch
    // binds the default texture and logs one message. The flag in the binding follows the record,
    // not the sampler or the replacement: the third row reports 1 although texture 5 was dropped.
    const Case cases[] = {
        {0, false, 5, 0, nullptr},
        {1, true, 5, 1, nullptr},
        {1, false, 0, 1, "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use Texture2DMS in the shader."},
        {0, true, 0, 0, "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. Please enable the bindMS flag on the texture."},
    };
    for (const Case& c : cases)
    {
        record.multisampled = c.textureMultisampled;
        // A new capture for each case keeps the count of entries to what this one binding logged.
        LogEntryCapture log;
        ShaderTextureBinding binding;
        MakeTextureBinding(&record, 3, 4, c.samplerMultisampled, binding);
        EXPECT_EQ(binding.textureUnit, 3);
        EXPECT_EQ(binding.samplerIndex, 4);
        EXPECT_EQ(binding.texID, c.texture != 0 ? TextureID(c.texture) : GetBuiltinDefaultTextureID(kTexDim2D));
        EXPECT_EQ(binding.multisampled, c.multisampled);
        EXPECT_EQ(log.Entries().size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
    }
    // Texture 0 binds the default of the record's dimension.
    record.texID = TextureID();
    record.multisampled = 0;
    ShaderTextureBinding binding;
    MakeTextureBinding(&record, 0, -1, false, binding);
    EXPECT_EQ(binding.texID, GetBuiltinDefaultTextureID(kTexDim2D));
}

TEST_F(ShaderValueLookup, TimeValues)
{
    struct Case
    {
        float t, dt, sdt;
        Vector4f delta;
    };
    // Both deltas are clamped to 0.005 to 0.2 and each is followed by its reciprocal. A step of
    // 0.5 becomes 0.2 and 5, and 0.001 becomes 0.005 and 200. The lower limit also keeps the
    // division defined for a delta of 0 and turns a negative one into 0.005.
    const Case cases[] = {
        {10.0f, 0.5f, 0.02f, Vector4f(0.2f, 5.0f, 0.02f, 50.0f)},
        {2.5f, 0.001f, 0.3f, Vector4f(0.005f, 200.0f, 0.2f, 5.0f)},
        {0.0f, 0.0f, -1.0f, Vector4f(0.005f, 200.0f, 0.005f, 200.0f)},
    };
    for (const Case& c : cases)
    {
        BuiltinShaderParamValues values;
        WriteShaderTimeValues(values, c.t, c.dt, c.sdt);
        const float t = c.t;
        const float pi = 3.1415927f;
        const BuiltinShaderVector& time = values.GetVectorParam(kShaderVecTime);
        // At time 10 the four components are 0.5, 10, 20 and 30.
        EXPECT_EQ(Vector4f(time.x, time.y, time.z, time.w), Vector4f(t / 20, t, 2 * t, 3 * t));
        const BuiltinShaderVector& sine = values.GetVectorParam(kShaderVecSinTime);
        EXPECT_EQ(Vector4f(sine.x, sine.y, sine.z, sine.w), Vector4f(std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t)));
        const BuiltinShaderVector& cosine = values.GetVectorParam(kShaderVecCosTime);
        EXPECT_EQ(Vector4f(cosine.x, cosine.y, cosine.z, cosine.w), Vector4f(std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t)));
        const BuiltinShaderVector& piTime = values.GetVectorParam(kShaderVecPiTime);
        // Each multiple of the time is wrapped by pi on its own. At time 10 the first is 10 less
        // three times pi, about 0.575, and the second 20 less six times pi, about 1.15.
        EXPECT_EQ(Vector4f(piTime.x, piTime.y, piTime.z, piTime.w),
            Vector4f(std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi)));
        const BuiltinShaderVector& delta = values.GetVectorParam(kShaderVecDeltaTime);
        // The reciprocals are rounded in float, so the deltas are compared with a tolerance of a
        // few units in the last place.
        EXPECT_FLOAT_EQ(delta.x, c.delta.x);
        EXPECT_FLOAT_EQ(delta.y, c.delta.y);
        EXPECT_FLOAT_EQ(delta.z, c.delta.z);
        EXPECT_FLOAT_EQ(delta.w, c.delta.w);
        EXPECT_TRUE(values.IsChanged());
    }

    // Through the device, without a time manager: the deltas are the clamp's minimum.
    ASSERT_FALSE(Builtins().IsChanged());
    SetShaderTimeValues(4.0f);
    EXPECT_TRUE(Builtins().IsChanged());
    EXPECT_EQ(Builtins().GetVectorParam(kShaderVecTime).y, 4.0f);
    EXPECT_EQ(Builtins().GetVectorParam(kShaderVecDeltaTime).x, 0.005f);
    // A negative time asks the time manager; without one the time is 0.
    SetShaderTimeValues(-3.0f);
    // The 4 from the previous call must be overwritten with 0, and the -3 must not come through as
    // a time.
    EXPECT_EQ(Builtins().GetVectorParam(kShaderVecTime).y, 0.0f);
}
