/*
 * Checks the GLES translation tables, which turn engine indices for blend factors, formats,
 * targets and the like into GL enum values, and in part back again. Expected values come from two
 * sources: enum names looked up in the installed Khronos headers, and the GL constants compiled
 * into the test. A GLTranslationTablesGLES works out its format rows in Init from a GraphicsCaps
 * and a context level, so the tests change flags and call Init again before reading rows that
 * depend on them. The constant tables, the target and sampler lookups and GetGraphicsFormatFromGL
 * are used without Init.
 */
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Reads the headers line by line into a map from enum name to value. A header that cannot be
// opened adds nothing and raises no error, so the caller has to check the size of the map. A name
// defined in several headers keeps the value read last.
std::map<std::string, unsigned long> KhronosHeaderEnums()
{
    std::map<std::string, unsigned long> values;
    // Accepts only a define whose value is a bare hexadecimal or decimal number followed by
    // nothing but blanks. A define with a suffix, an expression or a trailing comment is passed
    // over, and its name is then missing from the map.
    const std::regex define(R"(^#define (GL_\w+)\s+(0x[0-9A-Fa-f]+|[0-9]+)\s*$)");
    for (const char* path : {"/usr/include/GLES2/gl2.h", "/usr/include/GLES2/gl2ext.h", "/usr/include/GLES3/gl3.h", "/usr/include/GLES3/gl32.h"})
    {
        std::ifstream header(path);
        for (std::string line; std::getline(header, line);)
        {
            std::smatch match;
            // Base 0 makes stoul go by the prefix, so 0x0302 is read as hexadecimal and 1 as
            // decimal.
            if (std::regex_match(line, match, define))
                values[match[1].str()] = std::stoul(match[2].str(), nullptr, 0);
        }
    }
    return values;
}

