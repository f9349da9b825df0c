// OndrelEngine.Sprite: a sprite's rectangles, border, pixels per unit, textures and packing.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"

namespace OndrelEngine
{
class Sprite : public Object
{
    MR_CLASS(Sprite, Object)
public:
    void ctor() { Base::ctor(); }

    Rect get_rect();
    mr::Ref<Texture2D> get_texture();
    mr::Ref<Texture2D> get_associatedAlphaSplitTexture();
    // Throws for a tightly packed sprite.
    Rect get_textureRect();
    bool get_packed();
    Vector4 get_border();
    float get_pixelsPerUnit();

    void INTERNAL_get_rect(Rect& value);
    void INTERNAL_get_textureRect(Rect& value);
    void INTERNAL_get_border(Vector4& value);
};
} // namespace OndrelEngine
