// The wrapper's texture operations: names, storage for a graphics format, image uploads and
// copies, sampling parameters on textures and sampler objects, mipmaps, sparse storage and safe
// deletion. Each operation binds through the active unit's shadow and puts back what the unit
// held, so the device's own unit shadow stays true.
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <algorithm>

#include "Runtime/Utilities/Format.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

#ifndef GL_TEXTURE_LOD_BIAS
// OpenGL ES headers may lack this desktop constant. It is used only where the caps report a mip
// level bias.
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif

namespace TexturesGLESLocal
{
// Mode 3 mirrors once and then clamps; without the extension it becomes a plain mirrored repeat.
// Any number not listed means repeat.
GLint WrapMode(int wrap, bool mirrorOnce)
{
    switch (wrap)
    {
    case 1: return GL_CLAMP_TO_EDGE;
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return mirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE_EXT : GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

GLint MagFilter(int filter)
{
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}

// Without mipmaps the filter must not be one of the mipmap kinds, or a texture lacking its full
// chain would count as incomplete. Filter 2 is trilinear with mipmaps and plain linear without.
GLint MinFilter(int filter, bool mipmaps)
{
    if (!mipmaps)
        return MagFilter(filter);
    return filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
}

// Codes 0 to 3 pick a colour channel, 4 and 5 the constants zero and one; any other code reads
// red.
GLint SwizzleChannel(int channel)
{
    static constexpr GLint kChannels[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    return channel >= 0 && channel < 6 ? kChannels[channel] : GL_RED;
}

// For these dimensions the third size is a number of layers, which does not shrink from one mip to
// the next.
bool IsArrayDimension(int dimension)
{
    return dimension == 5 || dimension == 6;
}
} // namespace TexturesGLESLocal

// Works out how many levels stay at least one block in size. Counts of 1 or less are returned
// unchanged.
int GetTextureLevelCountGLES(int graphicsFormat, int mipCount)
{
    if (mipCount <= 1)
        return mipCount;
    const GfxFormat format = ToGfxFormatGLES(graphicsFormat);
    int side = 1;
    if (IsCompressedFormat(format))
    {
        const GfxFormatDesc& desc = GetGfxFormatDesc(format);
        // The longest side of the block decides; uncompressed formats keep a side of 1 and so lose
        // no levels.
        side = std::max({1, static_cast<int>(desc.blockWidth), static_cast<int>(desc.blockHeight), static_cast<int>(desc.blockDepth)});
    }
    int blockMips = 1;
    while (side > 1)
        side >>= 1, ++blockMips;
    // A block side of 4 takes 3 steps (4, 2, 1), so 9 mips become 7: a 256 x 256 texture then ends
    // at level 6, which is 4 x 4. If the block chain is longer than the mip count, one level
    // remains.
    return blockMips <= mipCount ? mipCount + 1 - blockMips : 1;
}

/// Binds a texture on the active unit for the length of an operation, then puts back what the
/// unit held (nothing to put back when the unit's content was unknown or already this texture).
class ScopedTextureBindingGLES
{
public:
    // The old binding is read before the new one replaces it. A negative unit means the active
    // unit is not known; the previous target then stays 0.
    ScopedTextureBindingGLES(GLWrapperGLES& wrapper, GLuint name, GLenum target) : m_Wrapper(wrapper)
    {
        const int unit = wrapper.GetActiveTextureUnit();
        if (unit >= 0)
        {
            m_PreviousName = wrapper.GetBoundTexture(unit);
            m_PreviousTarget = wrapper.GetBoundTextureTarget(unit);
        }
        wrapper.BindTextureOnActiveUnit(name, target);
    }
    ~ScopedTextureBindingGLES()
    {
        // Target 0 stands for nothing to restore. A previous name of 0 with a real target is still
        // put back, which unbinds the texture.
        if (m_PreviousTarget != 0)
            m_Wrapper.BindTextureOnActiveUnit(m_PreviousName, m_PreviousTarget);
    }
    // A copy would restore the old binding a second time, possibly over a newer one.
    ScopedTextureBindingGLES(const ScopedTextureBindingGLES&) = delete;
    ScopedTextureBindingGLES& operator=(const ScopedTextureBindingGLES&) = delete;

private:
    GLWrapperGLES& m_Wrapper;
    GLuint m_PreviousName = 0;
    GLenum m_PreviousTarget = 0;
};

// This only reserves a name; the texture takes its type from the target of its first binding.
GLuint GLWrapperGLES::GenTexture()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

// The number of levels obtained is not passed on, so a caller who asks for a longer chain than the
// size allows is not told here.
GLuint GLWrapperGLES::CreateTexture(GLenum target, int graphicsFormat, int mipCount, int samples, int width, int height, int depth)
{
    const GLuint name = GenTexture();
    AllocateTextureStorage(name, target, graphicsFormat, mipCount, samples, width, height, depth);
    return name;
}

// Gives a texture its storage and returns the number of levels meant for use, which can be lower
// than both the request and the number allocated. Immutable storage is made in one call; the
// mutable path defines level 0 and lets GL build the rest.
int GLWrapperGLES::AllocateTextureStorage(GLuint name, GLenum target, int graphicsFormat, int mipCount, int samples, int width, int height,
    int depth)
{
    const GraphicsCaps& caps = Caps();
    const GraphicsCapsGLES& gles = caps.gles;
    const int dimension = GetTranslationTables().GetTextureDimension(target);
    const GLFormatDescGLES& format = GetTranslationTables().GetFormat(graphicsFormat);
    // GL refuses storage with more levels than the size has: a chain is cut at 1 x 1.
    int fullChain = 1;
    // Counts the halvings of the longest side down to 1: 256 x 64 gives 9 levels. Depth takes part
    // only for volumes, because array layers keep their number at every mip.
    for (int side = std::max({width, height, dimension == 3 ? depth : 1}); side > 1; side >>= 1)
        ++fullChain;
    const int levels = std::min(GetTextureLevelCountGLES(graphicsFormat, mipCount), fullChain);
    // Where the maximum level can be set, the whole requested chain is allocated and sampling is
    // limited to the usable levels; otherwise only those are allocated. A block-compressed 256 x
    // 256 texture with 9 mips has 7 usable levels and is given 9 or 7. At least 1 is kept, as GL
    // refuses storage without levels.
    const int storageLevels = std::clamp(gles.hasTextureMaxLevel ? mipCount : levels, 1, fullChain);
    // Stays in force until the function returns, so every exit below puts the old binding back.
    ScopedTextureBindingGLES binding(*this, name, target);

    if (gles.hasTextureStorage)
    {
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        // Immutable storage cannot be defined again, so a repeated upload reuses what is there.
        // Its size and format are not compared with the request.
        if (immutable == 1)
            return levels;
    }
    const bool multisampled = target == GL_TEXTURE_2D_MULTISAMPLE && gles.isES31OrGL43;
    // Multisampled textures have no filter state, and GL reports an error when it is set on them.
    if (!multisampled)
    {
        // GL's default minification filter expects mipmaps, so a texture with a single level needs
        // a filter that does not.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (gles.hasTextureBaseLevel)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // The maximum level is an index: 7 usable levels give 6. Without it GL would expect the
        // tail of a compressed chain too.
        if (caps.hasMipMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }

    // Volumes and arrays share the 3D entry points, with the depth holding slices for the first
    // and layers for the second.
    const bool threeDimensional = dimension == 3 || TexturesGLESLocal::IsArrayDimension(dimension);
    if (format.useTextureStorage)
    {
        if (threeDimensional)
            gl.glTexStorage3D(target, storageLevels, format.internalFormat, width, height, depth);
        else if (multisampled)
        {
            // The entry point is optional, so it is tested before use; if it is absent the texture
            // is left without storage.
            if (gl.glTexStorage2DMultisample != nullptr)
                gl.glTexStorage2DMultisample(target, samples, format.internalFormat, width, height, GL_TRUE);
        }
        else
            gl.glTexStorage2D(target, storageLevels, format.internalFormat, width, height);
        return levels;
    }

    // Mutable storage: level 0 only, the rest made by glGenerateMipmap.
    const bool compressed = IsCompressedFormat(ToGfxFormatGLES(graphicsFormat));
    // OpenGL ES 2.0 wants the internal format to equal the external one, so the sized format is
    // used there only on the GPUs this flag picks out.
    const GLenum internalFormat = m_Level == kGLContextLevelES20 && !gles.isModernAdreno ? format.externalFormat : format.internalFormat;
    if (compressed)
    {
        // Compressed render surfaces are the only callers; 3D and array storage has no entry point.
        if (dimension == 2)
            gl.glCompressedTexImage2D(target, 0, format.internalFormat, width, height, 0, 0, nullptr);
        else if (dimension == 4)
            for (int face = 0; face < 6; ++face)
                gl.glCompressedTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, format.internalFormat, width, height,
                    0, 0, nullptr);
    }
    else if (multisampled || (target == GL_TEXTURE_2D_MULTISAMPLE && gl.glTexImage2DMultisample != nullptr))
    {
        if (gl.glTexImage2DMultisample != nullptr)
            gl.glTexImage2DMultisample(target, samples, internalFormat, width, height, GL_TRUE);
    }
    else if (dimension == 4)
    {
        // GL accepts no image for the cube target itself; each face is defined through its own
        // target.
        for (int face = 0; face < 6; ++face)
            gl.glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, static_cast<GLint>(internalFormat), width, height, 0,
                format.externalFormat, format.type, nullptr);
    }
    else if (threeDimensional)
        gl.glTexImage3D(target, 0, static_cast<GLint>(internalFormat), width, height, depth, 0, format.externalFormat, format.type, nullptr);
    else
        gl.glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0, format.externalFormat, format.type, nullptr);
    // Fills the levels below level 0. Compressed 3D and array textures are left out because no
    // level 0 was defined for them above.
    if (mipCount > 1 && !(compressed && threeDimensional))
        gl.glGenerateMipmap(target);
    return levels;
}

// Writes one whole level of one face or layer. Formats with immutable storage are filled with
// sub-image calls, since GL refuses to redefine their levels; for other textures the call defines
// the level and fills it at once. Arrays are the exception, as UploadTextureGLES has allocated
// them beforehand.
void GLWrapperGLES::UploadTextureImage(GLuint name, GLenum target, int faceOrLayer, int graphicsFormat, int level, int width, int height,
    int depth, GLsizei imageSize, const void* data)
{
    const int dimension = GetTranslationTables().GetTextureDimension(target);
    const GLFormatDescGLES& format = GetTranslationTables().GetFormat(graphicsFormat);
    const bool compressed = IsCompressedFormat(ToGfxFormatGLES(graphicsFormat));
    const bool array = TexturesGLESLocal::IsArrayDimension(dimension);
    // The face targets are consecutive, so face 3 is GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, the
    // negative Y face.
    const GLenum imageTarget = dimension == 4 ? static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrLayer) : target;
    ScopedTextureBindingGLES binding(*this, name, target);
    if (compressed)
    {
        // The image size is passed to GL only for compressed data; for other formats GL derives it
        // from size, format, type and unpack state.
        if (array)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, format.internalFormat, imageSize, data);
        else if (format.useTextureStorage)
            gl.glCompressedTexSubImage2D(imageTarget, level, 0, 0, width, height, format.internalFormat, imageSize, data);
        else
            gl.glCompressedTexImage2D(imageTarget, level, format.internalFormat, width, height, 0, imageSize, data);
        return;
    }
    if (array)
        gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, format.externalFormat, format.type, data);
    else if (dimension == 3)
    {
        if (format.useTextureStorage)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, format.externalFormat, format.type, data);
        else
            gl.glTexImage3D(target, level, static_cast<GLint>(format.internalFormat), width, height, depth, 0, format.externalFormat,
                format.type, data);
    }
    else if (format.useTextureStorage)
        gl.glTexSubImage2D(imageTarget, level, 0, 0, width, height, format.externalFormat, format.type, data);
    else
    {
        // OpenGL ES 2.0 requires the internal format to match the external one.
        const GLenum internalFormat = m_Level == kGLContextLevelES20 ? format.externalFormat : format.internalFormat;
        gl.glTexImage2D(imageTarget, level, static_cast<GLint>(internalFormat), width, height, 0, format.externalFormat, format.type, data);
    }
}

