#include "Runtime/2D/Common/Sprite.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
const bool kSpriteAttached = AttachClassImplementation(
    ClassType::Sprite, ClassImplementation{&Sprite::Produce, static_cast<int32_t>(sizeof(Sprite)), nullptr, nullptr, nullptr});
} // namespace

Sprite::Sprite(MemLabelId label) : NamedObject(label)
{
}

Sprite::~Sprite()
{
}

const TypeRecord* Sprite::GetType() const
{
    return &ClassType::Sprite;
}

Object* Sprite::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Sprite, label)(label);
}

void Sprite::MarkAllRenderDataDirty()
{
}

const AABB& Sprite::GetBounds() const
{
    return m_Bounds;
}
