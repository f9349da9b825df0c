/*
 * Translates between small engine indices and OpenGL enums. Some tables are constant arrays
 * indexed directly by callers; the rest depend on the context, so Init builds them from the
 * capabilities and context level, and the bounds-checked getters then read them. Texture format
 * numbers first go through a constant table to a graphics format number, which GetFormat turns
 * into the internal format, external format and type. GetGraphicsFormatFromGL goes the other way
 * through its own list, which it sorts on the first call and shares between all callers. Init has
 * to run before the getters that read member tables.
 */
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"

#include <algorithm>
#include <iterator>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The position in the list is the engine's value, so entries must not be reordered. For example, 5
// gives GL_SRC_ALPHA and 10 gives GL_ONE_MINUS_SRC_ALPHA.
const GLenum kBlendFactorGLES[kGLBlendFactorCount] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};

// Three families share one index space: 0-4 are blend equations, 5-20 are logic operations and
// 21-35 are advanced equations. GL takes logic operations through glLogicOp and not
// glBlendEquation, so a caller must check the range before using the value.
const GLenum kBlendOpGLES[kGLBlendOpCount] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    // Logic operations.
    GL_CLEAR, GL_SET, GL_COPY, GL_COPY_INVERTED, GL_NOOP, GL_INVERT, GL_AND, GL_NAND, GL_OR, GL_NOR, GL_XOR, GL_EQUIV, GL_AND_REVERSE,
    GL_AND_INVERTED, GL_OR_REVERSE, GL_OR_INVERTED,
    // Advanced blending.
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR,
    GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};

// 0 is "comparison disabled", which passes everything.
const GLenum kCompareFuncGLES[kGLCompareFuncCount] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// GL_INCR and GL_DECR clamp at the ends of the stencil range, while the _WRAP forms at 6 and 7
// wrap around. Swapping them changes results only at those ends.
const GLenum kStencilOpGLES[kGLStencilOpCount] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

const GLenum kShaderStageGLES[kGLShaderStageCount] = {
    GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};

// Column 0 is the linear graphics format and column 1 the sRGB one; formats without a separate
// sRGB variant repeat the same number. For example, texture format 10 gives 94 for linear DXT1 and
// 93 for sRGB DXT1. A {0, 0} pair leads to row 0, whose GL enums are zero.
const int kTextureFormatToGraphicsFormatGLES[kGLTextureFormatCount][2] = {
    {0, 0}, {61, 61}, {75, 75}, {7, 3}, {8, 4}, {85, 84}, {86, 86}, {53, 53}, {65, 63}, {62, 62},            // 0-9
    {94, 93}, {96, 95}, {98, 97}, {55, 55}, {66, 64}, {45, 45}, {46, 46}, {48, 48}, {49, 49}, {50, 50},      // 10-19
    {52, 52}, {140, 140}, {59, 59}, {51, 51}, {103, 103}, {106, 105}, {99, 99}, {101, 101}, {94, 93},        // 20-28
    {98, 97}, {108, 107}, {112, 111}, {110, 109}, {114, 113}, {117, 118}, {115, 115}, {116, 116},            // 29-36
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {124, 124}, {125, 125}, {126, 126}, {127, 127},                          // 37-44
    {119, 118}, {121, 120}, {123, 122}, {129, 128}, {131, 130}, {133, 132}, {135, 134}, {137, 136},          // 45-52
    {139, 138}, {129, 128}, {131, 130}, {133, 132}, {135, 134}, {137, 136}, {139, 138},                      // 53-59
    {117, 117}, {123, 123}, {6, 6}, {5, 5}, {117, 118}, {123, 122}};                                         // 60-65

// Same column order as the texture table: linear first, then sRGB. Render texture format 0 gives 8
// (GL_RGBA8) or 4 (the sRGB counterpart), and format 25 gives 6 (GL_RG8) or 2 (GL_SRG8_EXT).
const int kRenderTextureFormatToGraphicsFormatGLES[kGLRenderTextureFormatCount][2] = {
    {8, 4}, {143, 143}, {48, 48}, {144, 144}, {53, 53}, {55, 55}, {54, 54}, {141, 141}, {56, 56}, {142, 142},  // 0-9
    {24, 24}, {52, 52}, {50, 50}, {46, 46}, {49, 49}, {45, 45}, {5, 5}, {44, 44}, {42, 42}, {41, 41},          // 10-19
    {66, 64}, {145, 145}, {60, 60}, {22, 22}, {32, 32}, {6, 2}, {83, 82}, {81, 80}};                           // 20-27