// Replaces part of a level that already exists. Only an uncompressed volume uses z and depth; the
// other paths are two-dimensional.
void GLWrapperGLES::UploadTextureSubImage(GLuint name, GLenum target, int graphicsFormat, int level, int x, int y, int z, int width,
    int height, int depth, GLsizei imageSize, const void* data)
{
    const GLFormatDescGLES& format = GetTranslationTables().GetFormat(graphicsFormat);
    ScopedTextureBindingGLES binding(*this, name, target);
    // GL wants compressed rectangles to start on a block boundary and to span whole blocks, except
    // where they reach the edge of the level.
    if (IsCompressedFormat(ToGfxFormatGLES(graphicsFormat)))
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, format.internalFormat, imageSize, data);
    else if (target == GL_TEXTURE_3D)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, format.externalFormat, format.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, format.externalFormat, format.type, data);
}

// Copies between textures on the GPU without binding them. The offsets stay the same for every mip
// of the loop while the extent halves: a width of 8 over 3 mips copies 8, 4 and 2 texels.
void GLWrapperGLES::CopyImage(GLuint source, GLenum sourceTarget, int sourceLayer, int sourceMip, int sourceX, int sourceY, int sourceZ,
    GLuint destination, GLenum destinationTarget, int destinationLayer, int destinationMip, int destinationX, int destinationY,
    int destinationZ, int layers, int mips, int width, int height, int depth)
{
    // Without copy support the call does nothing and reports nothing.
    if (Caps().copyTextureSupport == 0 || gl.glCopyImageSubData == nullptr)
        return;
    // The third coordinate is a slice for a 3D texture and a layer or face for any other target,
    // chosen separately for each side, so a volume slice can be copied into an array layer.
    const bool source3D = sourceTarget == GL_TEXTURE_3D;
    const bool destination3D = destinationTarget == GL_TEXTURE_3D;
    for (int layer = 0; layer < layers; ++layer)
        for (int mip = 0; mip < mips; ++mip)
            gl.glCopyImageSubData(source, sourceTarget, sourceMip + mip, sourceX, sourceY, (source3D ? sourceZ : sourceLayer) + layer,
                destination, destinationTarget, destinationMip + mip, destinationX, destinationY,
                (destination3D ? destinationZ : destinationLayer) + layer, std::max(width >> mip, 1), std::max(height >> mip, 1),
                destination3D ? std::max(depth >> mip, 1) : depth);
}

