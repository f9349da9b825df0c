// The OpenGL ES device's texture operations: uploads into the GL texture record of a texture id,
// deletion, mipmaps, copies with their validation, sparse textures, native textures handed to or
// taken from plug-ins, the plug-in texture update and debug names.
#include <algorithm>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TextureUploadGLES.h"
#include "Runtime/GfxDevice/GLES/TranslationTablesGLES.h"
#include "Runtime/GfxDevice/GfxPluginTextureUpdate.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace TextureOpsGLESLocal
{
// Buffers, textures and renderbuffers have separate name spaces in GL, so the same number can
// exist in each; these values tell SetObjectLabel which kind of object a name belongs to.
constexpr int kLabelBuffer = 0;
constexpr int kLabelTexture = 7;
constexpr int kLabelRenderbuffer = 8;

// Of the upload flags only the sRGB bit is read here; it picks the sRGB or the linear variant of
// the texture format.
int UploadGraphicsFormat(int textureFormat, uint32_t uploadFlags)
{
    return GetGfxFormat(textureFormat, (uploadFlags & kUploadTextureSRGB) != 0 ? 1 : 0);
}
} // namespace TextureOpsGLESLocal

// The shared first step of the uploads below: it finds or creates the record, makes sure it has a
// GL name and, where the driver needs it, waits for GL. It allocates no storage. A null result
// means there is no record, and the callers then drop the upload.
TextureGLES* GfxDeviceGLES::PrepareTextureUpload(TextureID texture, GLenum target)
{
    TextureGLES* record = FindOrCreateTextureGLES(texture);
    if (record == nullptr)
        return nullptr;
    // The target is fixed together with the name. A record that already has a name keeps its first
    // target, whatever target this call asks for.
    if (record->name == 0)
    {
        record->name = m_Wrapper.GenTexture();
        record->target = target;
    }
    // The flag keeps the full wait to one for as long as it stays set; without it each upload on
    // such a driver would stall for all pending GL work.
    if (GetGraphicsCaps().gles.requiresFinishBeforeUpload && !m_FinishedBeforeUpload)
    {
        m_Wrapper.gl.glFinish();
        m_FinishedBeforeUpload = true;
    }
    return record;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height, int format,
    int mipCount, uint32_t uploadFlags)
{
    // Tested before the record is looked up, so an empty size leaves neither a new record nor a GL
    // name behind.
    if (width <= 0 || height <= 0)
        return;
    // Dimension 0 counts as 2. A dimension for which the table has no target yields 0, and the
    // next line then falls back to GL_TEXTURE_2D.
    const GLenum target = GetPrimaryTextureTargetGLES(dimension == 0 ? 2 : dimension);
    TextureGLES* record = PrepareTextureUpload(texture, target != 0 ? target : GL_TEXTURE_2D);
    if (record == nullptr)
        return;
    const int graphicsFormat = TextureOpsGLESLocal::UploadGraphicsFormat(format, uploadFlags);
    // The data size is passed twice, as the total and as the distance between images. A 2D texture
    // has one image, and image 0 starts at 0 * stride, so the second value has no effect there.
    UploadTextureGLES(m_Wrapper, *record, graphicsFormat, data, dataSize, dataSize, width, height, 1, mipCount);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, const RectInt& rect,
    int format)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    // The mip level must already have storage: sub-image calls replace texels and cannot define a
    // level.
    TextureGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_2D);
    if (record == nullptr)
        return;
    // The texture keeps the colour space it was created with.
    const int graphicsFormat = GetGfxFormat(format, IsSRGBFormat(static_cast<GfxFormat>(record->format)) ? 1 : 0);
    // Only the GL name is handed on, so the record's format, size and mip count stay as the last
    // whole upload left them.
    UploadTextureSubData2DGLES(m_Wrapper, record->name, graphicsFormat, data, dataSize, mipLevel, rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize, int format,
    int mipCount, uint32_t uploadFlags)
{
    if (faceSize <= 0)
        return;
    TextureGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_CUBE_MAP);
    if (record == nullptr)
        return;
    // Face i is read from byte i * faceDataSize, each face carrying its own mip chain. The depth
    // given is 1; the upload works out the six faces from the target and records a depth of 6.
    UploadTextureGLES(m_Wrapper, *record, TextureOpsGLESLocal::UploadGraphicsFormat(format, uploadFlags), data, dataSize, faceDataSize,
        faceSize, faceSize, 1, mipCount);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
    int mipCount, uint32_t uploadFlags)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    TextureGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_3D);
    if (record == nullptr)
        return;
    // A volume is one image whose depth halves with each level, unlike an array, so the image
    // stride plays no part here.
    UploadTextureGLES(m_Wrapper, *record, TextureOpsGLESLocal::UploadGraphicsFormat(format, uploadFlags), data, dataSize, dataSize, width,
        height, depth, mipCount);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t elementSize, int width, int height,
    int sliceCount, int format, int mipCount, uint32_t uploadFlags)
{
    if (width <= 0 || height <= 0 || sliceCount <= 0)
        return;
    TextureGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_2D_ARRAY);
    if (record == nullptr)
        return;
    // Each layer brings its whole mip chain before the next one begins: with an elementSize of
    // 1000 bytes, layer 2 starts at byte 2000.
    UploadTextureGLES(m_Wrapper, *record, TextureOpsGLESLocal::UploadGraphicsFormat(format, uploadFlags), data, dataSize, elementSize, width,
        height, sliceCount, mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int faceSize,
    int cubeCount, int format, int mipCount, uint32_t uploadFlags)
{
    if (faceSize <= 0 || cubeCount <= 0)
        return;
    TextureGLES* record = PrepareTextureUpload(texture, GL_TEXTURE_CUBE_MAP_ARRAY);
    if (record == nullptr)
        return;
    // GL counts the layers of a cube array in faces, so 2 cubes are uploaded as 12 layers, each
    // faceDataSize bytes apart.
    UploadTextureGLES(m_Wrapper, *record, TextureOpsGLESLocal::UploadGraphicsFormat(format, uploadFlags), data, dataSize, faceDataSize,
        faceSize, faceSize, cubeCount * 6, mipCount);
}

