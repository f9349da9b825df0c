/*
 * Turns what the GL driver reports into the capability record that the GL ES backend branches on.
 * InitGraphicsCapsGLES first settles the context level, then reads the driver strings, and then
 * derives flags and limits from three sources: the level, the extension list and integer queries.
 * Later steps read flags that earlier ones stored, so the order of the assignments matters. The
 * Detect functions hold rules that depend on the level, the extensions or the GPU family, and
 * their callers pass in the clamp switch where it applies. A file-level pointer gives other code
 * read access to the GL ES sub-record.
 */
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace GraphicsCapsGLESLocal
{
// Points into the GraphicsCaps object given to InitGraphicsCapsGLES and owns nothing, so that
// object has to outlive every reader.
const GraphicsCapsGLES* g_PublishedCaps = nullptr;

// Matched as substrings of the renderer string, so one entry can cover a family: "Adreno (TM) 2"
// matches "Adreno (TM) 225" as well as "Adreno (TM) 205".
constexpr const char* kLegacyES2Renderers[] = {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
    "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"};

// The match is case-sensitive and may start anywhere in the text. An empty text, which is what a
// missing driver string becomes, matches none of the names tested here.
bool Contains(const core::string& text, const char* part)
{
    return std::strstr(text.c_str(), part) != nullptr;
}

// A driver limit: 0 when the entry point is missing; a negative answer counts as 0.
int ReadLimit(const GLWrapperGLES& wrapper, GLenum name)
{
    if (wrapper.gl.glGetIntegerv == nullptr)
        return 0;
    // Starts at 0 because glGetIntegerv leaves the variable untouched when the driver rejects the
    // name. An unsupported query therefore reads as "no such limit" and not as stack garbage.
    GLint value = 0;
    wrapper.gl.glGetIntegerv(name, &value);
    return std::max(value, 0);
}

// The result lies between 0 and maximum. With a maximum of 24, a driver answer of 96 gives 24, an
// answer of 8 stays 8, and a failed query gives 0.
int ReadLimitAtMost(const GLWrapperGLES& wrapper, GLenum name, int maximum)
{
    return std::min(ReadLimit(wrapper, name), maximum);
}

// Clears as well as sets, so it can withdraw a bit that came from the level's default mask. For
// example, mask 0x410 with bits 0x10 becomes 0x400 when on is false.
void SetBit(uint32_t& mask, uint32_t bits, bool on)
{
    mask = on ? (mask | bits) : (mask & ~bits);
}

// The level the driver's version allows for the requested one (min(requested, detected)).
int SettleLevel(const GLWrapperGLES& wrapper, GraphicsCaps& caps, int requested)
{
    // GL_MAJOR_VERSION and GL_MINOR_VERSION are not valid queries in OpenGL ES 2.0, so this level
    // returns before asking. The version is recorded as 2.0 even if the driver's own string names
    // a newer one.
    if (requested == kGLContextLevelES20)
    {
        caps.majorVersion = 2;
        caps.minorVersion = 0;
        return requested;
    }
    const int major = ReadLimit(wrapper, GL_MAJOR_VERSION);
    const int minor = ReadLimit(wrapper, GL_MINOR_VERSION);
    caps.majorVersion = major;
    caps.minorVersion = minor;
    // Stays at 12 when no branch below matches. The minimum at the end then leaves any request up
    // to 12 as it is, including when the version queries returned 0.
    int detected = 12;
    if (requested > kGLContextLevelES31AEP)
    {
        // Desktop 4.x maps by arithmetic: 4.0 gives 7 and 4.3 gives 10. This ties the formula to
        // the numeric values of the level constants, so renumbering them means changing the 7 too.
        if (major == 4)
            detected = minor + 7;
        else if (major == 3)
            detected = minor < 3 ? kGLContextLevelGL32 : kGLContextLevelGL33;
    }
    else if (major == 2)
        detected = kGLContextLevelES20;
    else if (major == 3 && minor == 0)
        detected = kGLContextLevelES30;
    // Comparing levels as numbers relies on the constants rising with capability. A request for
    // kGLContextLevelES31AEP on a 3.0 driver drops to kGLContextLevelES30, while on a 3.1 driver
    // it stands.
    return std::min(requested, detected);
}

// Index 0 is read as the vendor, 1 as the renderer and 2 as the version. A null answer becomes an
// empty string, so the substring tests and log lines that follow always have text to work on.
core::string DriverString(const GLWrapperGLES& wrapper, int index)
{
    const char* text = wrapper.GetDriverString(index);
    return core::string(text != nullptr ? text : "", kMemGfxDevice);
}

// Needs caps.versionString to be filled already. "OpenGL ES 3.2 build7" gives versionES 3 and
// driver version "build7", while "4.5.0 build7" leaves versionES at 0 and the driver version at
// "n/a".
void ReadVersionWords(GraphicsCaps& caps)
{
    GraphicsCapsGLES& gles = caps.gles;
    caps.driverVersionString = "n/a";
    gles.versionES = 0;
    dynamic_array<core::string> words(kMemTempAlloc);
    Split(caps.versionString, ' ', words, 4);
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        // atoi stops at the dot, so only the major number is kept: "3.2" becomes 3.
        gles.versionES = std::atoi(words[2].c_str());
        if (words.size() == 4)
            caps.driverVersionString = words[3];
    }
    // The fixed string begins with "OpenGL" in either case. A version string that lacks the word,
    // such as "4.5.0 build7", becomes "OpenGL 4.5.0 build7".
    if (!words.empty() && words[0] == "OpenGL")
        caps.fixedVersionString = caps.versionString;
    else
        caps.fixedVersionString = Concat("OpenGL ", caps.versionString.c_str());
}
} // namespace GraphicsCapsGLESLocal