void GLWrapperGLES::GenerateMipmaps(GLuint name, GLenum target)
{
    // glGenerateMipmap works on the bound texture, so the texture is bound for just this call.
    ScopedTextureBindingGLES binding(*this, name, target);
    gl.glGenerateMipmap(target);
}

void GLWrapperGLES::SetTextureBuffer(GLuint name, int graphicsFormat, GLuint buffer)
{
    if (gl.glTexBuffer == nullptr)
        return;
    ScopedTextureBindingGLES binding(*this, name, GL_TEXTURE_BUFFER);
    // The texture becomes a view of the buffer's storage and copies nothing, so later writes to
    // the buffer show up in it.
    gl.glTexBuffer(GL_TEXTURE_BUFFER, GetTranslationTables().GetFormat(graphicsFormat).internalFormat, buffer);
}

// The caller must have bound the new texture to the target on the active unit; every call here
// works on that binding.
GLWrapperGLES::SparseTextureResult GLWrapperGLES::CreateSparseTexture(GLenum target, int levels, int graphicsFormat, int width, int height)
{
    SparseTextureResult result;
    const GLenum internalFormat = GetTranslationTables().GetFormat(graphicsFormat).internalFormat;
    // These stay 0 if the query is not available, and the size test below then refuses any real
    // size.
    GLint tileWidth = 0, tileHeight = 0;
    if (gl.glGetInternalformativ != nullptr)
    {
        gl.glGetInternalformativ(target, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tileWidth);
        gl.glGetInternalformativ(target, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &tileHeight);
    }
    // A tile of -1 accepts every size and a tile of 0 only size 0, which also avoids dividing by
    // zero. With 128-texel tiles 1024 fits, while 1000 leaves 104 and is refused.
    const auto fits = [](int size, int tile) { return tile == -1 || (tile == 0 ? size == 0 : size % tile == 0); };
    if (!fits(width, tileWidth) || !fits(height, tileHeight))
    {
        ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create "
                           "texture of size %ix%i",
            tileWidth, tileHeight, width, height));
        return result;
    }
    // Has to come before glTexStorage2D: once the storage is immutable, the texture can no longer
    // be made sparse.
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, 1);
    gl.glTexStorage2D(target, levels, internalFormat, width, height);
    // Starting at the level count means no tail if the query writes nothing.
    GLint tail = levels;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &tail);
    // The levels too small for whole pages form the tail, which GL commits as one unit, so one
    // commit at its first level backs them all. UploadSparseTextureTile relies on this and commits
    // no pages there.
    if (tail < levels)
        CommitSparsePage(target, tail, 0, 0, 0, std::max(width >> tail, 1), std::max(height >> tail, 1), 1, true);
    result.success = true;
    result.tileWidth = tileWidth;
    result.tileHeight = tileHeight;
    result.firstTailLevel = tail;
    return result;
}