TEST(TranslationTablesGLES, ConstantTablesHoldTheKhronosValuesOfTheirNames)
{
    const std::map<std::string, unsigned long> header = KhronosHeaderEnums();
    // Without this stop, absent headers would show up further down as unknown names and as
    // exceptions from header.at.
    ASSERT_GT(header.size(), 1000u) << "the GL ES headers are missing";
    // names[i] is the enum expected at values[i]. The loop below runs over names, so a name too
    // many reads past the end of the table, and a table entry without a name goes unchecked.
    struct Table
    {
        const GLenum* values;
        std::vector<const char*> names;
    };
    // The position in each list is the engine index, so the order matters as much as the names:
    // GL_ZERO is entry 0 of the blend factors but entry 1 of the stencil operations, and GL_ALWAYS
    // stands at both 0 and 8 of the compare functions.
    const Table tables[] = {
        {kBlendFactorGLES, {"GL_ZERO", "GL_ONE", "GL_DST_COLOR", "GL_SRC_COLOR", "GL_ONE_MINUS_DST_COLOR", "GL_SRC_ALPHA", "GL_ONE_MINUS_SRC_COLOR",
                               "GL_DST_ALPHA", "GL_ONE_MINUS_DST_ALPHA", "GL_SRC_ALPHA_SATURATE", "GL_ONE_MINUS_SRC_ALPHA"}},
        {kBlendOpGLES, {"GL_FUNC_ADD", "GL_FUNC_SUBTRACT", "GL_FUNC_REVERSE_SUBTRACT", "GL_MIN", "GL_MAX", "GL_CLEAR", "GL_SET", "GL_COPY",
                           "GL_COPY_INVERTED", "GL_NOOP", "GL_INVERT", "GL_AND", "GL_NAND", "GL_OR", "GL_NOR", "GL_XOR", "GL_EQUIV",
                           "GL_AND_REVERSE", "GL_AND_INVERTED", "GL_OR_REVERSE", "GL_OR_INVERTED", "GL_MULTIPLY_KHR", "GL_SCREEN_KHR",
                           "GL_OVERLAY_KHR", "GL_DARKEN_KHR", "GL_LIGHTEN_KHR", "GL_COLORDODGE_KHR", "GL_COLORBURN_KHR", "GL_HARDLIGHT_KHR",
                           "GL_SOFTLIGHT_KHR", "GL_DIFFERENCE_KHR", "GL_EXCLUSION_KHR", "GL_HSL_HUE_KHR", "GL_HSL_SATURATION_KHR",
                           "GL_HSL_COLOR_KHR", "GL_HSL_LUMINOSITY_KHR"}},
        {kCompareFuncGLES, {"GL_ALWAYS", "GL_NEVER", "GL_LESS", "GL_EQUAL", "GL_LEQUAL", "GL_GREATER", "GL_NOTEQUAL", "GL_GEQUAL", "GL_ALWAYS"}},
        {kStencilOpGLES, {"GL_KEEP", "GL_ZERO", "GL_REPLACE", "GL_INCR", "GL_DECR", "GL_INVERT", "GL_INCR_WRAP", "GL_DECR_WRAP"}},
        {kShaderStageGLES, {"GL_VERTEX_SHADER", "GL_TESS_CONTROL_SHADER", "GL_TESS_EVALUATION_SHADER", "GL_GEOMETRY_SHADER",
                               "GL_FRAGMENT_SHADER", "GL_COMPUTE_SHADER"}},
    };
    // The logic operations are desktop names: their values are GL's 0x1500 run, in GL's order.
    const std::map<std::string, unsigned long> desktop = {{"GL_CLEAR", 0x1500}, {"GL_AND", 0x1501}, {"GL_AND_REVERSE", 0x1502},
        {"GL_COPY", 0x1503}, {"GL_AND_INVERTED", 0x1504}, {"GL_NOOP", 0x1505}, {"GL_XOR", 0x1506}, {"GL_OR", 0x1507}, {"GL_NOR", 0x1508},
        {"GL_EQUIV", 0x1509}, {"GL_OR_REVERSE", 0x150B}, {"GL_COPY_INVERTED", 0x150C}, {"GL_OR_INVERTED", 0x150D}, {"GL_NAND", 0x150E},
        {"GL_SET", 0x150F}};
    for (const Table& table : tables)
        for (size_t i = 0; i < table.names.size(); ++i)
        {
            // The parsed headers win and the desktop list only fills in what they lack. GL_INVERT,
            // whose value 0x150A is skipped in the desktop list, is an ES name and comes from the
            // headers.
            auto known = header.find(table.names[i]);
            if (known == header.end())
                known = desktop.find(table.names[i]);
            ASSERT_NE(known, desktop.end()) << table.names[i];
            EXPECT_EQ(table.values[i], known->second) << table.names[i];
        }

    // The record's values too, against the header names of the rows.
    GraphicsCaps caps;
    // The flags have to be set before Init, which derives the rows from them. Row 89 gives
    // GL_DEPTH24_STENCIL8 here, but GL_DEPTH_COMPONENT16 in the next test at ES 2.0 with the depth
    // flags off.
    caps.gles.hasTextureStorage = true;
    caps.gles.hasTextureSwizzle = true;
    caps.gles.hasDepth24 = true;
    caps.gles.hasPackedDepthStencil = true;
    GLTranslationTablesGLES tablesES3;
    tablesES3.Init(caps, kGLContextLevelES30);
    const std::pair<int, const char*> rows[] = {{1, "GL_SR8_EXT"}, {2, "GL_SRG8_EXT"}, {21, "GL_R16_EXT"}, {24, "GL_RGBA16_EXT"},
        {28, "GL_RGBA16_SNORM_EXT"}, {60, "GL_R11F_G11F_B10F"}, {89, "GL_DEPTH24_STENCIL8"}, {93, "GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT"},
        {102, "GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT"}, {106, "GL_COMPRESSED_RGBA_BPTC_UNORM_EXT"}, {114, "GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG"},
        {116, "GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD"}, {127, "GL_COMPRESSED_SIGNED_RG11_EAC"}, {139, "GL_COMPRESSED_RGBA_ASTC_12x12_KHR"}};
    // A name that the headers lack makes header.at throw, which GoogleTest reports as a failure of
    // this test.
    for (const auto& [format, name] : rows)
        EXPECT_EQ(tablesES3.GetFormat(format).internalFormat, header.at(name)) << format << " " << name;
    EXPECT_EQ(tablesES3.GetFormat(60).type, header.at("GL_UNSIGNED_INT_10F_11F_11F_REV"));
    EXPECT_EQ(tablesES3.GetObjectLabelType(0), header.at("GL_BUFFER_OBJECT_EXT"));
    EXPECT_EQ(tablesES3.GetObjectLabelType(9), header.at("GL_FRAMEBUFFER"));
}

