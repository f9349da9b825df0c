// LowerResBlitTexture: a texture without pixels of its own that gives the display's rendered
// colour surface a size and a texel size, so the final blit of a frame rendered below screen
// resolution can sample it like any texture. The screen manager makes one and keeps it; the
// display code sets its size. Main thread.
#pragma once

#include "Runtime/Graphics/Texture.h"

class LowerResBlitTexture final : public Texture
{
public:
    explicit LowerResBlitTexture(MemLabelId label) : Texture(label) {}
    ~LowerResBlitTexture() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return 1; }
    int GetDimension() const override { return 2; }

    /// The surface's size in pixels; the texel size follows (its height negative when the
    /// surface is sampled upside down).
    void SetSize(int width, int height, bool flipped);

private:
    int m_Width = 0;
    int m_Height = 0;
};