const GraphicsCapsGLES* GetGraphicsCapsGLES()
{
    return GraphicsCapsGLESLocal::g_PublishedCaps;
}

bool DetectMultisampledRenderToTexture(const GLWrapperGLES& wrapper, bool clamped)
{
    return !clamped && (wrapper.HasExtension("GL_EXT_multisampled_render_to_texture") || wrapper.HasExtension("GL_IMG_multisampled_render_to_texture"));
}

// Reads caps.gles.versionES in its last step, so ReadVersionWords must have run first. The level
// is a parameter, so a caller can ask about a level by name.
bool DetectTextureStorage(const GLWrapperGLES& wrapper, const GraphicsCaps& caps, int level, bool clamped)
{
    // These levels have texture storage in the core API, so the clamp does not remove it. The
    // desktop levels below kGLContextLevelGL42 fall through to the extension checks.
    if (level >= kGLContextLevelGL42 || (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP))
        return true;
    if (clamped)
        return false;
    if (wrapper.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!wrapper.HasExtension("GL_EXT_texture_storage"))
        return false;
    // At the ES 2 level the EXT extension alone is not enough. The driver must also offer
    // GL_APPLE_texture_max_level or describe itself as newer than ES 2, as when an ES 3 driver
    // runs an ES 2 context.
    return level != kGLContextLevelES20 || wrapper.HasExtension("GL_APPLE_texture_max_level") || caps.gles.versionES > 2;
}

bool DetectDrawBuffers(const GLWrapperGLES& wrapper, int level)
{
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelGL45)
        return true;
    if (level != kGLContextLevelES20)
        return false;
    // The NV route needs both extensions: one lets a shader write to several buffers, the other
    // supplies the extra colour attachment points to bind them to.
    return wrapper.HasExtension("WEBGL_draw_buffers") || (wrapper.HasExtension("GL_NV_draw_buffers") && wrapper.HasExtension("GL_NV_fbo_color_attachments"));
}

// The vendor flags must be set before this is called, since they veto the extension. On NVIDIA,
// Tegra and Adreno the answer is false even when the driver lists it.
bool DetectDisjointTimerQuery(const GLWrapperGLES& wrapper, const GraphicsCaps& caps, bool clamped)
{
    if (caps.gles.isNVIDIA || caps.gles.isTegra || caps.gles.isAdreno || clamped)
        return false;
    return wrapper.HasExtension("GL_EXT_disjoint_timer_query");
}

