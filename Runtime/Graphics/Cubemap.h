// Cubemap: a Texture2D of six square images (faces +X, -X, +Y, -Y, +Z, -Z, each a mip chain)
// sampled as one cube texture. The engine makes cube maps from code for its built-in textures;
// this is the part of the class they need: initialisation as six faces, the cube upload and the
// cube dimension. Main thread.
#pragma once

#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
public:
    typedef Texture2D Super;
    static constexpr int kFaceCount = 6;

    explicit Cubemap(MemLabelId label);
    ~Cubemap() override;

    const TypeRecord* GetType() const override;
    /// Made from code: given an instance id, reset and awoken with the mode.
    static Cubemap* CreateFromCode(int awakeMode, MemLabelId label);
    size_t GetRuntimeMemorySize() const override { return sizeof(Cubemap); }

    int GetDimension() const override { return kTexDimCUBE; }
    /// Six faces of one edge: width and height must agree (false with a message otherwise).
    bool InitTexture(int width, int height, int format, int flags, int imageCount, int mipCount, intptr_t nativeTexture,
        int nativeDimension) override;
    /// Uploads every face with its levels as one cube texture and applies the settings.
    void UploadTexture() override;
};