// Indexed by context level. Rows 3 and 4 are identical, so a level cannot be recovered from its
// row; keep the index itself when the two must be told apart.
const GLContextLevelInfoGLES kGLContextLevelInfoGLES[kGLContextLevelCount] = {{0, 0, 0}, {2, 0, 0xE3}, {3, 0, 0xFF7}, {3, 1, 0xCFF7},
    {3, 1, 0xCFF7}, {3, 2, 0x201FFF}, {3, 3, 0x201FFF}, {4, 0, 0x201FFF}, {4, 1, 0x233FFF}, {4, 2, 0x233FFF}, {4, 3, 0x23FFFF},
    {4, 4, 0x23FFFF}, {4, 5, 0x23FFFF}};

namespace TranslationTablesGLESLocal
{
// Indexed by dimension minus 2, because dimensions run from 2 to 7. GetTextureDimension searches
// the same array in reverse, so both directions stay in step when an entry changes.
constexpr GLenum kPrimaryTargets[6] = {
    GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER};

// Pairs a sampler type, as GL reports it for a uniform, with the dimension number used by
// kPrimaryTargets.
struct SamplerDimension
{
    GLenum type;
    int dimension;
};

// Float, integer, unsigned and shadow samplers of one shape share a dimension, since they bind to
// the same kind of target. Multisample 2D samplers count as 2, matching how GetTextureDimension
// treats the multisample target.
constexpr SamplerDimension kSamplerDimensions[] = {
    {GL_SAMPLER_2D, 2},
    {GL_SAMPLER_3D, 3},
    {GL_SAMPLER_CUBE, 4},
    {GL_SAMPLER_2D_SHADOW, 2},
    {GL_SAMPLER_2D_ARRAY, 5},
    {GL_SAMPLER_CUBE_SHADOW, 4},
    {GL_INT_SAMPLER_2D, 2},
    {GL_INT_SAMPLER_3D, 3},
    {GL_INT_SAMPLER_CUBE, 4},
    {GL_UNSIGNED_INT_SAMPLER_2D, 2},
    {GL_UNSIGNED_INT_SAMPLER_3D, 3},
    {GL_UNSIGNED_INT_SAMPLER_CUBE, 4},
    {GL_SAMPLER_BUFFER, 7},
    {GL_INT_SAMPLER_BUFFER, 7},
    {GL_UNSIGNED_INT_SAMPLER_BUFFER, 7},
    {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
    {GL_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_INT_SAMPLER_2D_MULTISAMPLE, 2},
    {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2},
};

// The first five use the object enums of EXT_debug_label, whose values differ from GL_BUFFER,
// GL_PROGRAM and the like used by KHR_debug. The two sets are not interchangeable.
constexpr GLenum kObjectLabelTypes[kGLObjectLabelKindCount] = {GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT,
    GL_VERTEX_ARRAY_OBJECT_EXT, GL_QUERY_OBJECT_EXT, GL_TRANSFORM_FEEDBACK, GL_SAMPLER, GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER};

// The getters return references, so an out-of-range lookup needs an object that outlives the call.
// These value-initialised constants fill that role.
const GLFormatDescGLES kNoFormat = {};
const GLVertexFormatGLES kNoVertexFormat = {};

// One step of the GL-to-engine mapping. Several GL values may name the same graphics format, as
// GL_SRGB_ALPHA_EXT and GL_SRGB8_ALPHA8 both give 4, but each GL value should appear once, because
// the search looks at a single match.
struct ReverseFormat
{
    GLenum internalFormat;
    int graphicsFormat;
};

// Sorted by GL value once, on first use.
ReverseFormat g_ReverseFormats[] = {
    {GL_SRGB8, 3}, {GL_SRGB_ALPHA_EXT, 4}, {GL_SRGB8_ALPHA8, 4},
    {GL_R8, 5}, {GL_RG8, 6}, {GL_RGB8, 7},
    {GL_R16_EXT, 21}, {GL_RG16_EXT, 22}, {GL_RGB16_EXT, 23}, {GL_RGBA16_EXT, 24},
    {GL_R16F, 45}, {GL_RG16F, 46}, {GL_RGB16F, 47}, {GL_RGBA16F, 48},
    {GL_R32F, 49}, {GL_RG32F, 50}, {GL_RGB32F, 51}, {GL_RGBA32F, 52},
    {GL_RGB565, 53}, {GL_RGB5_A1, 54}, {GL_RGBA4, 55}, {GL_RGB10_A2, 56}, {GL_RGB9_E5, 59}, {GL_R11F_G11F_B10F, 60},
    {GL_ALPHA, 61}, {GL_ALPHA8_EXT, 61}, {GL_ALPHA16, 62}, {GL_BGRA8_EXT, 66},
    {GL_DEPTH_COMPONENT16, 87}, {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 87}, {GL_DEPTH_COMPONENT24, 88}, {GL_DEPTH24_STENCIL8, 89},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 93}, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 94},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 95}, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 96},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 97}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 98},
    {GL_COMPRESSED_RED_RGTC1_EXT, 99}, {GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 101},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 103}, {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, 104},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, 105}, {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 106},
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 107}, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 108},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 109}, {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 110},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 111}, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 112},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 113}, {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 114},
    {GL_ATC_RGB_AMD, 115}, {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 116},
    // Linear ETC1 and ETC2 read as the linear ETC2 formats (punch-through 121, EAC alpha 123).
    {GL_ETC1_RGB8_OES, 119}, {GL_COMPRESSED_RGB8_ETC2, 119},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 121}, {GL_COMPRESSED_RGBA8_ETC2_EAC, 123},
    {GL_COMPRESSED_R11_EAC, 124}, {GL_COMPRESSED_SIGNED_R11_EAC, 125}, {GL_COMPRESSED_RG11_EAC, 126}, {GL_COMPRESSED_SIGNED_RG11_EAC, 127},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 128}, {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 129},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 130}, {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 131},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 132}, {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 133},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 134}, {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 135},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 136}, {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 137},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 138}, {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 139},
};

