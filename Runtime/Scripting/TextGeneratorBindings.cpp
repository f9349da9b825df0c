// The natives of OndrelEngine.TextGenerator: each managed generator owns one NativeTextGenerator
// (made by Init, freed by Dispose_cpp) whose results its lists are filled from. Main thread.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Scripting/TextGeneratorBindings.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Utilities/Utf16String.h"

namespace TextGeneratorBindings
{
using TextRendering::NativeTextGenerator;

// Looks up the generator for the calls that need one. Both a null wrapper and a wrapper with no
// cached pointer raise, so use before Init or after Dispose_cpp ends here. The cast is unchecked:
// the wrapper has to be one that Init filled.
NativeTextGenerator& Generator(ScriptingObjectPtr self)
{
    NativeTextGenerator* generator = self != nullptr ? static_cast<NativeTextGenerator*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    if (generator == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *generator;
}

TextRenderingScriptingClasses* Classes()
{
    return GetTextRenderingScriptingClasses();
}

void TextGenerator_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    // The wrapper's cached pointer is the owner of the generator. Init expects a wrapper that has
    // none yet, since the pointer is overwritten without freeing what was there.
    Scripting::SetCachedNativePtr(self, ONDREL_NEW(NativeTextGenerator, kMemFont)());
}

// Unlike the other calls this one does not raise for a missing wrapper or generator, so disposing
// twice does nothing the second time.
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    NativeTextGenerator* generator = static_cast<NativeTextGenerator*>(Scripting::GetNativePtrFromWrapper(self));
    if (generator == nullptr)
        return;
    // The pointer is cleared before the delete, so the wrapper never refers to freed memory. The
    // memory label in the delete has to be the one used in Init.
    Scripting::SetCachedNativePtr(self, nullptr);
    ONDREL_DELETE(generator, kMemFont);
}

bool TextGenerator_Populate(ScriptingObjectPtr self, ScriptingObjectPtr text, ScriptingObjectPtr font, const ColorRGBAf& color,
    int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit, int32_t bestFitMinSize,
    int32_t bestFitMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool sizeToText, int32_t anchor, float extentsX,
    float extentsY, float pivotX, float pivotY, bool keepOverflowLines, bool geometryBounds, uint32_t& errorFlags)
{
    // The generator and the font are resolved before the text is converted, so a dead one raises
    // without that work.
    NativeTextGenerator& generator = Generator(self);
    TextRendering::Font& nativeFont = Scripting::NativeOrRaise<TextRendering::Font>(font);
    // The text goes from the managed string to UTF-8 and then to the UTF-16 units the generator
    // reads.
    const core::string utf8 = Scripting::StringArgument(text);
    const Utf16String units = Utf16String::FromUtf8(utf8.c_str(), kMemTempAlloc);
    TextRendering::TextGenerationRequest request;
    // The request stores plain pointers to the units and the font and owns neither. Both locals
    // must live until Populate returns, so units cannot be moved into a narrower scope.
    request.text = units.data();
    request.length = units.length();
    request.font = &nativeFont;
    request.color = color;
    // From here on the layout settings are copied as they came, with no range check on this side.
    request.fontSize = fontSize;
    request.scaleFactor = scaleFactor;
    request.lineSpacing = lineSpacing;
    request.style = style;
    request.richText = richText;
    request.bestFit = bestFit;
    request.bestFitMinSize = bestFitMinSize;
    request.bestFitMaxSize = bestFitMaxSize;
    request.verticalOverflow = verticalOverflow;
    request.horizontalOverflow = horizontalOverflow;
    request.sizeToText = sizeToText;
    request.anchor = anchor;
    request.extentsX = extentsX;
    request.extentsY = extentsY;
    request.pivotX = pivotX;
    request.pivotY = pivotY;
    request.keepOverflowLines = keepOverflowLines;
    request.geometryBounds = geometryBounds;
    // The two results are separate: errorFlags goes straight to Populate, while the return value
    // is the generator's own validity. The generated vertices, characters and lines stay in the
    // generator for the calls below.
    generator.Populate(request, errorFlags);
    return generator.IsValid();
}

void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf& out)
{
    const NativeTextGenerator& generator = Generator(self);
    // The rectangle starts at the origin and carries only a size: a width of 200 and a height of
    // 50 give 0, 0, 200, 50.
    out = Rectf{0.0f, 0.0f, generator.GetAnchoringWidth(), generator.GetAnchoringHeight()};
}

void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // The list is checked before the generator, so a null list raises the argument exception even
    // on a disposed generator.
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    const NativeTextGenerator& generator = Generator(self);
    // The class passed is the element type of the managed list and must match the native array
    // beside it, here uiVertex with the vertices.
    Scripting::FillManagedList(list, Classes()->uiVertex, generator.GetVertices().data(), generator.GetVertices().size());
}

int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    const NativeTextGenerator& generator = Generator(self);
    // A generator that is not valid counts as 0 characters, whatever its array holds.
    return generator.IsValid() ? static_cast<int32_t>(generator.GetCharacters().size()) : 0;
}

void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    const NativeTextGenerator& generator = Generator(self);
    // Fills from the character array directly, without the validity test that the count makes.
    Scripting::FillManagedList(list, Classes()->uiCharInfo, generator.GetCharacters().data(), generator.GetCharacters().size());
}

int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    const NativeTextGenerator& generator = Generator(self);
    // Follows the same rule as the character count, for lines.
    return generator.IsValid() ? static_cast<int32_t>(generator.GetLines().size()) : 0;
}

void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    const NativeTextGenerator& generator = Generator(self);
    // The line array pairs with uiLineInfo; swapping the class for another of the three would
    // describe the elements wrongly.
    Scripting::FillManagedList(list, Classes()->uiLineInfo, generator.GetLines().data(), generator.GetLines().size());
}
} // namespace TextGeneratorBindings

// The method word becomes part of both the identifier and the managed name, so it must be spelled
// as the managed class spells it.
#define ONDREL_TEXT_GENERATOR_ICALL(method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_TextGenerator_##method, "OndrelEngine.TextGenerator::" #method, &TextGeneratorBindings::function)

ONDREL_TEXT_GENERATOR_ICALL(Init, TextGenerator_Init);
ONDREL_TEXT_GENERATOR_ICALL(Dispose_cpp, TextGenerator_Dispose_cpp);
// The managed name differs from the C++ one here, which is why the macro takes the two separately.
ONDREL_TEXT_GENERATOR_ICALL(INTERNAL_CALL_Populate_Internal_cpp, TextGenerator_Populate);
ONDREL_TEXT_GENERATOR_ICALL(INTERNAL_get_rectExtents, TextGenerator_INTERNAL_get_rectExtents);
ONDREL_TEXT_GENERATOR_ICALL(GetVerticesInternal, TextGenerator_GetVerticesInternal);
ONDREL_TEXT_GENERATOR_ICALL(get_characterCount, TextGenerator_get_characterCount);
ONDREL_TEXT_GENERATOR_ICALL(GetCharactersInternal, TextGenerator_GetCharactersInternal);
ONDREL_TEXT_GENERATOR_ICALL(get_lineCount, TextGenerator_get_lineCount);
ONDREL_TEXT_GENERATOR_ICALL(GetLinesInternal, TextGenerator_GetLinesInternal);
