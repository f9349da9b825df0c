// Texture2DArray: N slices of one width, height, format and mip count (slice after slice, each a
// whole mip chain), sampled as one 2D array texture. What it shares with Texture3D (the CPU block,
// the flags, unload and re-upload, extraction) is SlicedTexture (Texture3D.h). Main thread, except
// FillAsyncUploadRequest (the loading thread, before the object is handed over).
#pragma once

#include "Runtime/Graphics/Texture3D.h"

class Texture2DArray : public SlicedTexture
{
public:
    typedef SlicedTexture Super;

    explicit Texture2DArray(MemLabelId label);
    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Made from code: given an instance id, reset and awoken with the mode.
    static Texture2DArray* CreateFromCode(int awakeMode, MemLabelId label);
    void Reset() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Texture2DArray)

    int GetDimension() const override { return kTexDim2DArray; }
    void FillAsyncUploadRequest(AsyncUploadRequest& request, int callerValue) override;

    bool InitTexture(int width, int height, int depth, int format, bool mipChain) override;
    void UploadTexture() override;
    void RebuildMipMap() override;
    size_t GetSliceSize() const override { return static_cast<size_t>(m_BytesPerSlice); }

private:
    uint64_t m_BytesPerSlice = 0;
};