void InitGraphicsCapsGLES(GLWrapperGLES& wrapper, GraphicsCaps& caps, int& level)
{
    using namespace GraphicsCapsGLESLocal;
    GraphicsCapsGLES& gles = caps.gles;
    // Published before the fields are filled, so code that calls GetGraphicsCapsGLES during
    // detection sees only the values assigned so far.
    g_PublishedCaps = &gles;

    // The settled level may be lower than the requested one. It is written to the caller's
    // variable, both records and the wrapper, which must agree because later code may consult any
    // of them.
    const int lv = SettleLevel(wrapper, caps, level);
    level = lv;
    gles.level = lv;
    caps.gles3ContextLevel = lv;
    wrapper.SetLevel(lv);

    const auto ext = [&wrapper](const char* name) { return wrapper.HasExtension(name); };
    const bool es2 = lv == kGLContextLevelES20;
    const bool es = IsGLContextLevelES(lv);
    // The level ranges here and below depend on the order of the constants: the ES levels come
    // first, ending at kGLContextLevelES31AEP, and the desktop levels follow.
    const bool es3 = lv >= kGLContextLevelES30 && lv <= kGLContextLevelES31AEP;
    const bool es31 = lv == kGLContextLevelES31 || lv == kGLContextLevelES31AEP;
    const bool aep = lv == kGLContextLevelES31AEP;
    const bool desktop = IsGLContextLevelDesktop(lv);
    const bool gl33 = lv >= kGLContextLevelGL33 && desktop;
    const bool gl40 = lv >= kGLContextLevelGL40 && desktop;
    const bool gl41 = lv >= kGLContextLevelGL41 && desktop;
    const bool gl43 = lv >= kGLContextLevelGL43 && desktop;
    const bool gl44 = lv >= kGLContextLevelGL44 && desktop;
    const bool gl45 = lv == kGLContextLevelGL45;
    const bool gl32or33 = lv == kGLContextLevelGL32 || lv == kGLContextLevelGL33;

    caps.defaultVertexChannels = 134;
    // The bounds test guards the table index; a level outside the table starts with an empty mask.
    // Later steps add bits to this mask or remove them, so it has to be assigned before any of
    // them.
    caps.shaderCaps = lv >= 0 && lv < kGLContextLevelCount ? kGLContextLevelInfoGLES[lv].shaderCaps : 0;

    caps.vendorString = DriverString(wrapper, 0);
    caps.rendererString = DriverString(wrapper, 1);
    caps.versionString = DriverString(wrapper, 2);
    // The "force-clamped" argument makes many of the checks below ignore extensions, leaving
    // mostly what the context level itself provides. Checks without a clamped test still honour
    // the extension.
    const bool clamped = HasCommandLineArgument("force-clamped");
    gles.forceClamped = clamped;
    ReadVersionWords(caps);

    // Fixed facts, then the GPU family from the driver's strings.
    caps.isGLProjection = true;
    // Tile-based GPUs gain little from drawing near opaque objects first; state grouping wins.
    caps.noDefaultDistanceBands = true;
    // A reference to the stored string, not a copy, so rendererString must not be reassigned while
    // the checks below still use it.
    const core::string& renderer = caps.rendererString;
    gles.isVideoCore = Contains(renderer, "VideoCore");
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNVIDIA = Contains(renderer, "NVIDIA");
    gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivante = Contains(caps.vendorString, "Vivante");
    gles.isLegacyES2GPU = false;
    if (es2)
        for (const char* legacy : kLegacyES2Renderers)
            gles.isLegacyES2GPU = gles.isLegacyES2GPU || Contains(renderer, legacy);
    // The PowerVR paths are the ones every GL ES driver is held to.
    gles.isPowerVR = true;
    gles.isAdrenoCopy = gles.isAdreno;
    gles.isPowerVROrMali = gles.isPowerVR || gles.isMali;
    gles.hasRenderToMipLevels = !es2 || ext("GL_OES_fbo_render_mipmap");
    caps.videoMemoryMB = static_cast<float>(GetGraphicsMemoryMB());
    caps.hasStereoscopic3D = desktop && ReadLimit(wrapper, GL_STEREO) == 1;
    gles.hasDebugLabel = ext("GL_EXT_debug_label");
    gles.hasDepthNonLinear = !clamped && ext("GL_NV_depth_nonlinear");
    gles.hasCoverageSample = !clamped && ext("GL_NV_coverage_sample");

    // Compute and random writes.
    if (gl43 || es31 || (!clamped && ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") && ext("GL_ARB_shader_storage_buffer_object")))
        caps.shaderCaps |= kShaderCapsComputeGLES;
    // Read back from the mask and not from the condition above, so a compute bit that came from
    // the level's default mask counts too.
    const bool compute = (caps.shaderCaps & kShaderCapsComputeGLES) != 0;
    caps.maxRandomWrites = 0;
    if (compute)
    {
        gles.maxShaderStorageBufferBindings = ReadLimitAtMost(wrapper, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 24);
        gles.maxAtomicCounterBufferBindings = ReadLimitAtMost(wrapper, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 8);
        // A random write target may be a buffer or an image, so the smaller limit wins. With 32
        // storage bindings, capped to 24, and 8 image units, the result is 8. If either is 0, the
        // random-write bit is cleared.
        caps.maxRandomWrites = std::min(gles.maxShaderStorageBufferBindings, ReadLimit(wrapper, GL_MAX_IMAGE_UNITS));
        SetBit(caps.shaderCaps, kShaderCapsRandomWriteGLES, caps.maxRandomWrites > 0);
    }
    caps.hasComputeShaders = compute;

    gles.hasIndirectDraw = gl40 || es31 || (!clamped && ext("GL_ARB_draw_indirect"));
    gles.hasDrawBaseVertex = desktop ||
        (!clamped && (ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex") || ext("GL_ARB_draw_elements_base_vertex")));

    PrintfConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintfConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintfConsole("Version:  %s\n", caps.versionString.c_str());
    PrintfConsole("GLES:     %d\n", gles.versionES);
    // The extension list itself stays out of the log: it is a few kilobytes on one line, and names
    // such as GL_KHR_no_error read as error lines to anyone scanning the start-up log. Only a
    // driver that gives no list is reported.
    if (wrapper.GetExtensionsString().empty())
        PrintfConsole("glGetString(GL_EXTENSIONS) - failure\n");

    // Buffer copies and multisampling.
    gles.bufferCopySupport = desktop || es3 || (es2 && !clamped && ext("GL_ARB_copy_buffer")) ? 2 : 1;
    caps.hasMultiSampleAutoResolve = DetectMultisampledRenderToTexture(wrapper, clamped);
    // The order decides: the level comes first, then render-to-texture multisampling, which counts
    // as multisampling too. The clamp is tested before the remaining extensions, so they are not
    // consulted when it is on.
    if (lv >= kGLContextLevelES30 && lv <= kGLContextLevelGL45)
        caps.hasMultiSample = true;
    else if (caps.hasMultiSampleAutoResolve)
        caps.hasMultiSample = true;
    else if (clamped)
        caps.hasMultiSample = false;
    else
        caps.hasMultiSample = ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample") ||
            (ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit"));
    gles.maxSamples = 1;
    if (caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
    {
        gles.maxSamples = ReadLimit(wrapper, ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        // A limit of 0 means the query failed or nothing is supported, so both multisample flags
        // are withdrawn. maxSamples is therefore at least 1 from here on, and the code below can
        // use it as a count.
        if (gles.maxSamples == 0)
        {
            caps.hasMultiSample = false;
            caps.hasMultiSampleAutoResolve = false;
            gles.maxSamples = 1;
        }
    }
    caps.maxAntiAliasingSamples = gles.maxSamples;
    // GL states one sample limit for every renderable format: each power of two up to it.
    uint64_t sampleCounts = 0;
    // The bit number is the sample count itself. A limit of 4 sets bits 1, 2 and 4, giving mask
    // 0x16; a limit of 6 gives the same. Stopping below 64 keeps the shift inside the 64-bit mask.
    for (int count = 1; count < 64 && count <= std::max(gles.maxSamples, 1); count <<= 1)
        sampleCounts |= uint64_t{1} << count;
    for (auto& row : caps.renderTextureSampleCounts)
        for (uint64_t& mask : row)
            mask = sampleCounts;
    for (uint64_t& mask : caps.depthSampleCounts)
        mask = sampleCounts;

    // Textures, samplers and framebuffers.
    gles.hasSRGBDecode = !clamped && ext("GL_EXT_texture_sRGB_decode");
    gles.hasSRGBWriteControl = false;
    caps.hasSRGBReadWrite = !es2 || (ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    gles.hasTextureView = gl43 || (!clamped && (ext("GL_ARB_texture_view") || ext("GL_OES_texture_view") || ext("GL_EXT_texture_view")));
    gles.hasTextureBaseLevel = !es2;
    caps.hasMipMaxLevel = !es2 || (!clamped && ext("GL_APPLE_texture_max_level"));
    // The clamp and VideoCore GPUs get 1 even when the driver lists GL_OES_texture_npot. Other ES
    // 2 drivers reach 2 only through that extension.
    if (es2)
        caps.npotSupport = clamped || gles.isVideoCore ? 1 : (ext("GL_OES_texture_npot") ? 2 : 1);
    else
        caps.npotSupport = 2;
    caps.hasMirrorOnceWrap = gl44 ||
        (!clamped && (ext("GL_EXT_texture_mirror_clamp_to_edge") || ext("GL_ARB_texture_mirror_clamp_to_edge") || ext("GL_EXT_texture_mirror_clamp") ||
                         ext("GL_ATI_texture_mirror_once")));
    gles.hasTextureStorage = DetectTextureStorage(wrapper, caps, lv, clamped);
    caps.hasSparseTextures = !clamped && (ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture")) ? 1 : 0;
    gles.hasTextureBuffer = gl43 || (!clamped && es31 && ext("GL_EXT_texture_buffer"));
    // Differs from hasTextureStorage only above ES 2, where this flag is false whatever the driver
    // offers.
    gles.hasTextureStorageES2 = es2 && DetectTextureStorage(wrapper, caps, kGLContextLevelES20, clamped);
    // The prefixes cover whole model series, for example "Radeon HD 4850" through "Radeon HD 4".
    // They are tested first so that neither the level nor an extension can turn swizzling on for
    // these cards.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.hasTextureSwizzle = false;
    else
        gles.hasTextureSwizzle = gl33 || es3 || (!clamped && (ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle")));
    gles.isESContext = es;
    caps.has3DTextures = !es2 || ext("GL_OES_texture_3D");
    // Has to run before the limits are read, because maxTextureArraySlices and
    // has3DAndArrayTextures are derived from this bit.
    if (!es2 && !gles.isVivante)
        caps.shaderCaps |= kShaderCaps2DArrayGLES;
    if (gl40 || (gl32or33 && !clamped && (ext("GL_ARB_texture_cube_map_array") || ext("GL_OES_texture_cube_map_array") || ext("GL_EXT_texture_cube_map_array"))))
    {
        caps.shaderCaps |= kShaderCapsCubeArrayGLES;
        caps.hasCubemapArrayTextures = true;
    }
    gles.hasDirectStateAccess = gl45 || (!clamped && (ext("GL_EXT_direct_state_access") || ext("GL_ARB_direct_state_access")));
    if (gl43 || aep)
        caps.copyTextureSupport = 31;
    else
        caps.copyTextureSupport = !clamped && (ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image")) ? 31 : 0;
    caps.hasHalfFloatLinearFilter = !es2 || ext("GL_OES_texture_half_float_linear") || ext("GL_ARB_texture_float");
    caps.hasFloatLinearFilter = desktop || ext("GL_OES_texture_float_linear") || ext("GL_ARB_texture_float");
    gles.hasSeamlessCubemap = desktop || (es && HasCommandLineArgument("force-desktop-glcontext"));
    gles.hasSamplerObjects = gl33 || es3 || (!clamped && ext("GL_ARB_sampler_objects"));
    gles.hasInternalFormatQuery2 = gl43 || (!clamped && ext("GL_ARB_internalformat_query2"));

    // Limits.
    const bool arrays2D = (caps.shaderCaps & kShaderCaps2DArrayGLES) != 0;
    caps.maxTexUnits = ReadLimitAtMost(wrapper, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 32);
    gles.hasVertexTextures = ReadLimit(wrapper, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = ReadLimit(wrapper, GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = ReadLimit(wrapper, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // Without array textures the driver is not asked, and the limit becomes a single slice.
    caps.maxTextureArraySlices = arrays2D ? ReadLimit(wrapper, GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    const bool anisotropic = !clamped && (ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic"));
    caps.maxAnisoLevel = anisotropic ? ReadLimit(wrapper, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    caps.hasAnisoFilter = caps.maxAnisoLevel > 1;
    caps.hasMipLevelBias = desktop;
    gles.defaultRenderTextureFormat = 0;
    // Picks format 4 only when the framebuffer reports exactly 5, 6 and 5 bits for red, green and
    // blue. The es test comes first, so desktop contexts skip these queries, which core profiles
    // no longer accept.
    if (es && ReadLimit(wrapper, GL_RED_BITS) == 5 && ReadLimit(wrapper, GL_GREEN_BITS) == 6 && ReadLimit(wrapper, GL_BLUE_BITS) == 5)
        gles.defaultRenderTextureFormat = 4;
    caps.has3DAndArrayTextures = caps.has3DTextures && arrays2D;
    // Must be set before hasStencilInDepthTexture below, which is refused when this flag is on.
    gles.hasBuggyDepthCubemap = es2 && gles.isAdreno && !ext("GL_OES_depth_texture_cube_map");
    // GL and GL ES clip depth from -1 to 1 (no clip-control extension is used), so projections
    // keep that range rather than being remapped to 0..1.
    caps.usesOpenGLDepthRange = true;
    caps.hasNativeDepthTexture = !es2 || ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") || ext("WEBGL_depth_texture") ||
        ext("GL_WEBGL_depth_texture") || ext("GL_ARB_depth_texture");
    gles.hasPackedDepthStencil = !es2 || ext("GL_OES_packed_depth_stencil") || ext("GL_EXT_packed_depth_stencil");
    caps.hasStencilInDepthTexture = caps.hasNativeDepthTexture && !gles.hasBuggyDepthCubemap && gles.hasPackedDepthStencil;
    gles.hasInvalidateFramebuffer = gl43 || es3 || (!clamped && (ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer")));
    if (desktop || es3)
        gles.hasFramebufferBlit = true;
    else if (clamped)
        gles.hasFramebufferBlit = false;
    else
        gles.hasFramebufferBlit = (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) || ext("GL_ARB_framebuffer_blit");
    gles.hasFramebufferBlitMultiSample = gles.hasFramebufferBlit || ext("GL_APPLE_framebuffer_multisample");
    // The separate draw target is used only on Vivante, and only when some form of framebuffer
    // blit or multisample resolve exists. Other GPUs bind GL_FRAMEBUFFER.
    gles.drawFramebufferTarget = gles.hasFramebufferBlitMultiSample && gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasFramebufferBlitScaled = !clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");
    // Not the inverse of hasES2Compatibility further down. An AMD card on desktop GL 4.1 has both
    // flags true, because AMD is excluded here but not there.
    gles.noES2CompatibilityDesktop = desktop && (!ext("GL_ARB_ES2_compatibility") || gles.isIntel || gles.isAMD);
    gles.hasDrawBuffers = DetectDrawBuffers(wrapper, lv);
    gles.hasDrawBuffersNone = gles.hasDrawBuffers;
    gles.hasDiscardFramebuffer = gles.hasInvalidateFramebuffer;
    // An advertised extension is not enough: the entry point must also have been loaded, since a
    // null function pointer could not be called.
    gles.hasDebugOutput = wrapper.gl.glDebugMessageInsert != nullptr && (ext("GL_KHR_debug") || lv >= kGLContextLevelGL43);
    gles.hasDepth24 = !es2 || ext("GL_OES_depth24");
    // The lower bound keeps one colour target even when the query fails and returns 0; the upper
    // bound turns a driver answer of 16 into 8.
    caps.maxMRTs = gles.hasDrawBuffers ? std::clamp(ReadLimit(wrapper, GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    // The deferred loops run on this backend: the legacy path at every level, deferred shading where
    // four colour targets fit (the capability refresh after device creation decides both).
    caps.hasDeferredRenderingBackend = true;
    // Both bits follow maxMRTs exactly, whatever the level's default mask said. With 4 targets the
    // first is set and the second cleared; with 8 both are set.
    SetBit(caps.shaderCaps, kShaderCapsFourRenderTargetsGLES, caps.maxMRTs >= 4);
    SetBit(caps.shaderCaps, kShaderCapsEightRenderTargetsGLES, caps.maxMRTs >= 8);
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.isES2 = es2;
    caps.isDesktop = desktop;
    if (es)
        gles.hasES2Compatibility = true;
    else if (gl41)
        gles.hasES2Compatibility = !gles.isIntel;
    else
        gles.hasES2Compatibility = desktop && !clamped && ext("GL_ARB_ES2_compatibility") && !gles.isIntel;
    gles.hasClearDepthFloat = es || gl41 || (desktop && !clamped && ext("GL_ARB_ES2_compatibility"));
    caps.maxRenderTextureSize = ReadLimit(wrapper, GL_MAX_RENDERBUFFER_SIZE);
    // Depth textures that compare are core from OpenGL ES 3.0 on; ES 2 needs the extension.
    caps.hasNativeShadowMaps = !es2 || ext("GL_EXT_shadow_samplers");
    caps.hasNativeShadowMapsCopy = caps.hasNativeShadowMaps;
    caps.hasShadowSamplers = caps.hasNativeShadowMaps;
    for (int32_t& dims : caps.vertexFormatDims)
        dims = 15;
    // Overrides slot 1 after the loop has filled the whole array, so it must stay below it. On ES
    // 2 the slot drops to 0 when half-float vertices are missing or the clamp is on.
    caps.vertexFormatDims[1] = !es2 || (!clamped && ext("GL_OES_vertex_half_float")) ? 15 : 0;
    caps.has32BitIndexBuffer = !es2 || (!clamped && ext("GL_OES_element_index_uint"));
    gles.hasMapBuffer = desktop || (es && !clamped && (ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object")));
    gles.hasMapBufferRange = desktop || es3 || (es2 && !clamped && (ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range")));
    gles.hasCopyBuffer = desktop || es3 || (es2 && !clamped && ext("GL_ARB_copy_buffer"));
    gles.hasVertexArrayObject = lv >= kGLContextLevelES31 && lv <= kGLContextLevelGL45;
    // The boundary is exclusive: generation 17 gives tier 0 and generation 18 gives tier 1.
    caps.activeTier = GetDeviceGeneration() > 17 ? 1 : 0;
    gles.hasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    gles.hasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");
    gles.hasHighpFragmentFloat = true;
    if (es2)
    {
        // Zeros double as the "unsupported" answer: GL reports zero range and precision for a
        // format the shader compiler lacks, and a missing entry point leaves them unchanged. A
        // single non-zero value is enough to prove highp support.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (wrapper.gl.glGetShaderPrecisionFormat != nullptr)
            wrapper.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFragmentFloat = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    caps.isES = es;
    caps.isNotES = !es;
    gles.hasShaderTextureLod = !es2 || ext("GL_EXT_shader_texture_lod");
    gles.hasSync = lv >= kGLContextLevelES30 && lv <= kGLContextLevelGL45;
    gles.hasMultiview = es3 && !clamped && ext("GL_OVR_multiview");
    caps.hasMultiviewMultiSample = es3 && !clamped && ext("GL_OVR_multiview_multisampled_render_to_texture");
    // The comparison also takes in the desktop levels, which are numbered above
    // kGLContextLevelES31AEP. Lower ES 3 levels need the multiview multisample extension.
    caps.hasMultiSample2DArray = lv >= kGLContextLevelES31AEP || caps.hasMultiviewMultiSample;
    gles.isAdrenoCopy2 = gles.isAdreno;
    // Only the first digit of the model is compared, so "Adreno (TM) 430" and "Adreno (TM) 640"
    // match while "Adreno (TM) 330" does not.
    gles.isModernAdreno = es && gles.isAdreno &&
        (Contains(renderer, "Adreno (TM) 4") || Contains(renderer, "Adreno (TM) 5") || Contains(renderer, "Adreno (TM) 6"));
    gles.isVivanteCopy = gles.isVivante;
    gles.hasTextureMaxLevel = !es2 || (!clamped && ext("GL_APPLE_texture_max_level"));

    // GPU program types this context runs.
    int types[GraphicsCapsGLES::kMaxProgramTypes] = {};
    // At most three entries are written, well inside the ten slots. Desktop 4.1 gives 6, 7 with a
    // count of 2; kGLContextLevelES31AEP gives 4, 3, 2 with a count of 3.
    int typeCount = 0;
    if (desktop)
    {
        types[typeCount++] = 6;
        if (gl41)
            types[typeCount++] = 7;
        if (gl43)
            types[typeCount++] = 8;
    }
    else if (es2)
        types[typeCount++] = 5;
    else if (es3)
    {
        types[typeCount++] = 4;
        if (es31)
            types[typeCount++] = 3;
        if (aep)
            types[typeCount++] = 2;
    }
    gles.programTypeCount = typeCount;
    caps.supportedGpuProgramTypeCount = typeCount;
    // Copies the unused slots too, so both records hold zeros after the last valid type and
    // nothing from an earlier detection remains. Readers should still go by the count.
    for (int i = 0; i < GraphicsCapsGLES::kMaxProgramTypes; ++i)
    {
        gles.programTypes[i] = types[i];
        caps.supportedGpuProgramTypes[i] = types[i];
    }

    // Geometry and tessellation stages.
    if (desktop || ((aep || !clamped) && (ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") || ext("GL_EXT_geometry_shader"))))
        caps.shaderCaps |= kShaderCapsGeometryGLES;
    gles.hasProgramPointSize = desktop;
    // The clamp is ignored at kGLContextLevelES31AEP, but the driver must still list one of the
    // extensions. The constant covers two bits, and both are set together.
    if (gl40 || ((aep || !clamped) && (ext("GL_ARB_tessellation_shader") || ext("GL_OES_tessellation_shader") || ext("GL_EXT_tessellation_shader"))))
        caps.shaderCaps |= kShaderCapsTessellationGLES;

    // Transform feedback and uniforms.
    if (es2)
        gles.maxTransformFeedbackBuffers = 0;
    else if (gl40 || (gl32or33 && !clamped && ext("GL_ARB_transform_feedback3")))
        gles.maxTransformFeedbackBuffers = ReadLimitAtMost(wrapper, GL_MAX_TRANSFORM_FEEDBACK_BUFFERS, 4);
    else
        gles.maxTransformFeedbackBuffers = 1;
    gles.minBufferSize = 64;
    // Four components a vector; a driver's answer near the int range would overflow the product.
    gles.maxVertexUniformComponents = es2 ? ReadLimitAtMost(wrapper, GL_MAX_VERTEX_UNIFORM_VECTORS, INT32_MAX / 4) * 4
                                          : ReadLimit(wrapper, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.hasUniformBuffers = desktop || es3 || (!clamped && ext("GL_ARB_uniform_buffer_object"));
    // Both limits stay 0 when uniform buffers are missing. maxConstantBufferSize takes the same 0,
    // so a reader can tell that there is no room for constants.
    gles.maxUniformBlockSize = 0;
    gles.maxUniformBufferBindings = 0;
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = ReadLimit(wrapper, GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = ReadLimitAtMost(wrapper, GL_MAX_UNIFORM_BUFFER_BINDINGS, 64);
    }
    caps.maxConstantBufferSize = gles.maxUniformBlockSize;

    // Instancing needs uniform buffers to carry the per-instance data.
    bool instancing = gles.hasUniformBuffers;
    // ES 2 has neither feature in core, so it needs an instanced-draw extension as well as uniform
    // buffers, and the clamp rules both out. Newer levels depend on uniform buffers alone.
    if (es2)
        instancing = !clamped && gles.hasUniformBuffers &&
            (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") || ext("GL_ARB_draw_instanced") || ext("ANGLE_instanced_arrays"));
    SetBit(caps.shaderCaps, kShaderCapsInstancingGLES, instancing);
    caps.hasInstancing = instancing;

    // A driver that reports 16 attributes is recorded as 15.
    gles.maxVertexAttribs = ReadLimitAtMost(wrapper, GL_MAX_VERTEX_ATTRIBS, 15);
    gles.isMaliCopy = gles.isMali;
    caps.hasSeparateMRTBlend = gl40 || (gl32or33 && ext("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = !es2 || ext("GL_EXT_blend_minmax");
    caps.hasBlendAdvanced = (aep || !clamped) && (ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced"));
    caps.hasBlendAdvancedCoherent = !clamped && (ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent"));
    gles.hasWireframe = desktop;
    // Timer queries are core from desktop GL 3.3. Elsewhere a disjoint timer also counts, so this
    // flag can be true solely because hasDisjointTimerQuery below is.
    if (gl33)
        caps.hasTimerQuery = true;
    else
        caps.hasTimerQuery = !clamped && (ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") || DetectDisjointTimerQuery(wrapper, caps, clamped));
    gles.hasDisjointTimerQuery = DetectDisjointTimerQuery(wrapper, caps, clamped);
    gles.hasClipDistance = desktop || (es && !clamped && ext("GL_EXT_clip_cull_distance"));
    gles.hasDepthClamp = desktop || (es && !clamped && ext("GL_ARB_depth_clamp"));
    caps.hasMultiSampledTextures = es31 || desktop;
    gles.hasMultiSampledTexturesCopy = caps.hasMultiSampledTextures;
    gles.isES31OrGL43 = es31 || gl43;
    caps.hasGPUSkinning = false;

    // Has to follow the flags and limits it works from. A capability assigned after this call
    // would reach the format masks with its old value.
    InitFormatUsageGLES(wrapper, caps);
    // ES gets 3 only with multiview, which needs an ES 3 level and no clamp. An ES 2 or clamped ES
    // context therefore ends at 0, while desktop is 1 regardless of extensions.
    caps.singlePassStereo = desktop ? 1 : (es && gles.hasMultiview ? 3 : 0);
}