// Orders the list by ascending GL value, which the binary search in GetGraphicsFormatFromGL
// depends on. It rewrites the shared array in place, so it must not run while another thread is
// searching.
void SortReverseFormats()
{
    std::sort(std::begin(g_ReverseFormats), std::end(g_ReverseFormats),
        [](const ReverseFormat& a, const ReverseFormat& b) { return a.internalFormat < b.internalFormat; });
}
} // namespace TranslationTablesGLESLocal

// Returns 0 for a dimension outside 2-7. For example, 5 reads index 3 and gives
// GL_TEXTURE_2D_ARRAY.
GLenum GetPrimaryTextureTargetGLES(int dimension)
{
    return dimension >= 2 && dimension <= 7 ? TranslationTablesGLESLocal::kPrimaryTargets[dimension - 2] : 0;
}

// Rebuilds every member table from the capabilities, so these must already be detected. Later rows
// copy earlier ones and the storage flags are written last, so the order of statements matters.
// Running it again overwrites the rows that references from GetFormat point to.
void GLTranslationTablesGLES::Init(const GraphicsCaps& caps, int level)
{
    const GraphicsCapsGLES& gles = caps.gles;
    const bool es2 = level == kGLContextLevelES20;
    const bool desktop = IsGLContextLevelDesktop(level);
    const bool storage = gles.hasTextureStorage;
    const bool swizzle = gles.hasTextureSwizzle;
    // The OES half-float enum has a different value from the core one, and ES 2.0 accepts only the
    // OES form. The choice is reused for texture rows 45-48 and for vertex format 1.
    const GLenum halfFloat = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    // Slot 0 is for drawing and slot 1 for reading. Without multisample blit support both become
    // GL_FRAMEBUFFER, so binding one slot also replaces the other.
    m_FramebufferTargets[0] = gles.hasFramebufferBlitMultiSample ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = gles.hasFramebufferBlitMultiSample ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;

    GLFormatDescGLES* f = m_Formats;
    // Writes the three GL enums and leaves useTextureStorage alone; the loops near the end of Init
    // fill that in for the whole table.
    auto set = [f](int index, GLenum internalFormat, GLenum externalFormat, GLenum type) {
        f[index].internalFormat = internalFormat;
        f[index].externalFormat = externalFormat;
        f[index].type = type;
    };
    // Fills four consecutive rows in the order R, RG, RGB, RGBA. A run starting at 5 therefore
    // puts GL_R8 in row 5 and GL_RGBA8 in row 8.
    auto setRun = [&set](int first, const GLenum (&internalFormats)[4], const GLenum (&externalFormats)[4], GLenum type) {
        for (int i = 0; i < 4; ++i)
            set(first + i, internalFormats[i], externalFormats[i], type);
    };
    // Clears everything first, so rows that nothing below writes, such as 0 and 58, report zero
    // for all three enums, also when Init runs a second time.
    std::fill(std::begin(m_Formats), std::end(m_Formats), GLFormatDescGLES());

    const GLenum colour[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    // Integer textures need the _INTEGER external formats; GL rejects an upload that pairs an
    // integer internal format with GL_RED or GL_RGBA.
    const GLenum integer[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};
    set(1, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE);
    set(2, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE);
    // ES 2.0 without immutable storage takes the unsized sRGB formats.
    const bool unsizedSRGB = es2 && !storage;
    set(3, unsizedSRGB ? GL_SRGB_EXT : GL_SRGB8, unsizedSRGB && caps.hasSRGBReadWrite ? GL_SRGB_EXT : GL_RGB, GL_UNSIGNED_BYTE);
    set(4, unsizedSRGB ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8, unsizedSRGB && caps.hasSRGBReadWrite ? GL_SRGB_ALPHA_EXT : GL_RGBA, GL_UNSIGNED_BYTE);
    // Twelve runs cover rows 5-52 without a gap, so the component count is (row - 5) % 4 + 1. Row
    // 47 gives 42 % 4 + 1 = 3, which is GL_RGB16F.
    setRun(5, {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8}, colour, GL_UNSIGNED_BYTE);
    setRun(9, {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, colour, GL_BYTE);
    setRun(13, {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, integer, GL_UNSIGNED_BYTE);
    setRun(17, {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, integer, GL_BYTE);
    setRun(21, {GL_R16_EXT, GL_RG16_EXT, GL_RGB16_EXT, GL_RGBA16_EXT}, colour, GL_UNSIGNED_SHORT);
    setRun(25, {GL_R16_SNORM_EXT, GL_RG16_SNORM_EXT, GL_RGB16_SNORM_EXT, GL_RGBA16_SNORM_EXT}, colour, GL_SHORT);
    setRun(29, {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, integer, GL_UNSIGNED_SHORT);
    setRun(33, {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, integer, GL_SHORT);
    setRun(37, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, integer, GL_UNSIGNED_INT);
    setRun(41, {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, integer, GL_INT);
    setRun(45, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, colour, halfFloat);
    setRun(49, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, colour, GL_FLOAT);
    set(53, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    set(54, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    set(55, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    set(56, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(57, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    set(59, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV);
    set(60, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV);
    // With swizzle support, alpha is stored in the red channel, and the texture's swizzle state
    // has to route red to alpha for shaders to read it there. Otherwise the legacy GL_ALPHA format
    // is used.
    if (swizzle)
        set(61, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
    else
        set(61, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
    set(62, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT);
    // This copies the row as it stands, so it must come after row 3 is set. The copy then follows
    // the sized or unsized sRGB choice made there.
    f[63] = f[3];
    set(64, f[4].internalFormat, swizzle ? GL_RGBA : GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    f[65] = f[7];
    // With swizzle the BGRA bytes are uploaded as if they were RGBA, leaving red and blue to be
    // exchanged by the swizzle state. Without it, desktop GL converts from a GL_BGRA_EXT source
    // into GL_RGBA8, while ES needs a BGRA internal format: sized for immutable storage, unsized
    // for the mutable path. Swizzle is tested first and so wins on desktop too.
    if (swizzle)
        set(66, unsizedSRGB ? GL_RGBA : GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    else if (desktop)
        set(66, GL_RGBA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    else
        set(66, storage ? GL_BGRA8_EXT : GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    set(67, GL_RGB16_SNORM_EXT, GL_RGB, GL_BYTE);
    set(68, GL_RGBA16_SNORM_EXT, GL_RGBA, GL_BYTE);
    set(69, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE);
    set(70, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
    set(71, GL_RGB32I, GL_RGB_INTEGER, GL_BYTE);
    set(72, GL_RGBA32I, GL_RGBA_INTEGER, GL_BYTE);
    // Rows 73-77 repeat 53-57, so 75 is GL_RGBA4 just like 55.
    for (int i = 0; i < 5; ++i)
        f[73 + i] = f[53 + i];
    set(84, f[3].internalFormat, GL_RGBA, GL_UNSIGNED_BYTE);
    f[85] = f[8];
    f[86] = f[52];
    set(87, gles.hasDepthNonLinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
    // Depth formats fall back in a chain: 88 copies 87, and 89 below copies 88. With neither
    // 24-bit depth nor packed depth-stencil, all three rows describe the same 16-bit depth format,
    // so the order 87, 88, 89 must be kept.
    if (gles.hasDepth24)
        set(88, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    else
        f[88] = f[87];
    // The fallback row has no stencil bits, so code that asks for format 89 cannot assume that it
    // gets a stencil buffer.
    if (gles.hasPackedDepthStencil)
        set(89, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    else
        f[89] = f[88];
    set(90, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    set(91, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
    set(92, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);

    // Compressed formats: internal format only.
    const GLenum compressed[] = {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
        GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, // 93-98
        GL_COMPRESSED_RED_RGTC1_EXT, GL_COMPRESSED_SIGNED_RED_RGTC1_EXT, GL_COMPRESSED_RED_GREEN_RGTC2_EXT,
        GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT, // 99-102
        GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT,
        GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, // 103-106
        GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,
        GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
        GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, // 107-114
        GL_ATC_RGB_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD,                               // 115-116
        es2 ? static_cast<GLenum>(GL_ETC1_RGB8_OES) : static_cast<GLenum>(GL_COMPRESSED_RGB8_ETC2), // 117
        GL_COMPRESSED_SRGB8_ETC2, GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
        GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_R11_EAC,
        GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC, // 118-127
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
        GL_COMPRESSED_RGBA_ASTC_5x5_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_6x6_KHR,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR,
        GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR}; // 128-139
    // Position decides the row, so one missing or extra entry would shift all that follow. The
    // check catches a wrong count (47 are expected) but not two entries swapped.
    static_assert(std::size(compressed) == 139 - 93 + 1, "compressed rows run from 93 to 139");
    // Compressed uploads take no external format or type, hence the zeros. Row 117 is ETC1 on ES
    // 2.0 and ETC2 RGB elsewhere, which works because ETC2 decoders also read ETC1 data.
    for (size_t i = 0; i < std::size(compressed); ++i)
        set(93 + static_cast<int>(i), compressed[i], 0, 0);
    for (int i = 141; i <= 144; ++i)
        set(i, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);

    // Sets the flag on all rows, including empty ones and those copied above, so an empty row is
    // recognised by its zero internal format and not by this flag. The exceptions that follow must
    // stay after this loop or it would overwrite them.
    for (int i = 0; i < kGLGraphicsFormatCount; ++i)
        f[i].useTextureStorage = storage;
    // Vivante's S3TC textures upload only through the mutable path.
    for (int i = 93; i <= 98; ++i)
        f[i].useTextureStorage = storage && !gles.isVivanteCopy;
    // Alpha textures without swizzle are GL_ALPHA, which immutable storage does not take.
    f[61].useTextureStorage = storage && swizzle;

    // Built here and not as a constant because entry 1 depends on the context's half-float enum.
    // Entries 2 and 3 are identical, so a descriptor does not identify its index.
    const GLVertexFormatGLES vertexFormats[kGLVertexFormatCount] = {{GL_FLOAT, false, false}, {halfFloat, false, false},
        {GL_UNSIGNED_BYTE, false, true}, {GL_UNSIGNED_BYTE, false, true}, {GL_BYTE, false, true}, {GL_UNSIGNED_SHORT, false, true},
        {GL_SHORT, false, true}, {GL_UNSIGNED_BYTE, true, false}, {GL_BYTE, true, false}, {GL_UNSIGNED_SHORT, true, false},
        {GL_SHORT, true, false}, {GL_UNSIGNED_INT, true, false}, {GL_INT, true, false}};
    // The copy length comes from the source array, so m_VertexFormats needs room for at least
    // kGLVertexFormatCount entries.
    std::copy(std::begin(vertexFormats), std::end(vertexFormats), m_VertexFormats);
    std::copy(std::begin(TranslationTablesGLESLocal::kObjectLabelTypes), std::end(TranslationTablesGLESLocal::kObjectLabelTypes), m_ObjectLabelTypes);
}

// Never fails: a negative or too large index gives the empty descriptor, whose zero internal
// format tells the caller there is no match. A valid index returns a reference into the member
// table, which lasts as long as this object.
const GLFormatDescGLES& GLTranslationTablesGLES::GetFormat(int graphicsFormat) const
{
    if (graphicsFormat < 0 || graphicsFormat >= kGLGraphicsFormatCount)
        return TranslationTablesGLESLocal::kNoFormat;
    return m_Formats[graphicsFormat];
}

const GLVertexFormatGLES& GLTranslationTablesGLES::GetVertexFormat(int vertexFormat) const
{
    if (vertexFormat < 0 || vertexFormat >= kGLVertexFormatCount)
        return TranslationTablesGLESLocal::kNoVertexFormat;
    return m_VertexFormats[vertexFormat];
}

// Slots other than 0 and 1 give 0, which is not a valid framebuffer target.
GLenum GLTranslationTablesGLES::GetFramebufferTarget(int slot) const
{
    return slot == 0 || slot == 1 ? m_FramebufferTargets[slot] : 0;
}

GLenum GLTranslationTablesGLES::GetObjectLabelType(int kind) const
{
    return kind >= 0 && kind < kGLObjectLabelKindCount ? m_ObjectLabelTypes[kind] : 0;
}

// Reverse of GetPrimaryTextureTargetGLES, with -1 for targets it does not know. Individual cube
// map faces are not matched; only GL_TEXTURE_CUBE_MAP gives 4.
int GLTranslationTablesGLES::GetTextureDimension(GLenum target) const
{
    // The multisample target is handled apart because kPrimaryTargets holds one target per
    // dimension, and GL_TEXTURE_2D already has the entry for 2. Going back from 2 therefore yields
    // GL_TEXTURE_2D.
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return 2;
    for (int i = 0; i < 6; ++i)
        if (TranslationTablesGLESLocal::kPrimaryTargets[i] == target)
            return i + 2;
    return -1;
}

// Gives the loop bound for GetTarget: one target for dimensions 2-7 and none otherwise, so a loop
// over an unknown dimension does nothing.
int GLTranslationTablesGLES::GetTargetCount(int dimension) const
{
    return dimension >= 2 && dimension <= 7 ? 1 : 0;
}

GLenum GLTranslationTablesGLES::GetTarget(int dimension, int index) const
{
    // Index 0 is the sole valid one. Any other index, or a dimension outside 2-7, returns 0.
    return index == 0 ? GetPrimaryTextureTargetGLES(dimension) : 0;
}

// Scans the short list from the start and returns -1 for a type that is not in it, so callers must
// check before using the result as a dimension.
int GLTranslationTablesGLES::GetSamplerDimension(GLenum samplerType) const
{
    for (const auto& entry : TranslationTablesGLESLocal::kSamplerDimensions)
        if (entry.type == samplerType)
            return entry.dimension;
    return -1;
}

// Not an exact inverse of the format table, since several rows can share an internal format: GL_R8
// always gives 5, even where row 61 also uses it for alpha.
int GetGraphicsFormatFromGL(GLenum internalFormat)
{
    using namespace TranslationTablesGLESLocal;
    // A function-local static is initialised once, and C++11 makes concurrent first callers wait
    // until that is done. No search can therefore see a half-sorted list.
    static const bool sorted = (SortReverseFormats(), true);
    (void)sorted;
    const ReverseFormat* end = std::end(g_ReverseFormats);
    // The comparison must use the same ascending order as SortReverseFormats, or the binary search
    // misses entries.
    const ReverseFormat* found = std::lower_bound(std::cbegin(g_ReverseFormats), end, internalFormat,
        [](const ReverseFormat& entry, GLenum value) { return entry.internalFormat < value; });
    // lower_bound returns the first entry not less than the value, which may be a larger one or
    // the end, so both are checked. Unlisted values give 8: this is the correct answer for
    // GL_RGBA8, which has no entry, but it also means that a caller cannot tell an unknown format
    // from GL_RGBA8.
    return found != end && found->internalFormat == internalFormat ? found->graphicsFormat : 8;
}
