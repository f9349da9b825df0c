#include "Runtime/2D/Common/SpriteRenderer.h"

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
const bool kSpriteRendererAttached = AttachClassImplementation(ClassType::SpriteRenderer,
    ClassImplementation{&SpriteRenderer::Produce, static_cast<int32_t>(sizeof(SpriteRenderer)), nullptr, nullptr, nullptr});
} // namespace

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, kRendererSprite, mode)
{
}

SpriteRenderer::~SpriteRenderer()
{
}

const TypeRecord* SpriteRenderer::GetType() const
{
    return &ClassType::SpriteRenderer;
}

Object* SpriteRenderer::Produce(MemLabelId label, ObjectCreationMode mode)
{
    return ONDREL_NEW(SpriteRenderer, label)(label, mode);
}

Sprite* SpriteRenderer::GetSprite() const
{
    Object* object = PPtr<Object>(m_Sprite.GetInstanceID()).Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Sprite) ? static_cast<Sprite*>(object) : nullptr;
}

void SpriteRenderer::SetSprite(Sprite* sprite)
{
    m_Sprite = PPtr<Sprite>(sprite);
}
