// OndrelEngine.Sprites.DataUtility: the texture coordinates, padding and least size the managed
// UI library builds sprite geometry from. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Sprite.h"

namespace OndrelEngine::Sprites
{
class DataUtility : public mr::Object
{
    MR_CLASS(DataUtility, mr::Object)
public:
    static Vector4 GetInnerUV(mr::Ref<Sprite> sprite);
    static Vector4 GetOuterUV(mr::Ref<Sprite> sprite);
    static Vector4 GetPadding(mr::Ref<Sprite> sprite);
    static Vector2 GetMinSize(mr::Ref<Sprite> sprite);

    static void INTERNAL_CALL_GetInnerUV(mr::Ref<Sprite> sprite, Vector4& value);
    static void INTERNAL_CALL_GetOuterUV(mr::Ref<Sprite> sprite, Vector4& value);
    static void INTERNAL_CALL_GetPadding(mr::Ref<Sprite> sprite, Vector4& value);
    static void Internal_GetMinSize(mr::Ref<Sprite> sprite, Vector2& output);
};
} // namespace OndrelEngine::Sprites
