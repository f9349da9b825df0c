// SpriteRenderer: the renderer that draws one Sprite. What other systems read of it so far: its
// sprite reference. Main thread.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"

class Sprite;

class SpriteRenderer : public Renderer
{
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    // "m_Sprite" resolved; null when unset or when it names no sprite.
    Sprite* GetSprite() const;
    void SetSprite(Sprite* sprite);

private:
    PPtr<Sprite> m_Sprite;
};
