/*
 * Fills caps.formatUsage, a table indexed by graphics format number, with a mask saying whether
 * the device can sample, randomly write, blend or render each format. InitFormatUsageGLES first
 * boils the context level, the extension strings and capability flags already in caps down to one
 * boolean or mask per family of formats. It then clears the table and combines those values into
 * the entries through FullLess, If and SetRange. The inputs it reads from caps, such as
 * shaderCaps, rendererString and the depth and swizzle flags, must therefore be set before the
 * call.
 */
#include <cstring>

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace FormatUsageGLESLocal
{
// Usage bits of a format's mask.
constexpr uint32_t kSample = 2;
constexpr uint32_t kRandomWrite = 4;
constexpr uint32_t kBlend = 8;
constexpr uint32_t kRender = 16;
constexpr uint32_t kSampleBlendRender = kSample | kBlend | kRender;
constexpr uint32_t kBlendRender = kBlend | kRender;

// The full mask less sampling and/or rendering (with blending) where the device lacks them.
uint32_t FullLess(bool sample, bool render)
{
    uint32_t usage = kSampleBlendRender;
    if (!sample)
        usage &= ~kSample;
    // Blending goes together with rendering, since it needs a target to blend into. The full mask
    // is 2 + 8 + 16 = 26, so FullLess(true, false) leaves 2 and FullLess(false, true) leaves 24.
    if (!render)
        usage &= ~kBlendRender;
    return usage;
}

// Yields the mask or nothing, so that independent conditions can be or-ed into one entry: If(true,
// 2) | If(false, 16) is 2.
uint32_t If(bool condition, uint32_t usage)
{
    return condition ? usage : 0;
}

// Both ends are included: SetRange(u, 67, 74, v) writes eight entries. The bounds are not checked
// here, so `last` must lie inside the table.
void SetRange(uint32_t* usage, int first, int last, uint32_t value)
{
    for (int i = first; i <= last; ++i)
        usage[i] = value;
}
} // namespace FormatUsageGLESLocal