// One GraphicsCaps runs through the whole test, and flags set for an early block stay set for the
// later ones unless they are cleared. Reordering the blocks therefore changes the capabilities
// that each Init sees.
TEST(TranslationTablesGLES, CapabilitiesAndLevelSelectTheConditionalRows)
{
    GraphicsCaps caps; // ES 2.0 without storage, swizzle, depth 24 or packed depth-stencil
    GLTranslationTablesGLES es2;
    es2.Init(caps, kGLContextLevelES20);
    EXPECT_EQ(es2.GetFormat(4).internalFormat, static_cast<GLenum>(GL_SRGB_ALPHA_EXT));
    EXPECT_EQ(es2.GetFormat(4).externalFormat, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(es2.GetFormat(3).internalFormat, static_cast<GLenum>(GL_SRGB_EXT));
    // GL_HALF_FLOAT_OES and GL_HALF_FLOAT are different numbers, so ES 2.0 and ES 3.0 need
    // different types in the same row; row 45 is read again at ES 3.0 below.
    EXPECT_EQ(es2.GetFormat(45).type, static_cast<GLenum>(GL_HALF_FLOAT_OES));
    EXPECT_EQ(es2.GetVertexFormat(1).type, static_cast<GLenum>(GL_HALF_FLOAT_OES));
    EXPECT_EQ(es2.GetFormat(117).internalFormat, static_cast<GLenum>(GL_ETC1_RGB8_OES));
    EXPECT_EQ(es2.GetFormat(61).internalFormat, static_cast<GLenum>(GL_ALPHA));
    EXPECT_EQ(es2.GetFormat(64).externalFormat, static_cast<GLenum>(GL_BGRA_EXT));
    EXPECT_EQ(es2.GetFormat(66).internalFormat, static_cast<GLenum>(GL_BGRA_EXT));
    EXPECT_EQ(es2.GetFormat(89).internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT16)) << "89 falls to 88, which falls to 87";
    EXPECT_FALSE(es2.GetFormat(8).useTextureStorage);
    EXPECT_EQ(es2.GetFramebufferTarget(0), static_cast<GLenum>(GL_FRAMEBUFFER));
    EXPECT_EQ(es2.GetFramebufferTarget(1), static_cast<GLenum>(GL_FRAMEBUFFER));
    caps.hasSRGBReadWrite = true;
    caps.gles.hasDepthNonLinear = true;
    // Calling Init again on the same object has to replace the rows of the first call: the
    // external format of row 4 moves from GL_RGBA to GL_SRGB_ALPHA_EXT, and row 87 turns
    // nonlinear.
    es2.Init(caps, kGLContextLevelES20);
    EXPECT_EQ(es2.GetFormat(4).externalFormat, static_cast<GLenum>(GL_SRGB_ALPHA_EXT));
    EXPECT_EQ(es2.GetFormat(87).internalFormat, static_cast<GLenum>(GL_DEPTH_COMPONENT16_NONLINEAR_NV));

    caps.gles.hasTextureStorage = true;
    caps.gles.isVivanteCopy = true;
    caps.gles.hasFramebufferBlitMultiSample = true;
    GLTranslationTablesGLES es3;
    es3.Init(caps, kGLContextLevelES30);
    EXPECT_EQ(es3.GetFormat(4).internalFormat, static_cast<GLenum>(GL_SRGB8_ALPHA8));
    EXPECT_EQ(es3.GetFormat(66).internalFormat, static_cast<GLenum>(GL_BGRA8_EXT));
    EXPECT_EQ(es3.GetFormat(45).type, static_cast<GLenum>(GL_HALF_FLOAT));
    EXPECT_EQ(es3.GetFormat(117).internalFormat, static_cast<GLenum>(GL_COMPRESSED_RGB8_ETC2));
    EXPECT_TRUE(es3.GetFormat(8).useTextureStorage);
    // Texture storage is on for this context, as row 8 shows, yet single rows can still opt out of
    // it. Code that allocates a texture has to ask the row and not just the capability.
    EXPECT_FALSE(es3.GetFormat(93).useTextureStorage) << "Vivante S3TC";
    EXPECT_FALSE(es3.GetFormat(61).useTextureStorage) << "alpha without swizzle";
    EXPECT_EQ(es3.GetFramebufferTarget(0), static_cast<GLenum>(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(es3.GetFramebufferTarget(1), static_cast<GLenum>(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(es3.GetFramebufferTarget(2), 0u);
    // With swizzle, alpha is kept in a GL_R8 texture and may use texture storage, and row 66 is
    // uploaded as GL_RGBA.
    caps.gles.hasTextureSwizzle = true;
    es3.Init(caps, kGLContextLevelES30);
    EXPECT_EQ(es3.GetFormat(61).internalFormat, static_cast<GLenum>(GL_R8));
    EXPECT_TRUE(es3.GetFormat(61).useTextureStorage);
    EXPECT_EQ(es3.GetFormat(66).externalFormat, static_cast<GLenum>(GL_RGBA));
    GLTranslationTablesGLES desktop;
    caps.gles.hasTextureSwizzle = false;
    // Without swizzle the level alone decides row 66: GL_BGRA8_EXT inside at ES 3.0, but GL_RGBA8
    // inside with GL_BGRA_EXT outside at GL 4.5.
    desktop.Init(caps, kGLContextLevelGL45);
    EXPECT_EQ(desktop.GetFormat(66).internalFormat, static_cast<GLenum>(GL_RGBA8));
    EXPECT_EQ(desktop.GetFormat(66).externalFormat, static_cast<GLenum>(GL_BGRA_EXT));

    // Out-of-range indices give empty records.
    EXPECT_EQ(es3.GetFormat(-1).internalFormat, 0u);
    // es3 has been initialised by now, so these zeros cannot be put down to a table that was never
    // filled.
    EXPECT_EQ(es3.GetFormat(146).internalFormat, 0u);
    EXPECT_EQ(es3.GetVertexFormat(13).type, 0u);
    EXPECT_EQ(es3.GetObjectLabelType(10), 0u);
}

TEST(TranslationTablesGLES, TargetsAndSamplerTypesGiveTheirDimensions)
{
    GLTranslationTablesGLES tables;
    EXPECT_EQ(tables.GetTextureDimension(GL_TEXTURE_EXTERNAL_OES), -1);
    // The way back is not symmetric: a multisample target gives dimension 2, while dimension 2
    // gives GL_TEXTURE_2D as its one target.
    EXPECT_EQ(tables.GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE), 2);
    const GLenum primaries[] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER};
    // Dimensions start at 2, hence the shift into primaries: dimension 4 reads primaries[2], the
    // cube map. The neighbours 1 and 8 are checked after the loop and have no target.
    for (int dimension = 2; dimension <= 7; ++dimension)
    {
        EXPECT_EQ(tables.GetTextureDimension(primaries[dimension - 2]), dimension);
        EXPECT_EQ(tables.GetTargetCount(dimension), 1);
        EXPECT_EQ(tables.GetTarget(dimension, 0), primaries[dimension - 2]);
        EXPECT_EQ(tables.GetTarget(dimension, 1), 0u);
    }
    EXPECT_EQ(tables.GetTargetCount(1), 0);
    EXPECT_EQ(tables.GetTarget(8, 0), 0u);

    // A result of -1 stands for a type without a dimension here, which covers
    // GL_SAMPLER_2D_ARRAY_SHADOW as well as types that are no samplers, such as GL_FLOAT_VEC4.
    const std::pair<GLenum, int> samplers[] = {{GL_SAMPLER_2D_SHADOW, 2}, {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2}, {GL_INT_SAMPLER_3D, 3},
        {GL_SAMPLER_CUBE_SHADOW, 4}, {GL_SAMPLER_2D_ARRAY, 5}, {GL_SAMPLER_CUBE_MAP_ARRAY, 6}, {GL_UNSIGNED_INT_SAMPLER_BUFFER, 7},
        {GL_SAMPLER_2D_ARRAY_SHADOW, -1}, {GL_FLOAT_VEC4, -1}};
    for (const auto& [type, dimension] : samplers)
        EXPECT_EQ(tables.GetSamplerDimension(type), dimension) << std::hex << type;
    EXPECT_TRUE(tables.IsMultisampleSampler(GL_SAMPLER_2D_MULTISAMPLE));
    EXPECT_FALSE(tables.IsMultisampleSampler(GL_INT_SAMPLER_2D_MULTISAMPLE));
}

TEST(TranslationTablesGLES, ExternalFormatsMapBackToTheirGraphicsFormats)
{
    // Format 8 is both the true answer for GL_RGBA8 and the fallback for values without a mapping,
    // such as 0 and 0xFFFF, so a caller cannot tell the two cases apart from the result.
    const std::pair<GLenum, int> direct[] = {{GL_RGBA8, 8}, {0xFFFFu, 8}, {0u, 8}, {GL_SRGB_ALPHA_EXT, 4}, {GL_SRGB8_ALPHA8, 4},
        {GL_ALPHA8_EXT, 61}, {GL_BGRA8_EXT, 66}, {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 87}, {GL_DEPTH24_STENCIL8, 89},
        {GL_ETC1_RGB8_OES, 119}, {GL_COMPRESSED_SRGB8_ETC2, 8}, {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 8}};
    for (const auto& [internalFormat, format] : direct)
        EXPECT_EQ(GetGraphicsFormatFromGL(internalFormat), format) << std::hex << internalFormat;

    // Round trip through the forward table: linear compressed formats come back as themselves.
    GraphicsCaps caps;
    GLTranslationTablesGLES tables;
    tables.Init(caps, kGLContextLevelES30);
    for (int format = 93; format <= 139; ++format)
    {
        int expected = format;
        // Row 117 comes back as 119 because GL_COMPRESSED_RGB8_ETC2 and GL_ETC1_RGB8_OES both map
        // to 119, whichever of them the level put into the row.
        if (format == 100 || format == 102 || format == 118 || format == 120 || format == 122)
            expected = 8; // signed RGTC and sRGB ETC2 have no way back
        else if (format == 117)
            expected = 119; // ETC2 RGB at ES 3
        EXPECT_EQ(GetGraphicsFormatFromGL(tables.GetFormat(format).internalFormat), expected) << format;
    }
}

TEST(TranslationTablesGLES, FormatMappingTablesAndLevelInfo)
{
    // The second index picks the colour space, 0 for linear and 1 for sRGB: entry 4 gives format
    // 8, which is GL_RGBA8, or format 4, which is GL_SRGB8_ALPHA8.
    EXPECT_EQ(kTextureFormatToGraphicsFormatGLES[4][0], 8);
    EXPECT_EQ(kTextureFormatToGraphicsFormatGLES[4][1], 4);
    EXPECT_EQ(kTextureFormatToGraphicsFormatGLES[59][0], 139);
    EXPECT_EQ(kTextureFormatToGraphicsFormatGLES[65][1], 122);
    EXPECT_EQ(kRenderTextureFormatToGraphicsFormatGLES[0][1], 4);
    EXPECT_EQ(kRenderTextureFormatToGraphicsFormatGLES[27][0], 81);
    // The level enum indexes this array directly, so its order and the order of the rows have to
    // change together.
    EXPECT_EQ(kGLContextLevelInfoGLES[kGLContextLevelES20].shaderCaps, 0xE3u);
    EXPECT_EQ(kGLContextLevelInfoGLES[kGLContextLevelES31AEP].minor, 1);
    EXPECT_EQ(kGLContextLevelInfoGLES[kGLContextLevelGL45].major, 4);
    EXPECT_EQ(kGLContextLevelInfoGLES[kGLContextLevelGL45].minor, 5);
}
} // namespace