// Acts on the texture bound to the target. Releasing a page discards its texels; without the
// extension's entry point nothing happens.
void GLWrapperGLES::CommitSparsePage(GLenum target, int level, int x, int y, int z, int width, int height, int depth, bool commit)
{
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Writes sampling state into the texture bound to the target. Multisampled textures are skipped
// because they hold no such state.
void GLWrapperGLES::ApplySamplerToTexture(GLenum target, const GfxTextureSamplingParamsGLES& params, int sRGBDecode)
{
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return;
    const GraphicsCaps& caps = Caps();
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, TexturesGLESLocal::WrapMode(params.wrapU, caps.hasMirrorOnceWrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, TexturesGLESLocal::WrapMode(params.wrapV, caps.hasMirrorOnceWrap));
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, TexturesGLESLocal::WrapMode(params.wrapW, caps.hasMirrorOnceWrap));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, TexturesGLESLocal::MagFilter(params.filter));
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, TexturesGLESLocal::MinFilter(params.filter, params.hasMipmaps));
    // GL rejects an anisotropy below 1, and larger requests are cut to the device's limit: 16
    // asked on a device with 8 gives 8.
    if (params.anisotropy >= 1 && caps.hasAnisoFilter)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisoLevel, params.anisotropy));
    if (caps.hasMipLevelBias)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, params.mipBias);
    // Compare mode 1 turns depth comparison off and 0 turns it on with less-or-equal; any other
    // value leaves the texture's setting as it is.
    if (caps.hasShadowSamplers)
    {
        if (params.compareMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (params.compareMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    // Skipping the decode returns the stored sRGB values unconverted, so one texture can be read
    // either way.
    if (caps.gles.hasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, sRGBDecode == 0 ? GL_SKIP_DECODE_EXT : GL_DECODE_EXT);
}

// Applies to the texture bound to the target, so the caller binds first, as UploadTextureGLES
// does.
void GLWrapperGLES::SetSwizzle(GLenum target, int red, int green, int blue, int alpha)
{
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, TexturesGLESLocal::SwizzleChannel(red));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, TexturesGLESLocal::SwizzleChannel(green));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, TexturesGLESLocal::SwizzleChannel(blue));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, TexturesGLESLocal::SwizzleChannel(alpha));
}

