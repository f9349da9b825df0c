/*
 * Checks how a shader property sheet keeps a texture property: as one record plus companion
 * vectors for scale and offset, texel size and HDR decoding, which the record points to by index
 * within the sheet's vector run. Each test fills a sheet through its setters and reads the result
 * back with Record and then Companion, or by name where the record holds no index. The fixture
 * registers the names first, since the property ids depend on that registry. Its texture reports
 * different numbers for its two ids and its two sizes, so an expected value also tells which
 * source a setter read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// A texture whose answers the test chooses.
class SheetTestTexture final : public Texture
{
public:
    explicit SheetTestTexture(MemLabelId label) : Texture(label) {}
    int GetDataWidth() const override { return dataWidth; }
    int GetDataHeight() const override { return dataHeight; }
    int GetImageCount() const override { return 1; }
    int GetDimension() const override { return dimension; }
    int GetGLWidth() const override { return glWidth; }
    int GetGLHeight() const override { return glHeight; }
    TextureID GetTextureID() const override { return bindID; }
    bool RefusesBinding() const override { return refuses; }
    bool IsMultisampledBinding() const override { return multisampled; }
    int GetAuxiliaryBindingValue() const override { return aux; }

    // The data size 100 x 50 and the GL size 128 x 64 share no number, so a texel size vector
    // ending in 100, 50 can have come from the data size alone.
    int dataWidth = 100, dataHeight = 50, glWidth = 128, glHeight = 64, dimension = kTexDim2D, aux = 0;
    TextureID bindID{77};
    bool refuses = false, multisampled = false;
};

// The index counts from the first vector, not from the first property, so it still holds when
// properties of other types move the vector run. A record without a companion has -1, which is not
// a position to pass in.
Vector4f Companion(const ShaderPropertySheet& sheet, int relativeIndex)
{
    return StoredVector(sheet, sheet.GetTypeStart(kShaderPropVector) + relativeIndex);
}

// The property must already be in the sheet, as the lookup goes by name. Callers take the
// reference anew after a later setter rather than carry the old one across it.
const ShaderTextureValue& Record(const ShaderPropertySheet& sheet, FastPropertyName name)
{
    return sheet.GetTextureValue(sheet.FindTexturePropertyOffset(name));
}

class TextureProperties : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations(); // the name registry, also when run alone
        // Init also fills in the companion names that the tests look up, so it has to follow the
        // registration above.
        m_Tex.Init("_TexPropMain");
        m_Texture.SetOwnTextureID(TextureID(42));
        m_Texture.SetTexelSize(Vector2f(1.0f / 128.0f, 1.0f / 64.0f));
    }
    FastTexturePropertyName m_Tex;
    SheetTestTexture m_Texture{kMemTempAlloc};
};
} // namespace

TEST_F(TextureProperties, SettingATextureCreatesItAndItsCompanionsInOrder)
{
    ShaderPropertySheet sheet(kMemShader);
    FastTexturePropertyName unknownCompanions(m_Tex.name); // companion ids found by name
    sheet.SetTexture(unknownCompanions, nullptr);
    // One texture and three companion vectors make 4. The companions come into being with the
    // property, even though no texture is given.
    ASSERT_EQ(sheet.GetPropertyCount(), 4);
    const int v = sheet.GetTypeStart(kShaderPropVector);
    EXPECT_EQ(sheet.GetNames()[v + 0], m_Tex.scaleOffsetName.index);
    EXPECT_EQ(sheet.GetNames()[v + 1], m_Tex.texelSizeName.index);
    EXPECT_EQ(sheet.GetNames()[v + 2], m_Tex.hdrName.index);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(sheet.GetDescs()[v + i] & kShaderPropCompanionFlag, 0u);
    EXPECT_EQ(Companion(sheet, 0), Vector4f(1, 1, 0, 0));
    // With no texture the texel size is that of a 1 x 1 image: 1/1, 1/1, 1, 1.
    EXPECT_EQ(Companion(sheet, 1), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(Companion(sheet, 2), GetTextureDecodeValues(0, false));
    const ShaderTextureValue& r = Record(sheet, m_Tex.name);
    EXPECT_EQ(r.texID, TextureID());
    EXPECT_EQ(r.texDim, 0);
    EXPECT_EQ(r.declaredDim, 1);
    EXPECT_EQ(r.defaultName, -1);
}

TEST_F(TextureProperties, TextureObjectsFillTheRecordAndCompanions)
{
    struct Case
    {
        const char* what;
        int colorSpace;
        int usageMode;
        int storedColorSpace;
        bool dataSize;
        Vector4f texelSize;
        Vector4f decode;
    };
    // The texel size vector holds reciprocals in x and y and sizes in z and w. The last row mixes
    // its sources: 1/128 and 1/64 still come from SetTexelSize, while 100 and 50 are the data
    // size, so x * z is not 1 there.
    const Case cases[] = {
        {"GL size, gamma", 0, 1, 1, false, Vector4f(1.0f / 128, 1.0f / 64, 128, 64), Vector4f(2, 1, 0, 0)},
        {"GL size, linear sRGB", 1, 1, 1, false, Vector4f(1.0f / 128, 1.0f / 64, 128, 64), Vector4f(4.594794f, 1, 0, 0)},
        {"linear, linear data", 1, 2, 0, false, Vector4f(1.0f / 128, 1.0f / 64, 128, 64), Vector4f(5, 1, 0, 1)},
        {"data size", 1, 0, 1, true, Vector4f(1.0f / 128, 1.0f / 64, 100, 50), Vector4f(1, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to be in force before the setter runs, because the decode vector depends on the
        // active colour space: the first two rows differ in nothing else and expect 2 and 4.594794
        // (2 to the power 2.2).
        ScopedActiveColorSpace space(c.colorSpace);
        m_Texture.SetUsageMode(c.usageMode);
        m_Texture.SetStoredColorSpace(c.storedColorSpace);
        m_Texture.aux = 9;
        m_Texture.multisampled = true;
        ShaderPropertySheet sheet(kMemShader);
        if (c.dataSize)
            sheet.SetTextureDataSizeWithScaleOffset(m_Tex, &m_Texture, Vector2f(2, 3), Vector2f(0.5f, 0.25f));
        else
            sheet.SetTexture(m_Tex, &m_Texture);
        const ShaderTextureValue& r = Record(sheet, m_Tex.name);
        // The two setters take the id from different places: the data-size one gets 77 from
        // GetTextureID, the plain one gets the 42 given to SetOwnTextureID.
        EXPECT_EQ(r.texID, TextureID(c.dataSize ? 77 : 42)); // the bind id for texture drawing
        EXPECT_EQ(r.texDim, kTexDim2D);
        EXPECT_EQ(r.auxValue, 9);
        EXPECT_EQ(r.multisampled, 1);
        EXPECT_EQ(Companion(sheet, r.texelSizeIndex), c.texelSize);
        EXPECT_EQ(Companion(sheet, r.hdrIndex), c.decode);
        EXPECT_EQ(Companion(sheet, r.stIndex), c.dataSize ? Vector4f(2, 3, 0.5f, 0.25f) : Vector4f(1, 1, 0, 0));
    }
}

TEST_F(TextureProperties, DimensionMismatchIsReportedAndAssignedAnyway)
{
    FastTexturePropertyName cube;
    cube.Init("_Cube");
    SerializedTextureProperty declaration;
    declaration.m_TexDim = kTexDimCUBE;
    declaration.m_DefaultName = "white";
    ShaderPropertySheet sheet(kMemShader);
    sheet.AddTextureProperty(cube, &declaration);
    EXPECT_EQ(Record(sheet, cube.name).declaredDim, kTexDimCUBE);
    // The default name is stored as a number, here 0 for "white", marked with the
    // kPropertyIdBuiltinTexEnv bits. A property created by a setter without a declaration holds -1
    // instead.
    EXPECT_EQ(Record(sheet, cube.name).defaultName, static_cast<int32_t>(kPropertyIdBuiltinTexEnv | 0));

    LogEntryCapture log;
    sheet.SetTexture(cube, nullptr);
    EXPECT_TRUE(log.Entries().empty()) << "no texture never logs";
    sheet.SetTexture(cube, &m_Texture);
    EXPECT_EQ(log.Count("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match"), 1u);
    EXPECT_EQ(Record(sheet, cube.name).texID, TextureID(42));

    // Declared dimensions from data outside the table print as NONE.
    log.Clear();
    declaration.m_TexDim = 9;
    FastTexturePropertyName odd;
    odd.Init("_TexPropOdd");
    sheet.AddTextureProperty(odd, &declaration);
    // Both sides lie outside the table: 9 was declared and 12 is given. The raw-id setter makes
    // the same dimension check as SetTexture.
    sheet.SetTextureID(odd.name, TextureID(3), 12, 0);
    EXPECT_EQ(log.Count("Error assigning NONE texture to NONE texture property '_TexPropOdd'"), 1u);

    // A texture that refuses binding is set as none.
    m_Texture.refuses = true;
    // Refusal ends in the same state as a null texture, with id and dimension cleared, and
    // replaces the texture assigned earlier. The flag needs no reset, as googletest builds a new
    // fixture for each test.
    sheet.SetTexture(cube, &m_Texture);
    EXPECT_EQ(Record(sheet, cube.name).texID, TextureID());
    EXPECT_EQ(Record(sheet, cube.name).texDim, 0);
}

TEST_F(TextureProperties, ScaleAndOffsetSnapOnlyAsWholePairs)
{
    struct Case
    {
        Vector2f scale, offset;
        Vector4f stored;
    };
    // Scale snaps to (1, 1) and offset to (0, 0), each pair judged by itself. In the second row
    // 1.0000005 is near 1 but its partner 2 is not, so both stay as given. In the third row the
    // scale is already exact while 0.5 keeps the tiny offset beside it.
    const Case cases[] = {
        {Vector2f(1.0000005f, 1.0f), Vector2f(0.0f, 0.0f), Vector4f(1, 1, 0, 0)},
        {Vector2f(1.0000005f, 2.0f), Vector2f(0.0f, 0.0f), Vector4f(1.0000005f, 2, 0, 0)},
        {Vector2f(1.0f, 1.0f), Vector2f(0.0000001f, 0.5f), Vector4f(1, 1, 0.0000001f, 0.5f)},
        {Vector2f(1.0f, 1.0f), Vector2f(0.0000001f, -0.0000002f), Vector4f(1, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetTextureScaleOffset(m_Tex, c.scale, c.offset);
        EXPECT_EQ(Companion(sheet, Record(sheet, m_Tex.name).stIndex), c.stored);
    }

    // Without an "_ST" companion yet, one component starts from (1, 1, 0, 0).
    ShaderPropertySheet sheet(kMemShader);
    // A plain vector under the companion's name, stored without the companion flag. Its fives must
    // not reach the result below, where the untouched components come out as 1, 1 and 0.
    sheet.SetVector(m_Tex.scaleOffsetName, Vector4f(5, 5, 5, 5), 0);
    sheet.SetTextureID(m_Tex.name, TextureID(1), 2, 0);
    EXPECT_EQ(sheet.GetPropertyCount(), 2) << "SetTextureID creates no companion";
    sheet.SetTextureScaleOffsetComponent(m_Tex, 2, 0.75f);
    EXPECT_EQ(Companion(sheet, Record(sheet, m_Tex.name).stIndex), Vector4f(1, 1, 0.75f, 0));
    // Component 1 is the y scale. The 0.75 from the previous call survives, so the stored vector
    // is now the starting point and no longer the defaults.
    sheet.SetTextureScaleOffsetComponent(m_Tex, 1, 3.0f);
    EXPECT_EQ(Companion(sheet, Record(sheet, m_Tex.name).stIndex), Vector4f(1, 3, 0.75f, 0));
}

TEST_F(TextureProperties, RawIdsAndBindings)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetTexture2DByID(m_Tex, TextureID(8), 256, 128, 1.0f / 256, 1.0f / 128);
    const ShaderTextureValue* r = &Record(sheet, m_Tex.name);
    EXPECT_EQ(r->texID, TextureID(8));
    EXPECT_EQ(r->texDim, kTexDim2D);
    EXPECT_EQ(Companion(sheet, r->texelSizeIndex), Vector4f(1.0f / 256, 1.0f / 128, 256, 128));

    // An empty id outweighs the sizes passed with it: 256 x 128 is ignored and the texel size
    // returns to the value for no texture.
    sheet.SetTexture2DByID(m_Tex, TextureID(), 256, 128, 1.0f / 256, 1.0f / 128);
    r = &Record(sheet, m_Tex.name);
    EXPECT_EQ(r->texID, TextureID());
    EXPECT_EQ(r->texDim, 0);
    EXPECT_EQ(r->auxValue, 0);
    EXPECT_EQ(Companion(sheet, r->texelSizeIndex), Vector4f(1, 1, 1, 1));

    TextureBindingValues binding;
    binding.texID = TextureID(12);
    binding.texDim = kTexDim3D;
    binding.auxValue = 4;
    binding.multisampled = 1;
    binding.texelSize = Vector4f(0.5f, 0.5f, 2, 2);
    binding.hdrDecode = Vector4f(3, 3, 3, 3);
    // Done before the binding so that there is a scale of 2 to lose. With (1, 1, 0, 0) stored, a
    // reset to the defaults would go unnoticed.
    sheet.SetTextureScaleOffset(m_Tex, Vector2f(2, 2), Vector2f(0, 0));
    sheet.SetTextureFromBinding(m_Tex, &binding);
    r = &Record(sheet, m_Tex.name);
    EXPECT_EQ(r->texID, TextureID(12));
    EXPECT_EQ(r->texDim, kTexDim3D);
    EXPECT_EQ(r->multisampled, 1);
    EXPECT_EQ(Companion(sheet, r->hdrIndex), Vector4f(3, 3, 3, 3));
    EXPECT_EQ(Companion(sheet, r->stIndex), Vector4f(2, 2, 0, 0)) << "a binding leaves _ST alone";
    sheet.SetTextureFromBinding(m_Tex, nullptr);
    EXPECT_EQ(Record(sheet, m_Tex.name).texID, TextureID());
    EXPECT_EQ(Companion(sheet, Record(sheet, m_Tex.name).texelSizeIndex), Vector4f(1, 1, 1, 1));
}

TEST_F(TextureProperties, CopyForgetAndRecords)
{
    ScopedActiveColorSpace linear(1);
    ShaderPropertySheet source(kMemShader);
    source.SetFloat(FastPropertyName(SheetTestName("_TexPropShift")), 1.0f, 0); // the runs differ between the sheets
    source.SetTexture(m_Tex, &m_Texture);
    source.SetTextureScaleOffset(m_Tex, Vector2f(3, 3), Vector2f(0.5f, 0.5f));

    ShaderPropertySheet destination(kMemShader);
    // Puts one vector into the destination beforehand, so a companion index carried over unchanged
    // from the source could name the wrong vector.
    destination.SetVector(FastPropertyName(SheetTestName("_TexPropFirst")), Vector4f(9, 9, 9, 9), 0);
    destination.CopyTexturePropertyFrom(m_Tex, source);
    const ShaderTextureValue& r = Record(destination, m_Tex.name);
    EXPECT_EQ(r.texID, TextureID(42));
    EXPECT_EQ(r.texDim, kTexDim2D);
    // The source's indices mean nothing in this sheet, so the copied record gets -1 for each. The
    // companions were copied all the same and are found by name below.
    EXPECT_EQ(r.stIndex, -1);
    EXPECT_EQ(r.texelSizeIndex, -1);
    EXPECT_EQ(r.hdrIndex, -1);
    const int st = destination.FindVectorPropertyIndex(m_Tex.scaleOffsetName);
    EXPECT_EQ(StoredVector(destination, st), Vector4f(3, 3, 0.5f, 0.5f));
    EXPECT_NE(destination.GetDescs()[st] & kShaderPropCompanionFlag, 0u);
    EXPECT_EQ(StoredVector(destination, destination.FindVectorPropertyIndex(m_Tex.texelSizeName)),
        Vector4f(1.0f / 128, 1.0f / 64, 128, 64));

    // A copied colour keeps its stored (linear) bytes and its flag.
    const FastPropertyName tint = SheetTestName("_TexPropTint");
    source.SetVector(tint, Vector4f(0.5f, 0.5f, 0.5f, 1), kShaderPropFlagColor);
    destination.CopyVectorFrom(source, source.FindVectorPropertyIndex(tint));
    // The second copy meets the entry made by the first. Linear space is active, so sending 0.5
    // through the colour conversion again would store something other than the source's value.
    destination.CopyVectorFrom(source, source.FindVectorPropertyIndex(tint));
    const int copied = destination.FindVectorPropertyIndex(tint);
    EXPECT_EQ(StoredVector(destination, copied), StoredVector(source, source.FindVectorPropertyIndex(tint)));
    EXPECT_NE(destination.GetDescs()[copied] & kShaderPropColorFlag, 0u);

    // Forgetting an id clears it in every record holding it and nothing else.
    FastTexturePropertyName other;
    other.Init("_TexPropOther");
    destination.SetTexture(other, &m_Texture);
    destination.SetTextureID(FastPropertyName(SheetTestName("_TexPropKeep")), TextureID(5), 3, 0);
    // Clears the id but leaves the dimension and the companions, unlike setting a null texture,
    // which also puts texDim back to 0.
    destination.ForgetTexture(TextureID(42));
    for (const FastTexturePropertyName* name : {&m_Tex, &other})
    {
        EXPECT_EQ(Record(destination, name->name).texID, TextureID());
        EXPECT_EQ(Record(destination, name->name).texDim, kTexDim2D);
    }
    EXPECT_EQ(Record(destination, other.name).texelSizeIndex >= 0, true);
    EXPECT_EQ(Record(destination, FastPropertyName(SheetTestName("_TexPropKeep"))).texID, TextureID(5));

    // A whole record with indices of another sheet: companions are found again by name.
    ShaderTextureValue foreign = Record(source, m_Tex.name);
    // 500 is far past the few vectors of the destination, so the setter below cannot rely on the
    // index it finds in the record.
    foreign.stIndex = 500;
    destination.SetTextureRecord(m_Tex.name, foreign);
    destination.SetTextureScaleOffset(m_Tex, Vector2f(4, 4), Vector2f(0, 0));
    EXPECT_EQ(StoredVector(destination, destination.FindVectorPropertyIndex(m_Tex.scaleOffsetName)), Vector4f(4, 4, 0, 0));

    // One entry is expected per call: the empty sheet does not hold the texture, and 1000 lies
    // past the source's properties.
    LogEntryCapture log;
    destination.CopyTexturePropertyFrom(other, ShaderPropertySheet(kMemShader));
    destination.CopyVectorFrom(source, 1000);
    EXPECT_EQ(log.Entries().size(), 2u);
}