// The order matters: the sparse entry and the device state let go of the texture first, then the
// record is removed, and the GL objects are deleted last. An unknown id is ignored.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureGLES* record = FindTextureGLES(texture);
    if (record == nullptr)
        return;
    m_SparseTextures.erase(texture.m_ID);
    m_State.ForgetTexture(record->name);
    // Both names are copied out because the record must not be read once RemoveTextureGLES has
    // run.
    GLuint name = record->name;
    GLuint secondary = record->secondaryName;
    RemoveTextureGLES(texture);
    // The wrapper takes the name by reference and overwrites it with its deleted marker, which
    // here only touches the local copies. It skips name 0, so a texture without a secondary name
    // needs no test.
    m_Wrapper.DeleteTexture(name);
    m_Wrapper.DeleteTexture(secondary);
}

// ---- copies ----

bool GfxDeviceGLES::FindCopyTextures(TextureID source, TextureID destination, TextureGLES*& sourceRecord, TextureGLES*& destinationRecord)
{
    // Both outputs are written even when the answer is false and may then be null; the copy
    // methods use them only after a true result.
    sourceRecord = FindTextureGLES(source);
    destinationRecord = FindTextureGLES(destination);
    if (sourceRecord == nullptr || sourceRecord->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (destinationRecord == nullptr || destinationRecord->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    // What has to match is the size of a block in bytes, not the format itself: two different
    // formats of 4 bytes per texel may be copied into each other, while 4 against 8 bytes is
    // refused. Bits are copied as they are, with no conversion.
    const int sourceBlock = GetBlockBytes(ToGfxFormatGLES(sourceRecord->format));
    const int destinationBlock = GetBlockBytes(ToGfxFormatGLES(destinationRecord->format));
    if (sourceBlock != destinationBlock)
    {
        const GLTranslationTablesGLES& tables = m_Wrapper.GetTranslationTables();
        ErrorString(Format("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, "
                           "blockSize=%i ; dst=%i, blockSize=%i)",
            static_cast<int>(tables.GetFormat(sourceRecord->format).internalFormat), sourceBlock,
            static_cast<int>(tables.GetFormat(destinationRecord->format).internalFormat), destinationBlock));
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    TextureGLES* from = nullptr;
    TextureGLES* to = nullptr;
    if (!FindCopyTextures(source, destination, from, to))
        return;
    // The recorded depth makes one call cover everything at this level: the slices of a volume,
    // the layers of an array or the 6 faces which the upload recorded for a cube map. The extent
    // is the source's, so the destination must be at least as large.
    m_Wrapper.CopyImage(from->name, from->target, 0, 0, 0, 0, 0, to->name, to->target, 0, 0, 0, 0, 0, 1, 1, from->width, from->height,
        from->depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
    int destinationMip)
{
    TextureGLES* from = nullptr;
    TextureGLES* to = nullptr;
    if (!FindCopyTextures(source, destination, from, to))
        return;
    // Shifting by a negative count or by the width of int is undefined, so the count used for the
    // size is held to 0..30. A 256 x 64 source at mip 7 gives 2 x 1, the height being raised from
    // 0.
    const int mip = std::clamp(sourceMip, 0, 30);
    // The element is passed both as layer and as z; CopyImage uses z for a 3D texture and the
    // layer for other targets.
    m_Wrapper.CopyImage(from->name, from->target, sourceElement, sourceMip, 0, 0, sourceElement, to->name, to->target, destinationElement,
        destinationMip, 0, 0, destinationElement, 1, 1, std::max(from->width >> mip, 1), std::max(from->height >> mip, 1), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& sourceRect, TextureID destination,
    int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    TextureGLES* from = nullptr;
    TextureGLES* to = nullptr;
    if (!FindCopyTextures(source, destination, from, to))
        return;
    // The rectangle is already in texels of the chosen source mip, so its size goes through
    // unshifted. It is not clipped to either texture here.
    m_Wrapper.CopyImage(from->name, from->target, sourceElement, sourceMip, sourceRect.x, sourceRect.y, sourceElement, to->name, to->target,
        destinationElement, destinationMip, destinationX, destinationY, destinationElement, 1, 1, sourceRect.width, sourceRect.height, 1);
}

// ---- sparse textures ----

SparseTextureInfo GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    // Returned as it stands, without tile sizes filled in, whenever creation fails below.
    SparseTextureInfo info;
    // The old entry goes first, so a failed creation leaves none and UploadSparseTextureTile
    // ignores the texture.
    m_SparseTextures.erase(texture.m_ID);
    TextureGLES* record = FindOrCreateTextureGLES(texture);
    if (record == nullptr)
        return info;
    if (record->name == 0)
    {
        record->name = m_Wrapper.GenTexture();
        record->target = GL_TEXTURE_2D;
    }
    const int graphicsFormat = GetGfxFormat(format, 0);
    record->format = graphicsFormat;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    // The wrapper's CreateSparseTexture takes no name and works on whatever is bound to the
    // target, so the texture has to be bound before the call.
    m_State.BindTexture(record->name, record->target, 0, -1);
    const GLWrapperGLES::SparseTextureResult result = m_Wrapper.CreateSparseTexture(GL_TEXTURE_2D, mipCount, graphicsFormat, width, height);
    if (!result.success)
        return info;
    SparseTextureGLES& sparse = m_SparseTextures[texture.m_ID];
    sparse = {width, height, result.tileWidth, result.tileHeight, result.firstTailLevel, graphicsFormat};
    info.tileWidth = result.tileWidth;
    info.tileHeight = result.tileHeight;
    return info;
}

// Non-null data commits the tile's memory and fills it; null data gives the memory back. Tile
// coordinates count whole tiles within the given mip level.
void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, size_t dataSize)
{
    const auto found = m_SparseTextures.find(texture.m_ID);
    // Besides unknown textures, this keeps the level within 0..30 so that the size shifts below
    // are defined.
    if (found == m_SparseTextures.end() || mipLevel < 0 || mipLevel > 30)
        return;
    const SparseTextureGLES& sparse = found->second;
    TextureGLES* record = FindOrCreateTextureGLES(texture);
    if (record == nullptr)
        return;
    if (record->name == 0)
    {
        record->name = m_Wrapper.GenTexture();
        record->target = GL_TEXTURE_2D;
    }
    m_State.BindTexture(record->name, GL_TEXTURE_2D, 0, -1);
    // With tiles of 128 x 128, tile (2, 1) starts at texel (256, 128).
    const int x = tileX * sparse.tileWidth;
    const int y = tileY * sparse.tileHeight;
    // Levels from firstTailLevel on share the mip tail, which was committed at creation, so pages
    // are committed or released only below it. Committing has to come before the upload, since
    // texels written to uncommitted pages are lost.
    if (mipLevel < sparse.firstTailLevel)
        m_Wrapper.CommitSparsePage(GL_TEXTURE_2D, mipLevel, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    // A level can be smaller than a tile: a texture 1024 wide is 64 wide at level 4, so with
    // 128-wide tiles only 64 columns are sent.
    const int width = std::min(sparse.tileWidth, std::max(sparse.width >> mipLevel, 1));
    const int height = std::min(sparse.tileHeight, std::max(sparse.height >> mipLevel, 1));
    const size_t needed = ComputeGfxFormatLevelSize(width, height, static_cast<GfxFormat>(sparse.format));
    if (dataSize < needed)
    {
        ErrorString(Format("Sparse texture tile upload: the data holds %zu bytes, but a %dx%d tile needs %zu bytes", dataSize, width, height, needed));
        return;
    }
    // The exact size is passed rather than dataSize, because GL rejects a compressed upload whose
    // byte count does not match its rectangle. Surplus caller data is ignored.
    m_Wrapper.UploadTextureSubImage(record->name, GL_TEXTURE_2D, sparse.format, mipLevel, x, y, 0, width, height, 1, static_cast<GLsizei>(needed),
        data);
}

// ---- native textures, plug-ins and names ----

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    RegisterNativeTextureForDimension(texture, static_cast<GLuint>(nativeTexture), 2);
}

// Points the record at a GL texture made elsewhere. Only name and target are set; format, size and
// mip count are not taken from the texture.
void GfxDeviceGLES::RegisterNativeTextureForDimension(TextureID texture, GLuint name, int dimension)
{
    TextureGLES* record = FindOrCreateTextureGLES(texture);
    if (record == nullptr)
        return;
    record->name = name;
    // The target follows from the dimension alone. A dimension without a target gives 0, and the
    // record then keeps the target it had.
    const GLenum target = m_Wrapper.QueryTextureTarget(dimension, name);
    if (target != 0)
        record->target = target;
}

// Drops the record and, unlike DeleteTexture, issues no GL delete for the name, which came from
// outside.
void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    RemoveTextureGLES(texture);
}

// The pointer is the GL name in pointer form and must not be dereferenced. An unknown texture and
// one without a name (0) both come out as null.
void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureGLES* record = FindTextureGLES(texture);
    return record != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->name)) : nullptr;
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<BufferGLES*>(buffer)->GetGLName()));
}

