// OndrelEngine.UI.RawTextureGraphic: a maskable graphic that shows any engine texture (not only a
// sprite's) on one quad, through a settable rectangle of texture coordinates, so that a part of
// the texture, or a tiled or scrolled view of it, can be shown. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"

namespace OndrelEngine::UI
{
namespace RawTextureGraphicText
{
inline constexpr const char* kBadUvRect = "The texture rectangle of {0} holds a value that is not a number; it is drawn with the whole texture.";
inline constexpr const char* kRefusedUvRect = "A texture rectangle with a value that is not a number was refused on {0}.";
} // namespace RawTextureGraphicText

class RawTextureGraphic : public MaskableUiGraphic
{
    MR_CLASS(RawTextureGraphic, MaskableUiGraphic)
public:
    mr::Ref<Texture> texture;
    Rect uvRect; // in texture coordinates: x, y, width, height
    bool badUvRectLogged;

    void ctor();

    mr::Ref<Texture> get_texture() { return texture; }
    // A different texture marks geometry, then material.
    void set_texture(mr::Ref<Texture> value);
    Rect get_uvRect() { return uvRect; }
    // A rectangle with a value that is not a number is refused with an error.
    void set_uvRect(Rect value);

    // The texture; else the material's main texture; else the shared white texture.
    mr::Ref<Texture> get_mainTexture() override;
    // Collapses the anchors and sizes the rect to the texture times the rectangle's size.
    void SizeToContent() override;
    // One quad over the pixel-snapped rect: (l, b), (l, t), (r, t), (r, b); triangles 0 1 2, 2 3 0.
    void OnPopulateMesh(mr::Ref<VertexHelper> builder) override;
};
} // namespace OndrelEngine::UI
