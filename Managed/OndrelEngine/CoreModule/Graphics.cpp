// The bindings of OndrelEngine.Graphics and GL and the descriptions of these classes and of the
// draw-texture argument block.
#include "Managed/OndrelEngine/CoreModule/Graphics.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using TextureRef = mr::Ref<Texture>;
using RenderTextureRef = mr::Ref<RenderTexture>;
using MaterialRef = mr::Ref<Material>;

// cctor calls this and stores the answer in kMaxDrawMeshInstanceCount. MaxDrawMeshInstanceCount
// then reads the stored number and doesn't ask the engine again.
int32_t Graphics::Internal_GetMaxDrawMeshInstanceCount()
{
    return MR_ICALL("OndrelEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()", int32_t (*)())();
}

// Hands over the address of the caller's own block, with no copy made here, so the block must stay
// alive for the whole call. The & in the signature string corresponds to the pointer in the
// function type.
void Graphics::Internal_DrawTexture(Internal_DrawTextureArguments& args)
{
    MR_ICALL("OndrelEngine.Graphics::Internal_DrawTexture(OndrelEngine.Internal_DrawTextureArguments&)",
        void (*)(Internal_DrawTextureArguments*))(&args);
}

void Graphics::Blit(TextureRef source, RenderTextureRef dest)
{
    MR_ICALL("OndrelEngine.Graphics::Blit(OndrelEngine.Texture,OndrelEngine.RenderTexture)", void (*)(TextureRef, RenderTextureRef))(source, dest);
}

// Both material overloads of Blit end here with setRT true; the one without a pass number sends
// -1, which stands for all passes. This layer adds the scale and offset that the engine call also
// expects.
void Graphics::Internal_BlitMaterial(TextureRef source, RenderTextureRef dest, MaterialRef mat, int32_t pass, bool setRT)
{
    // Scale one and offset zero leave a coordinate as it is: 0.25 * 1 + 0 = 0.25. They are named
    // locals because the next function takes non-const references, which can't bind to
    // temporaries.
    Vector2 scale(1.0f, 1.0f);
    Vector2 offset(0.0f, 0.0f);
    INTERNAL_CALL_Internal_BlitMaterial(source, dest, mat, pass, setRT, scale, offset);
}

void Graphics::INTERNAL_CALL_Internal_BlitMaterial(TextureRef source, RenderTextureRef dest, MaterialRef mat, int32_t pass, bool setRT,
    Vector2& scale, Vector2& offset)
{
    // The two adjacent literals join into one string with nothing put between them, so the comma
    // that ends the first piece is part of the signature.
    MR_ICALL("OndrelEngine.Graphics::INTERNAL_CALL_Internal_BlitMaterial(OndrelEngine.Texture,OndrelEngine.RenderTexture,"
             "OndrelEngine.Material,System.Int32,System.Boolean,OndrelEngine.Vector2&,OndrelEngine.Vector2&)",
        void (*)(TextureRef, RenderTextureRef, MaterialRef, int32_t, bool, Vector2*, Vector2*))(source, dest, mat, pass, setRT, &scale, &offset);
}

// BlitMultiTap forwards its arguments unchanged and this function doesn't look at offsets either,
// so a null or empty array reaches the engine call as it is.
void Graphics::Internal_BlitMultiTap(TextureRef source, RenderTextureRef dest, MaterialRef mat, mr::Array<Vector2> offsets)
{
    MR_ICALL("OndrelEngine.Graphics::Internal_BlitMultiTap(OndrelEngine.Texture,OndrelEngine.RenderTexture,OndrelEngine.Material,"
             "OndrelEngine.Vector2[])",
        void (*)(TextureRef, RenderTextureRef, MaterialRef, mr::Array<Vector2>))(source, dest, mat, offsets);
}

void GL::Vertex3(float x, float y, float z)
{
    MR_ICALL("OndrelEngine.GL::Vertex3(System.Single,System.Single,System.Single)", void (*)(float, float, float))(x, y, z);
}

// TexCoord2 shares this entry with a third coordinate of zero: (0.5, 1) arrives as (0.5, 1, 0).
void GL::TexCoord3(float x, float y, float z)
{
    MR_ICALL("OndrelEngine.GL::TexCoord3(System.Single,System.Single,System.Single)", void (*)(float, float, float))(x, y, z);
}

// Color splits its argument into these four floats. They are passed on as given, with no clamping
// to the range 0 to 1 at this level.
void GL::ImmediateColor(float r, float g, float b, float a)
{
    MR_ICALL("OndrelEngine.GL::ImmediateColor(System.Single,System.Single,System.Single,System.Single)", void (*)(float, float, float, float))(
        r, g, b, a);
}

