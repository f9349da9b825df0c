// The natives of OndrelEngine.Sprite's, OndrelEngine.Sprites.DataUtility's, the atlas classes'
// and the sprite renderer's colour internal calls: each turns the managed object into the engine
// one (NullReferenceException for a null or destroyed one) and reads or writes it. Registering a
// dead atlas does nothing. Main thread.
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteAtlasManager.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace SpriteBindings
{
// Serves both the sprite's own calls and the DataUtility calls, where the sprite is an argument.
// Either way a dead sprite raises before anything is read.
Sprite& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Sprite>(self);
}

// Settings word: bit 0 packed, bit 1 rectangle packing.
constexpr uint32_t kPackedTight = 1;

// Rectangles, vectors and colours go back through a reference, while numbers, flags and wrappers
// are returned directly.
void Sprite_get_rect(ScriptingObjectPtr self, Rectf& out) { out = Self(self).GetRect(); }
// The render data holds a reference to the texture, not a plain pointer. It is resolved on each
// call, and one that resolves to nothing gives null.
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self) { return Scripting::WrapperOrNull(Self(self).GetRenderData().texture.Dereference()); }
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return Scripting::WrapperOrNull(Self(self).GetRenderData().alphaTexture.Dereference());
}
void Sprite_get_textureRect(ScriptingObjectPtr self, Rectf& out)
{
    const SpriteRenderData& rd = Self(self).GetRenderData();
    // Both bits are compared together. Of the four values only 1, packed but not as a rectangle,
    // raises; 0, 2 and 3 go on to return the rectangle.
    if ((rd.settingsRaw & 3u) == kPackedTight)
        Scripting::RaiseOndrelException("Sprite is not rectangle-packed. TextureRect is invalid.");
    // Written only after the check, so a raise leaves out as the caller had it.
    out = rd.textureRect;
}
// Looks at bit 0 alone, so settings of 1 and 3 both count as packed, although only 3 also has a
// usable textureRect.
bool Sprite_get_packed(ScriptingObjectPtr self) { return (Self(self).GetRenderData().settingsRaw & 1u) != 0; }
void Sprite_get_border(ScriptingObjectPtr self, Vector4f& out) { out = Self(self).GetBorder(); }
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self) { return Self(self).GetPixelsToUnits(); }

// These four are static on the managed side, yet a null sprite still raises because the argument
// goes through Self.
void DataUtility_GetInnerUV(ScriptingObjectPtr sprite, Vector4f& out) { out = Self(sprite).GetInnerUVs(); }
void DataUtility_GetOuterUV(ScriptingObjectPtr sprite, Vector4f& out) { out = Self(sprite).GetOuterUVs(); }
void DataUtility_GetPadding(ScriptingObjectPtr sprite, Vector4f& out) { out = Self(sprite).GetPadding(); }
void DataUtility_GetMinSize(ScriptingObjectPtr sprite, Vector2f& out) { out = Self(sprite).GetMinSize(); }

bool SpriteAtlas_CanBindTo(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    const SpriteAtlas& atlas = Scripting::NativeOrRaise<SpriteAtlas>(self);
    // The atlas must be alive, but the sprite may be null or destroyed. CanBindTo then receives
    // null and decides the answer.
    return atlas.CanBindTo(Scripting::NativeOrNull<Sprite>(sprite));
}

// The colour is read when nodes are made: nothing else needs refreshing.
void SpriteRenderer_get_color(ScriptingObjectPtr self, ColorRGBAf& out)
{
    out = Scripting::NativeOrRaise<SpriteRenderer>(self).GetColor();
}
// The colour comes by reference like the getter's, but here it is only read.
void SpriteRenderer_set_color(ScriptingObjectPtr self, ColorRGBAf& value)
{
    Scripting::NativeOrRaise<SpriteRenderer>(self).SetColor(value);
}

void SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    SpriteAtlas* native = Scripting::NativeOrNull<SpriteAtlas>(atlas);
    SpriteAtlasManager* manager = GetSpriteAtlasManager();
    // A missing manager is treated like a dead atlas: the call returns and the script gets no sign
    // of it.
    if (native == nullptr || manager == nullptr)
        return;
    // The manager is given the instance ID and not the pointer.
    manager->Register(native->GetInstanceID());
}
} // namespace SpriteBindings

// Builds both the registration's identifier and the managed name from the same two words. Sprite
// with get_texture gives Register_Sprite_get_texture and "OndrelEngine.Sprite::get_texture".
#define ONDREL_SPRITE_ICALL(klass, method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_##klass##_##method, "OndrelEngine." #klass "::" #method, &SpriteBindings::function)
// The second word must be the exact managed name, INTERNAL_ prefix included; the third is the C++
// function and may differ.
ONDREL_SPRITE_ICALL(Sprite, INTERNAL_get_rect, Sprite_get_rect);
ONDREL_SPRITE_ICALL(Sprite, get_texture, Sprite_get_texture);
ONDREL_SPRITE_ICALL(Sprite, get_associatedAlphaSplitTexture, Sprite_get_associatedAlphaSplitTexture);
ONDREL_SPRITE_ICALL(Sprite, INTERNAL_get_textureRect, Sprite_get_textureRect);
ONDREL_SPRITE_ICALL(Sprite, get_packed, Sprite_get_packed);
ONDREL_SPRITE_ICALL(Sprite, INTERNAL_get_border, Sprite_get_border);
ONDREL_SPRITE_ICALL(Sprite, get_pixelsPerUnit, Sprite_get_pixelsPerUnit);
ONDREL_SPRITE_ICALL(SpriteRenderer, INTERNAL_get_color, SpriteRenderer_get_color);
ONDREL_SPRITE_ICALL(SpriteRenderer, INTERNAL_set_color, SpriteRenderer_set_color);
// Classes in a nested namespace are written out in full. The macro pastes the class into an
// identifier, which cannot contain the dot of Sprites.DataUtility.
ONDREL_INTERNAL_CALL_REGISTRATION(
    Register_DataUtility_GetInnerUV, "OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", &SpriteBindings::DataUtility_GetInnerUV);
ONDREL_INTERNAL_CALL_REGISTRATION(
    Register_DataUtility_GetOuterUV, "OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", &SpriteBindings::DataUtility_GetOuterUV);
ONDREL_INTERNAL_CALL_REGISTRATION(
    Register_DataUtility_GetPadding, "OndrelEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", &SpriteBindings::DataUtility_GetPadding);
ONDREL_INTERNAL_CALL_REGISTRATION(
    Register_DataUtility_GetMinSize, "OndrelEngine.Sprites.DataUtility::Internal_GetMinSize", &SpriteBindings::DataUtility_GetMinSize);
// Written out for the same reason: the U2D prefix contains a dot.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_SpriteAtlas_CanBindTo, "OndrelEngine.U2D.SpriteAtlas::CanBindTo", &SpriteBindings::SpriteAtlas_CanBindTo);
ONDREL_INTERNAL_CALL_REGISTRATION(
    Register_SpriteAtlasManager_Register, "OndrelEngine.U2D.SpriteAtlasManager::Register", &SpriteBindings::SpriteAtlasManager_Register);
