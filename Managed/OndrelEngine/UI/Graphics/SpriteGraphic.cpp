#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

namespace OndrelEngine::UI
{
void SpriteGraphic::set_sprite(mr::Ref<Sprite> value)
{
    if (sprite.ObjectStart() == value.ObjectStart())
        return;
    sprite = value;
    MarkAllDirty();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::SpriteGraphic, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "SpriteGraphic");
    c.Implements<OndrelEngine::UI::ClipTarget>();
    c.Implements<OndrelEngine::UI::MaskTarget>();
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    MR_FIELD(c, sprite, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, sprite);
}
