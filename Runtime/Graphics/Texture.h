// Texture: the abstract base of every sampled image handed to the graphics device. This is the
// part every texture shares that the engine needs so far: the size the device samples, as a
// texel size, and the size and shape queries each texture class answers. Main thread.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector2.h"

class Texture : public NamedObject
{
public:
    explicit Texture(MemLabelId label) : NamedObject(label) {}
    ~Texture() override;

    const TypeRecord* GetType() const override;

    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const = 0;
    /// 2 a 2D texture, 3 3D, 4 cube, 5 2D array, 6 cube array.
    virtual int GetDimension() const = 0;

    /// 1 / width and 1 / height of the size the device samples; (1, 1) by default.
    const Vector2f& GetTexelSize() const { return m_TexelSize; }
    void SetTexelSize(const Vector2f& texelSize) { m_TexelSize = texelSize; }

private:
    Vector2f m_TexelSize = {1.0f, 1.0f};
};