// Nothing here tracks the depth of the stack, so callers have to match each push with a PopMatrix
// themselves.
void GL::PushMatrix()
{
    MR_ICALL("OndrelEngine.GL::PushMatrix()", void (*)())();
}

void GL::PopMatrix()
{
    MR_ICALL("OndrelEngine.GL::PopMatrix()", void (*)())();
}

void GL::LoadOrtho()
{
    MR_ICALL("OndrelEngine.GL::LoadOrtho()", void (*)())();
}

// The number isn't checked at this level. A mode such as 3, which lies between LINE_STRIP (2) and
// TRIANGLES (4) but is none of the listed constants, goes through unchanged, and the exception
// comes from the call.
void GL::Begin(int32_t mode)
{
    MR_ICALL("OndrelEngine.GL::Begin(System.Int32)", void (*)(int32_t))(mode);
}

void GL::End()
{
    MR_ICALL("OndrelEngine.GL::End()", void (*)())();
}
} // namespace OndrelEngine

// The entries follow the declaration order of the struct. A field added there needs its entry here
// too.
MR_DESCRIBE_VALUE(OndrelEngine::Internal_DrawTextureArguments, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Internal_DrawTextureArguments");
    MR_FIELD(c, screenRect, mr::Public);
    MR_FIELD(c, sourceRect, mr::Public);
    MR_FIELD(c, leftBorder, mr::Public);
    MR_FIELD(c, rightBorder, mr::Public);
    MR_FIELD(c, topBorder, mr::Public);
    MR_FIELD(c, bottomBorder, mr::Public);
    MR_FIELD(c, color, mr::Public);
    MR_FIELD(c, borderWidths, mr::Public);
    MR_FIELD(c, cornerRadiuses, mr::Public);
    MR_FIELD(c, pass, mr::Public);
    MR_FIELD(c, texture, mr::Public);
    MR_FIELD(c, mat, mr::Public);
}

MR_DESCRIBE(OndrelEngine::Graphics, c)
{
    using OndrelEngine::Graphics;
    using TextureRef = mr::Ref<OndrelEngine::Texture>;
    using RenderTextureRef = mr::Ref<OndrelEngine::RenderTexture>;
    using MaterialRef = mr::Ref<OndrelEngine::Material>;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Graphics").Sealed();
    MR_STATIC_FIELD(c, kMaxDrawMeshInstanceCount, mr::Internal);
    MR_STATIC_METHOD(c, Internal_GetMaxDrawMeshInstanceCount, mr::Private);
    MR_STATIC_METHOD(c, Internal_DrawTexture, mr::Internal);
    // The commas inside void(...) are protected by the parentheses, so the macro takes each
    // signature as one argument. The three entries select the three Blit overloads by parameter
    // list.
    MR_STATIC_METHOD_SIG(c, Blit, mr::Public, void(TextureRef, RenderTextureRef));
    MR_STATIC_METHOD_SIG(c, Blit, mr::Public, void(TextureRef, RenderTextureRef, MaterialRef));
    MR_STATIC_METHOD_SIG(c, Blit, mr::Public, void(TextureRef, RenderTextureRef, MaterialRef, int32_t));
    MR_STATIC_METHOD(c, BlitMultiTap, mr::Public);
    MR_STATIC_METHOD(c, Internal_BlitMaterial, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_BlitMaterial, mr::Private);
    MR_STATIC_METHOD(c, Internal_BlitMultiTap, mr::Private);
}

MR_DESCRIBE(OndrelEngine::GL, c)
{
    using OndrelEngine::GL;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "GL").Sealed();
    MR_STATIC_METHOD(c, Vertex3, mr::Public);
    MR_STATIC_METHOD(c, TexCoord3, mr::Public);
    MR_STATIC_METHOD(c, TexCoord2, mr::Public);
    MR_STATIC_METHOD(c, ImmediateColor, mr::Private);
    // This is the static method, not the type. Inside GL the method name hides the colour type,
    // which is why the header writes the parameter as OndrelEngine::Color.
    MR_STATIC_METHOD(c, Color, mr::Public);
    MR_STATIC_METHOD(c, PushMatrix, mr::Public);
    MR_STATIC_METHOD(c, PopMatrix, mr::Public);
    MR_STATIC_METHOD(c, LoadOrtho, mr::Public);
    MR_STATIC_METHOD(c, Begin, mr::Public);
    MR_STATIC_METHOD(c, End, mr::Public);
}
