// OndrelEngine.Sprites.DataUtility's bindings and description.
#include "Managed/OndrelEngine/CoreModule/Sprites/DataUtility.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine::Sprites
{
using SpriteRef = mr::Ref<Sprite>;

// These helpers are static, so the sprite is handed on as an ordinary argument and is not tested
// for null here. Each public getter gives its internal call a local to fill and returns that by
// value.
Vector4 DataUtility::GetInnerUV(SpriteRef sprite)
{
    Vector4 value;
    INTERNAL_CALL_GetInnerUV(sprite, value);
    return value;
}

Vector4 DataUtility::GetOuterUV(SpriteRef sprite)
{
    Vector4 value;
    INTERNAL_CALL_GetOuterUV(sprite, value);
    return value;
}

Vector4 DataUtility::GetPadding(SpriteRef sprite)
{
    Vector4 value;
    INTERNAL_CALL_GetPadding(sprite, value);
    return value;
}

// Follows the same pattern with a Vector2, the only two-component result here.
Vector2 DataUtility::GetMinSize(SpriteRef sprite)
{
    Vector2 value;
    Internal_GetMinSize(sprite, value);
    return value;
}

void DataUtility::INTERNAL_CALL_GetInnerUV(SpriteRef sprite, Vector4& value)
{
    // Unlike the instance bindings of Sprite, the signature string lists the sprite as a
    // parameter, because the managed method is static. It has to agree with the pointer type
    // beside it, in which Vector4& appears as Vector4*.
    MR_ICALL("OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(OndrelEngine.Sprite,OndrelEngine.Vector4&)",
        void (*)(SpriteRef, Vector4*))(sprite, &value);
}

void DataUtility::INTERNAL_CALL_GetOuterUV(SpriteRef sprite, Vector4& value)
{
    MR_ICALL("OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(OndrelEngine.Sprite,OndrelEngine.Vector4&)",
        void (*)(SpriteRef, Vector4*))(sprite, &value);
}

void DataUtility::INTERNAL_CALL_GetPadding(SpriteRef sprite, Vector4& value)
{
    MR_ICALL("OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(OndrelEngine.Sprite,OndrelEngine.Vector4&)",
        void (*)(SpriteRef, Vector4*))(sprite, &value);
}

void DataUtility::Internal_GetMinSize(SpriteRef sprite, Vector2& output)
{
    // This one is named with Internal_ and not INTERNAL_CALL_; the string must repeat that
    // spelling exactly for the lookup.
    MR_ICALL("OndrelEngine.Sprites.DataUtility::Internal_GetMinSize(OndrelEngine.Sprite,OndrelEngine.Vector2&)",
        void (*)(SpriteRef, Vector2*))(sprite, &output);
}
} // namespace OndrelEngine::Sprites

MR_DESCRIBE(OndrelEngine::Sprites::DataUtility, c)
{
    // No constructor is registered, as the class offers static methods only.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Sprites", "DataUtility").Sealed();
    MR_STATIC_METHOD(c, GetInnerUV, mr::Public);
    MR_STATIC_METHOD(c, GetOuterUV, mr::Public);
    MR_STATIC_METHOD(c, GetPadding, mr::Public);
    MR_STATIC_METHOD(c, GetMinSize, mr::Public);
    // The names registered here are the same ones used in the signature strings above, so a rename
    // has to be made in both places.
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetInnerUV, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetOuterUV, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_GetPadding, mr::Private);
    MR_STATIC_METHOD(c, Internal_GetMinSize, mr::Private);
}
