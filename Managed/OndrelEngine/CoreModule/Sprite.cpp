// OndrelEngine.Sprite's bindings and description.
#include "Managed/OndrelEngine/CoreModule/Sprite.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using SpriteRef = mr::Ref<Sprite>;
using Texture2DRef = mr::Ref<Texture2D>;

// A struct result comes back through an out parameter, so this getter and those for textureRect
// and border wrap an INTERNAL_ method that fills a local, which is then returned by value.
Rect Sprite::get_rect()
{
    Rect value;
    INTERNAL_get_rect(value);
    return value;
}

Texture2DRef Sprite::get_texture()
{
    // The sprite itself is passed as the first argument. The signature string leaves it out,
    // because there this is an instance method without parameters.
    return MR_ICALL("OndrelEngine.Sprite::get_texture()", Texture2DRef (*)(SpriteRef))(SpriteRef(this));
}

Texture2DRef Sprite::get_associatedAlphaSplitTexture()
{
    return MR_ICALL("OndrelEngine.Sprite::get_associatedAlphaSplitTexture()", Texture2DRef (*)(SpriteRef))(SpriteRef(this));
}

Rect Sprite::get_textureRect()
{
    // The engine call throws for a tightly packed sprite, in which case no rectangle is returned;
    // get_packed alone does not tell how the sprite is packed.
    Rect value;
    INTERNAL_get_textureRect(value);
    return value;
}

bool Sprite::get_packed()
{
    return MR_ICALL("OndrelEngine.Sprite::get_packed()", bool (*)(SpriteRef))(SpriteRef(this));
}

Vector4 Sprite::get_border()
{
    Vector4 value;
    INTERNAL_get_border(value);
    return value;
}

float Sprite::get_pixelsPerUnit()
{
    return MR_ICALL("OndrelEngine.Sprite::get_pixelsPerUnit()", float (*)(SpriteRef))(SpriteRef(this));
}

void Sprite::INTERNAL_get_rect(Rect& value)
{
    // The reference becomes a pointer at the call, matching Rect& in the signature string, and the
    // engine writes straight into the caller's variable.
    MR_ICALL("OndrelEngine.Sprite::INTERNAL_get_rect(OndrelEngine.Rect&)", void (*)(SpriteRef, Rect*))(SpriteRef(this), &value);
}

void Sprite::INTERNAL_get_textureRect(Rect& value)
{
    MR_ICALL("OndrelEngine.Sprite::INTERNAL_get_textureRect(OndrelEngine.Rect&)", void (*)(SpriteRef, Rect*))(SpriteRef(this), &value);
}

void Sprite::INTERNAL_get_border(Vector4& value)
{
    MR_ICALL("OndrelEngine.Sprite::INTERNAL_get_border(OndrelEngine.Vector4&)", void (*)(SpriteRef, Vector4*))(SpriteRef(this), &value);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Sprite, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Sprite").Sealed();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, rect);
    MR_PROPERTY_GET(c, texture);
    MR_PROPERTY_GET(c, associatedAlphaSplitTexture);
    MR_PROPERTY_GET(c, textureRect);
    MR_PROPERTY_GET(c, packed);
    MR_PROPERTY_GET(c, border);
    MR_PROPERTY_GET(c, pixelsPerUnit);
    // The out-parameter methods are registered as private, so managed code outside the class goes
    // through the properties above.
    MR_METHOD(c, INTERNAL_get_rect, mr::Private);
    MR_METHOD(c, INTERNAL_get_textureRect, mr::Private);
    MR_METHOD(c, INTERNAL_get_border, mr::Private);
}