GLuint GLWrapperGLES::CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy)
{
    GLuint sampler = 0;
    // Sampler 0 means no sampler object in GL, so the texture's own parameters then stay in
    // effect.
    if (gl.glGenSamplers == nullptr)
        return 0;
    const GraphicsCaps& caps = Caps();
    gl.glGenSamplers(1, &sampler);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, TexturesGLESLocal::WrapMode(wrapU, caps.hasMirrorOnceWrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, TexturesGLESLocal::WrapMode(wrapV, caps.hasMirrorOnceWrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, TexturesGLESLocal::WrapMode(wrapW, caps.hasMirrorOnceWrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, TexturesGLESLocal::MagFilter(filter));
    // Samplers made here read no mipmaps, whatever levels the texture has.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, TexturesGLESLocal::MinFilter(filter, false));
    if (anisotropy > 0 && caps.hasAnisoFilter)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(caps.maxAnisoLevel, anisotropy));
    return sampler;
}

// The handle is set to -1 so that a second call does nothing; 0 is ignored as well.
void GLWrapperGLES::DeleteSampler(GLuint& sampler)
{
    if (sampler == 0 || sampler == static_cast<GLuint>(-1))
        return;
    if (gl.glDeleteSamplers != nullptr)
        gl.glDeleteSamplers(1, &sampler);
    sampler = static_cast<GLuint>(-1);
}

// Takes the texture off every unit before deleting it. GL may hand the same name out again, and a
// unit shadow still holding it would make the new texture look bound already.
void GLWrapperGLES::DeleteTexture(GLuint& name)
{
    if (name == 0 || name == static_cast<GLuint>(-1))
        return;
    // Remembered because unbinding on other units can change the active one.
    const int active = m_ActiveTextureUnit;
    // The limit of 32 keeps the loop inside the shadowed units, even if the device reports more.
    const int units = std::clamp(Caps().maxTexUnits, 0, 32);
    for (int unit = 0; unit < units; ++unit)
        if (m_TextureUnits[unit].name == name && m_TextureUnits[unit].target != 0)
            BindTexture(unit, 0, m_TextureUnits[unit].target);
    // A negative value means the active unit was not known, so there is nothing to go back to.
    if (active >= 0)
        ActiveTexture(active);
    gl.glDeleteTextures(1, &name);
    name = static_cast<GLuint>(-1);
}

// The name is not looked at: the target comes from the dimension through the table, and
// RegisterNativeTextureForDimension reads 0 as no target.
GLenum GLWrapperGLES::QueryTextureTarget(int dimension, GLuint)
{
    return GetTranslationTables().GetTarget(dimension, 0);
}
