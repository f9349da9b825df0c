// The natives of OndrelEngine.TextGenerator, declared for the tests that call them directly.
// Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace TextGeneratorBindings
{
// Call this first: the other functions, apart from the dispose, raise on a wrapper without a
// generator.
void TextGenerator_Init(ScriptingObjectPtr self);
// Accepts null and repeated calls.
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self);
// Returns whether the generator is valid afterwards. The text and font are needed only during the
// call, and the font must be alive.
bool TextGenerator_Populate(ScriptingObjectPtr self, ScriptingObjectPtr text, ScriptingObjectPtr font, const ColorRGBAf& color,
    int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit, int32_t bestFitMinSize,
    int32_t bestFitMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool sizeToText, int32_t anchor, float extentsX,
    float extentsY, float pivotX, float pivotY, bool keepOverflowLines, bool geometryBounds, uint32_t& errorFlags);
void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf& out);
// The list must not be null; the same holds for the other two list functions.
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
// Zero, not an exception, for a generator that is not valid; likewise the line count.
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self);
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self);
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
} // namespace TextGeneratorBindings
