// The natives of OndrelEngine.Graphics (the instanced-draw limit, GUI texture drawing, blits
// with the blit copy material or the script's own) and of OndrelEngine.GUILayer's hit test.
// Textures and materials that are null or destroyed count as none; a blit that needs a material
// raises System.ArgumentException without one. Main thread.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace GraphicsBindings
{
// The most instances one instanced mesh draw takes.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;
// The texture dimension of a 2D texture array, whose blits read slice -1 (every slice).
constexpr int kTextureDimension2DArray = 5;

// OndrelEngine.Internal_DrawTextureArguments as the managed side lays it out.
struct DrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    ColorRGBA32 color;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    int32_t pass;
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};
static_assert(sizeof(DrawTextureArguments) == 104, "the managed argument block's layout");

Texture* TextureOrNull(ScriptingObjectPtr texture)
{
    Object* native = Scripting::NativeOrNull<Object>(texture);
    return native != nullptr && native->IsDerivedFrom(&ClassType::Texture) ? static_cast<Texture*>(native) : nullptr;
}

RenderTexture* RenderTextureOrNull(ScriptingObjectPtr texture)
{
    Object* native = Scripting::NativeOrNull<Object>(texture);
    return native != nullptr && native->IsDerivedFrom(&ClassType::RenderTexture) ? static_cast<RenderTexture*>(native) : nullptr;
}

Material& MaterialOrRaise(ScriptingObjectPtr material)
{
    Object* native = Scripting::NativeOrNull<Object>(material);
    if (native == nullptr || !native->IsDerivedFrom(&ClassType::Material))
        Scripting::RaiseArgumentException("material is null");
    return *static_cast<Material*>(native);
}

int SliceOf(const Texture* source)
{
    return source != nullptr && source->GetDimension() == kTextureDimension2DArray ? -1 : 0;
}

// The shared pass context of the global values, or an empty one outside graphics (where a blit
// still reports what it refuses).
struct PassContextOrScratch
{
    ShaderPassContext scratch{kMemTempAlloc};
    ShaderPassContext& Get()
    {
        ShaderPassContext* shared = GetSharedPassContext();
        return shared != nullptr ? *shared : scratch;
    }
};

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

// The GUI texture draw of the record, with border scale 1: a missing texture and a pass the
// material does not have are the drawer's logged errors.
void Graphics_Internal_DrawTexture(DrawTextureArguments* arguments)
{
    if (arguments == nullptr)
        return;
    const DrawTextureArguments& a = *arguments;
    Texture* texture = TextureOrNull(a.texture);
    Object* materialObject = Scripting::NativeOrNull<Object>(a.material);
    Material* material = materialObject != nullptr && materialObject->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(materialObject) : nullptr;
    DrawGUITexture(a.screenRect, texture, a.sourceRect, a.leftBorder, a.rightBorder, a.topBorder, a.bottomBorder, a.color, 1.0f, a.borderWidths,
        a.cornerRadiuses, material, a.pass);
}

void Graphics_Blit(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    PassContextOrScratch context;
    Blit(context.Get(), TextureOrNull(source), RenderTextureOrNull(dest), 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
}

void Graphics_INTERNAL_CALL_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material, int32_t pass,
    bool setRT, Vector2f* scale, Vector2f* offset)
{
    Material& blitMaterial = MaterialOrRaise(material);
    Texture* from = TextureOrNull(source);
    PassContextOrScratch context;
    BlitMaterial(context.Get(), from, RenderTextureOrNull(dest), SliceOf(from), blitMaterial, pass, setRT ? kBlitSetRenderTarget : 0u, -1,
            scale != nullptr ? *scale : Vector2f(1.0f, 1.0f), offset != nullptr ? *offset : Vector2f(0.0f, 0.0f));
}

void Graphics_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material, ScriptingArrayPtr offsets)
{
    Material& blitMaterial = MaterialOrRaise(material);
    if (offsets == nullptr)
        Scripting::RaiseArgumentException("offsets is null");
    const uint32_t elementSize = offsets->GetClass() != nullptr ? offsets->GetClass()->m_ElementSize : 0;
    if (elementSize != sizeof(Vector2f))
        Scripting::RaiseArgumentException("offsets is not an array of Vector2");
    const size_t count = Scripting::GetArrayLength(offsets);
    Texture* from = TextureOrNull(source);
    const Vector2f* values = count > 0 ? static_cast<const Vector2f*>(Scripting::GetArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    PassContextOrScratch context;
    BlitMultiTap(context.Get(), from, RenderTextureOrNull(dest), SliceOf(from), blitMaterial, static_cast<int>(count), values, -1);
}

ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, Vector3f* screenPosition)
{
    GUILayer& layer = Scripting::NativeOrRaise<GUILayer>(self);
    if (screenPosition == nullptr)
        return nullptr;
    return Scripting::WrapperOrNull(layer.HitTest(*screenPosition));
}
} // namespace GraphicsBindings

#define ONDREL_GRAPHICS_ICALL(klass, method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_##klass##_##method, "OndrelEngine." #klass "::" #method, &GraphicsBindings::function)
ONDREL_GRAPHICS_ICALL(Graphics, Internal_GetMaxDrawMeshInstanceCount, Graphics_Internal_GetMaxDrawMeshInstanceCount);
ONDREL_GRAPHICS_ICALL(Graphics, Internal_DrawTexture, Graphics_Internal_DrawTexture);
ONDREL_GRAPHICS_ICALL(Graphics, Blit, Graphics_Blit);
ONDREL_GRAPHICS_ICALL(Graphics, INTERNAL_CALL_Internal_BlitMaterial, Graphics_INTERNAL_CALL_Internal_BlitMaterial);
ONDREL_GRAPHICS_ICALL(Graphics, Internal_BlitMultiTap, Graphics_Internal_BlitMultiTap);
ONDREL_GRAPHICS_ICALL(GUILayer, INTERNAL_CALL_HitTest, GUILayer_INTERNAL_CALL_HitTest);
#undef ONDREL_GRAPHICS_ICALL
