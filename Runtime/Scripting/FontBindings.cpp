// The natives of OndrelEngine.Font: a font made from scripts, and the queries of a font. Main
// thread.
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"

namespace FontBindings
{
using TextRendering::Font;

// A new font under the base-object label, reset, after-loaded with mode 0, named and bound.
void Font_Internal_CreateFont(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    // Produce gives back a base object pointer; the cast holds because the factory called is
    // Font's own.
    Font* font = static_cast<Font*>(Font::Produce(kMemBaseObject, kCreateObjectDefault));
    // The ID is assigned before the set-up steps that follow, so they run on an object that
    // already has its identity.
    Object::AllocateAndAssignInstanceID(font);
    font->Reset();
    font->AfterLoad(0);
    font->SetName(Scripting::StringArgument(name).c_str());
    // Connected last, so the script object is not tied to the font until it is set up and named.
    // With a null self the font is still made, only without a wrapper.
    if (self != nullptr)
        Scripting::ConnectWrapperToNative(self, font);
}

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    Font& font = Scripting::NativeOrRaise<Font>(self);
    // The font gives a reference to its material, not a pointer; it is resolved here, and one that
    // resolves to nothing reaches the script as null.
    Object* material = PPtr<Object>(font.GetDefaultMaterial()).Dereference();
    return Scripting::WrapperOrNull(material);
}

bool Font_HasCharacter(ScriptingObjectPtr self, char16_t code)
{
    // The code is a single UTF-16 unit, so a character above U+FFFF cannot be asked for in one
    // call: U+1F600 would arrive as its halves 0xD83D and 0xDE00.
    return Scripting::NativeOrRaise<Font>(self).GetImpl().HasCharacter(code, 0, 0);
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Font>(self).IsDynamic();
}

int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Font>(self).m_FontSize;
}
} // namespace FontBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_Font_Internal_CreateFont, "OndrelEngine.Font::Internal_CreateFont", &FontBindings::Font_Internal_CreateFont);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Font_get_material, "OndrelEngine.Font::get_material", &FontBindings::Font_get_material);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Font_HasCharacter, "OndrelEngine.Font::HasCharacter", &FontBindings::Font_HasCharacter);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Font_get_dynamic, "OndrelEngine.Font::get_dynamic", &FontBindings::Font_get_dynamic);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_Font_get_fontSize, "OndrelEngine.Font::get_fontSize", &FontBindings::Font_get_fontSize);