void InitFormatUsageGLES(const GLWrapperGLES& wrapper, GraphicsCaps& caps)
{
    using namespace FormatUsageGLESLocal;
    const GraphicsCapsGLES& gles = caps.gles;
    const int lv = gles.level;
    const auto ext = [&wrapper](const char* name) { return wrapper.HasExtension(name); };
    // When set, many rules below stop asking for extensions and answer from the context level
    // alone.
    const bool clamped = gles.forceClamped;
    const bool es2 = lv == kGLContextLevelES20;
    const bool notES2 = !es2;
    const bool es = IsGLContextLevelES(lv);
    // Relies on the ES levels from 3.0 to 3.1 AEP being consecutive values; a level inserted
    // between them would count as ES 3 here.
    const bool es3 = lv >= kGLContextLevelES30 && lv <= kGLContextLevelES31AEP;
    const bool desktop = IsGLContextLevelDesktop(lv);
    const bool gl42 = desktop && lv >= kGLContextLevelGL42;
    const bool gl43 = desktop && lv >= kGLContextLevelGL43;
    const bool compute = (caps.shaderCaps & kShaderCapsComputeGLES) != 0;
    // Two random-write terms: c4 is set wherever compute is available, d4 only where the context
    // is also desktop GL. Which one an entry uses decides whether ES devices get random writes for
    // it.
    const uint32_t c4 = compute ? kRandomWrite : 0;
    const uint32_t d4 = compute && desktop ? kRandomWrite : 0;

    // Families of formats that share one rule.
    const bool sRGBR8 = ext("GL_EXT_texture_sRGB_R8");
    const bool sRGBRG8 = ext("GL_EXT_texture_sRGB_RG8");
    const uint32_t sRGB8 = !es2 || ext("GL_EXT_sRGB") ? kSampleBlendRender : 0;
    const bool rg = !es2 || ext("GL_EXT_texture_rg");
    // Above ES 2 these texture types count as sampleable without asking. On ES 2 an extension has
    // to grant them, and a clamped ES 2 device gets none.
    const bool floatTex = clamped ? notES2 : (es2 ? ext("GL_OES_texture_float") : true);
    const bool halfFloat = clamped ? notES2 : (es2 ? ext("GL_OES_texture_half_float") : true);
    const bool packedFloat = clamped ? notES2 : (es2 ? ext("GL_APPLE_texture_packed_float") || ext("GL_NV_packed_float") : true);
    const bool norm16 = es3 ? ext("GL_EXT_texture_norm16") : true;
    const bool snormRender = desktop || ext("GL_EXT_render_snorm");
    const bool norm16Render = desktop || ext("GL_EXT_texture_norm16");
    const bool colorBufferFloat = ext("GL_EXT_color_buffer_float");
    const bool colorBufferHalfFloat = ext("GL_EXT_color_buffer_half_float");
    const bool floatRender = desktop || (!clamped && colorBufferFloat);
    const bool floatRender2 = desktop || (!clamped && (ext("WEBGL_color_buffer_float") || colorBufferFloat));
    // The order of the tests matters. With GL_EXT_color_buffer_float present, an ES device flagged
    // as Adreno whose renderer string contains "Adreno (TM) 3" is refused, and the half-float
    // extension in the later branch can no longer admit it.
    bool halfRender = false;
    if (desktop)
        halfRender = true;
    else if (clamped)
        halfRender = false;
    else if (colorBufferFloat)
        halfRender = !(es && gles.isAdreno && std::strstr(caps.rendererString.c_str(), "Adreno (TM) 3") != nullptr);
    else if (colorBufferHalfFloat)
        halfRender = es3 || (ext("GL_EXT_texture_rg") && ext("GL_OES_texture_half_float"));
    // Serves entry 48 alone and has no Adreno exclusion, so that entry can be renderable on a
    // device where 45 and 46 are not.
    const bool halfRender2 = desktop || (!clamped && (colorBufferFloat || colorBufferHalfFloat));
    const bool applePackedFloat = ext("GL_APPLE_texture_packed_float");
    const bool appleColorPacked = ext("GL_APPLE_color_buffer_packed_float");
    const bool packedRender = !clamped && (es3 || applePackedFloat) && appleColorPacked;
    // ES 3.1 AEP is accepted ahead of the clamped test, so clamping does not take rendering away
    // there, while on ES 3.0 and 3.1 it does.
    bool packedRender2 = false;
    if (desktop || lv == kGLContextLevelES31AEP)
        packedRender2 = true;
    else if (clamped)
        packedRender2 = false;
    else if (lv == kGLContextLevelES30 || lv == kGLContextLevelES31)
        packedRender2 = colorBufferFloat || appleColorPacked;
    else
        packedRender2 = (applePackedFloat && appleColorPacked) || ext("GL_NV_packed_float");
    // The spelling without the "GL_" prefix is the one this rule has always tested.
    const bool floatBlend = ext("EXT_float_blend");
    const uint32_t bgra = desktop || gles.hasTextureSwizzle || ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
            ext("GL_IMG_texture_format_BGRA8888")
        ? kSample
        : 0;
    const uint32_t rgb10a2 = !es2 || ext("GL_EXT_texture_type_2_10_10_10_REV") ? kSampleBlendRender : 0;
    // Desktop contexts get these three families without a query; clamped ES contexts get none of
    // them.
    bool s3tc = desktop, s3tcSRGB = desktop, rgtc = desktop;
    if (!desktop && !clamped)
    {
        s3tc = ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") || ext("WEBKIT_WEBGL_compressed_texture_s3tc");
        s3tcSRGB = ext("GL_EXT_sRGB") || ext("GL_NV_sRGB_formats") || gles.isIntel || ext("WEBGL_compressed_texture_s3tc_srgb");
        rgtc = ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc");
    }
    const bool bptc = gl42 || (!clamped && ext("GL_ARB_texture_compression_bptc"));
    const bool pvrtc = !clamped && (ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc"));
    const bool pvrtcSRGB = !clamped && ext("GL_EXT_pvrtc_sRGB");
    const bool atc = !clamped &&
        (ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") || ext("WEBGL_compressed_texture_atc"));
    // Clamping rules ASTC out except on ES 3.1 AEP, and even there the extension still has to be
    // reported.
    const uint32_t astc = (clamped && lv != kGLContextLevelES31AEP) ? 0
        : If(ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr"), kSample);
    // The AMD test comes first and so overrides the context level. GL 4.3 and ES 3.0 have ETC2 in
    // the core standard, which is why no extension is asked for there.
    bool etc2 = false;
    if (gles.isAMD)
        etc2 = false;
    else if (gl43 || es3)
        etc2 = true;
    else if (!clamped)
        etc2 = ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3");
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough for ETC1.
    const bool etc1 = clamped ? etc2 : (ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1") || etc2);

    uint32_t* u = caps.formatUsage;
    // The size is taken from the member, because u is only a pointer. Entries not assigned below,
    // such as 58 and 75, stay 0, meaning no usage.
    std::memset(u, 0, sizeof(caps.formatUsage));
    u[1] = If(sRGBR8, kSample);
    u[2] = If(sRGBRG8, kSample);
    u[3] = u[4] = sRGB8;
    u[5] = u[6] = If(rg, kSampleBlendRender) | d4;
    u[7] = u[53] = u[54] = u[55] = u[87] = kSampleBlendRender;
    u[8] = kSampleBlendRender | c4;
    const uint32_t snorm8 = FullLess(notES2, snormRender);
    u[9] = u[10] = snorm8 | d4;
    u[11] = If(desktop, kBlendRender) | If(notES2, kSample);
    u[12] = snorm8 | c4;
    for (int i : {13, 14, 17, 18, 29, 30, 33, 34, 38, 42})
        u[i] = If(notES2, kSampleBlendRender) | d4;
    for (int i : {15, 19, 31, 35, 39, 43, 90, 91, 92})
        u[i] = If(notES2, kSampleBlendRender);
    for (int i : {16, 20, 32, 36, 37, 40, 41, 44})
        u[i] = If(notES2, kSampleBlendRender) | c4;
    u[21] = u[22] = u[24] = FullLess(norm16, norm16Render) | d4;
    u[23] = u[27] = If(desktop, kBlendRender) | If(norm16, kSample);
    u[25] = u[26] = u[28] = FullLess(norm16, snormRender) | d4;
    u[45] = u[46] = FullLess(halfFloat && rg, halfRender) | d4;
    u[47] = If(desktop, kBlendRender) | If(halfFloat, kSample);
    u[48] = FullLess(halfFloat, halfRender2) | c4;
    // Rendering and blending are separate questions for 32-bit floats. An unclamped ES 3 device
    // with GL_EXT_color_buffer_float but no float blending gets 2 + 16 = 18, and entry 49 becomes
    // 22 once compute adds random write.
    const uint32_t float2 = If(floatTex && rg, kSample) | If(floatRender, kRender) | If(floatRender && floatBlend, kBlend);
    u[49] = float2 | c4;
    u[50] = float2 | d4;
    u[51] = If(desktop, kRender | If(floatBlend, kBlend)) | If(floatTex, kSample);
    u[52] = If(floatTex, kSample) | If(floatRender2, kRender) | If(floatRender2 && floatBlend, kBlend) | c4;
    u[56] = u[57] = rgb10a2 | d4;
    u[59] = FullLess(packedFloat, packedRender);
    u[60] = FullLess(packedFloat, packedRender2) | d4;
    // Above ES 2 `rg` is already true, so there the rule comes down to hasTextureSwizzle.
    u[61] = If(es2 || (rg && gles.hasTextureSwizzle), kSample);
    u[62] = If(gles.hasTextureSwizzle && norm16, kSample);
    u[63] = u[65] = If(gles.hasTextureSwizzle, kSample);
    u[64] = u[66] = bgra;
    SetRange(u, 67, 74, If(notES2, kSample));
    u[76] = u[77] = If(notES2, kSample);
    u[88] = If(gles.hasDepth24, kSampleBlendRender);
    u[89] = If(gles.hasPackedDepthStencil, kSampleBlendRender);
    // In this block odd entries follow the sRGB flag and even ones the plain flag. The PVRTC
    // entries from 107 on alternate the other way round.
    u[93] = u[95] = u[97] = If(s3tcSRGB, kSample);
    u[94] = u[96] = u[98] = If(s3tc, kSample);
    SetRange(u, 99, 102, If(rgtc, kSample));
    SetRange(u, 103, 106, If(bptc, kSample));
    u[107] = u[109] = u[111] = u[113] = If(pvrtc, kSample);
    u[108] = u[110] = u[112] = u[114] = If(pvrtcSRGB, kSample);
    u[115] = u[116] = If(atc, kSample);
    u[117] = If(etc1, kSample);
    SetRange(u, 118, 127, If(etc2, kSample));
    SetRange(u, 128, 139, astc);
    // These entries are targets only: none from here on gets the sampling bit.
    u[141] = u[142] = kBlendRender;
    u[143] = If(caps.hasNativeDepthTexture, kRender);
    u[144] = If(caps.hasShadowSamplers, kRender);
}
