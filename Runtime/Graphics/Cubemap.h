// Cubemap: a Texture2D of six square images (faces +X, -X, +Y, -Y, +Z, -Z, each a mip chain)
// sampled as one cube texture. It keeps everything of Texture2D and changes the size rules at
// initialisation, the dimension and image count, the upload through the device's cube upload
// (decoding crunched data first), mip rebuilding per face, the streamed-data request and one
// stored field, the list of textures it was assembled from. Cameras render into cube maps through
// their identifiers (Runtime/Camera). Main thread, except FillAsyncUploadRequest (the loading
// thread, before the object is handed over).
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
public:
    typedef Texture2D Super;
    static constexpr int kFaceCount = 6;

    explicit Cubemap(MemLabelId label);
    ~Cubemap() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Made from code: given an instance id, reset and awoken with the mode.
    static Cubemap* CreateFromCode(int awakeMode, MemLabelId label);
    size_t GetRuntimeMemorySize() const override { return sizeof(Texture2D); }

    ONDREL_DECLARE_OBJECT_SERIALIZE(Cubemap)

    int GetDimension() const override { return kTexDimCUBE; }
    int GetImageCount() const override { return kFaceCount; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int mipSkip) override;
    /// Six faces of one power-of-two edge (or any edge the device takes): false with a message
    /// otherwise. The caller's image count is ignored.
    bool InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture,
        int nativeDimension) override;
    /// Uploads every face with its levels as one cube texture (wraps clamp) and applies the settings.
    void UploadTexture() override;
    /// Regenerates levels 1 and up of each face from its top level.
    void RebuildMipMap() override;

    /// The textures the cube map was assembled from (six null references when made).
    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
