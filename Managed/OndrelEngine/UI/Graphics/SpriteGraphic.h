// SpriteGraphic: the UI component that draws a sprite, a maskable graphic. Here the least the game's splash screen
// needs: its sprite, whose change marks the graphic for a rebuild; the sprite's geometry (plain,
// sliced, tiled, filled) comes with the UI library's sprite graphic. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"

namespace OndrelEngine::UI
{
class SpriteGraphic : public MaskableUiGraphic
{
    MR_CLASS(SpriteGraphic, MaskableUiGraphic)
public:
    mr::Ref<Sprite> sprite;

    void ctor() { Base::ctor(); }
    mr::Ref<Sprite> get_sprite() { return sprite; }
    // Nothing when it is the current sprite; else stored, and the graphic redraws with it.
    void set_sprite(mr::Ref<Sprite> value);
};
} // namespace OndrelEngine::UI