// Calls the plug-in twice with the same parameter block: at the begin event it may supply pixels,
// and the end event follows the upload, when GL has taken its copy and the plug-in can release
// them.
void GfxDeviceGLES::IssuePluginTextureUpdate(const GfxPluginTextureUpdate& update)
{
    const TextureID texture(update.textureID);
    const TextureGLES* record = FindTextureGLES(texture);
    if (record == nullptr || update.callback == nullptr)
        return;
    // This is the format the texture really has, which after a fallback differs from the one first
    // uploaded, so the plug-in is asked for pixels in the stored format.
    const GfxFormat format = ToGfxFormatGLES(record->format);
    GfxPluginTextureUpdateParams params;
    params.userData = update.userData;
    params.textureID = update.textureID;
    params.format = GetTextureFormatFromGfxFormat(format);
    params.width = static_cast<uint32_t>(record->width);
    params.height = static_cast<uint32_t>(record->height);
    params.bpp = static_cast<uint32_t>(GetBlockBytes(format));
    // Null before the begin event, so a plug-in that sets nothing uploads nothing; the end event
    // is sent all the same.
    params.texData = nullptr;
    update.callback(kGfxPluginTextureUpdateBegin, &params);
    if (params.texData != nullptr)
    {
        // The plug-in reports no size, so its memory must hold the whole of level 0: 262144 bytes
        // for 256 x 256 at 4 bytes per texel.
        const size_t bytes = ComputeGfxFormatLevelSize(record->width, record->height, format);
        UploadTextureSubData2DGLES(m_Wrapper, record->name, format, static_cast<const uint8_t*>(params.texData), bytes, 0, 0, 0, record->width,
            record->height);
    }
    update.callback(kGfxPluginTextureUpdateEnd, &params);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureGLES* record = FindTextureGLES(texture);
    if (record != nullptr && record->name != 0)
        m_Wrapper.SetObjectLabel(TextureOpsGLESLocal::kLabelTexture, record->name, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // The placeholder test has to precede the cast below, which treats the surface as a GLES one.
    if (!GetGraphicsCaps().gles.hasDebugLabel || IsPlaceholderSurface(surface))
        return;
    const RenderSurfaceGLES& gles = *static_cast<const RenderSurfaceGLES*>(surface);
    // A surface without a valid texture id is backed by a renderbuffer, which is labelled by its
    // own name; other surfaces are labelled through their texture record.
    if (!surface->textureID.IsValid())
    {
        if (gles.buffer != 0)
            m_Wrapper.SetObjectLabel(TextureOpsGLESLocal::kLabelRenderbuffer, gles.buffer, name);
        return;
    }
    SetTextureName(surface->textureID, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr && static_cast<BufferGLES*>(buffer)->GetGLName() != 0)
        m_Wrapper.SetObjectLabel(TextureOpsGLESLocal::kLabelBuffer, static_cast<BufferGLES*>(buffer)->GetGLName(), name);
}
