// Splitting combined GLSL sources into stages and reading reflected uniform names.
#include <cstdint>
#include <string_view>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Utilities/Format.h"

namespace GlslNameHelpersDetail
{
bool IsDirectiveSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The position of the "#endif" matching a block opened before `from`; npos when there is none.
size_t FindMatchingEndif(std::string_view source, size_t from)
{
    // The block the caller already opened counts as one, so its own #endif brings the depth to 0.
    int depth = 1;
    size_t cursor = from;
    while (true)
    {
        const size_t endif = source.find("#endif", cursor);
        if (endif == std::string_view::npos)
            return std::string_view::npos;
        const size_t nestedIf = source.find("#if", cursor);
        // The search text also matches #ifdef and #ifndef, so whichever conditional opens before
        // the next #endif must be closed by it first.
        if (nestedIf != std::string_view::npos && nestedIf < endif)
        {
            ++depth;
            cursor = nestedIf + 3;
            continue;
        }
        if (--depth == 0)
            return endif;
        cursor = endif + 6;
    }
}
} // namespace GlslNameHelpersDetail

// Returns the bodies of all blocks opened by "#ifdef name", joined in source order, and puts the
// remaining text in `rest` when that is given. For VERTEX, "#ifdef VERTEX\nA\n#endif\nB" gives
// "\nA\n" and leaves "B": the separator after the name stays in the body. `rest` must not be
// `sourceText` itself, because it is cleared while the source is still being read.
core::string ExtractDefineBlock(const char* name, const core::string& sourceText, core::string* rest)
{
    using namespace GlslNameHelpersDetail;
    const std::string_view source(sourceText.c_str(), sourceText.size());
    core::string directive("#ifdef ");
    directive.append(name != nullptr ? name : "");
    const std::string_view directiveView(directive.c_str(), directive.size());
    constexpr size_t kEndifLength = 6;

    core::string result;
    if (rest != nullptr)
        rest->clear();

    bool extracted = false;
    size_t restFrom = 0; // where the text kept in `rest` resumes (past the previous block)
    size_t position = 0;
    while (position < source.size())
    {
        const size_t found = source.find(directiveView, position);
        if (found == std::string_view::npos)
            break;
        const size_t blockStart = found + directiveView.size();
        if (blockStart >= source.size() || !IsDirectiveSeparator(source[blockStart]))
        {
            position = blockStart; // a longer name that begins with this one
            continue;
        }
        const size_t endif = FindMatchingEndif(source, blockStart);
        // An unclosed block ends the scan; blocks taken earlier stay in the result, and the
        // unclosed text goes to `rest`.
        if (endif == std::string_view::npos)
            break;
        result.append(source.data() + blockStart, endif - blockStart);
        // A block that starts right after the previous "#endif" lies before `restFrom`, and the
        // unsigned difference would wrap without this test.
        if (rest != nullptr && found > restFrom)
            rest->append(source.data() + restFrom, found - restFrom);
        extracted = true;
        // The character that follows "#endif" (its line end) belongs to neither part.
        restFrom = endif + kEndifLength + 1;
        if (restFrom > source.size())
            restFrom = source.size();
        // Searching resumes inside the closing "#endif", so a nested block of the same name is not
        // extracted a second time.
        position = endif + 1;
    }

    if (rest != nullptr)
    {
        // An extracted body holds at least its separator, so an empty result means no block was
        // taken.
        if (result.empty())
            *rest = sourceText;
        else if (extracted && restFrom < source.size())
            rest->append(source.data() + restFrom, source.size() - restFrom);
    }
    return result;
}

// A "[0]" suffix after at least one character marks an array even when the reported size is 1;
// otherwise the size must exceed 1.
bool IsArrayUniformName(const char* name, size_t length, int reportedArraySize, bool& endsInZero)
{
    endsInZero = false;
    if (name != nullptr && length >= 4 && name[length - 3] == '[' && name[length - 2] == '0' && name[length - 1] == ']')
    {
        endsInZero = true;
        return true;
    }
    return reportedArraySize > 1;
}

// Splits "lights[12].color" into "lights", 12 and "color". Returns 0 when the name has no "]." and
// 1 otherwise, even on failure; a failure sets only `errorText`, which success leaves untouched,
// so the caller should pass it in empty.
int SplitStructArrayMemberName(const char* name, core::string& structName, core::string& memberName, int& index,
    core::string& errorText)
{
    if (name == nullptr)
        return 0;
    const std::string_view text(name);
    const size_t close = text.find("].");
    if (close == std::string_view::npos)
        return 0;
    if (text.find("].", close + 2) != std::string_view::npos)
    {
        errorText = Format("struct parameter '%s' has nested arrays", name);
        return 1;
    }
    // Taking the first '[' makes "a[0][1].b" yield the digits "0][1", which the loop below
    // rejects.
    const size_t open = text.find('[');
    bool recognised = open != std::string_view::npos && open < close;
    int64_t value = 0;
    std::string_view digits;
    if (recognised)
    {
        digits = text.substr(open + 1, close - open - 1);
        recognised = !digits.empty();
        for (char c : digits)
        {
            if (c < '0' || c > '9')
            {
                recognised = false;
                break;
            }
            value = value * 10 + (c - '0');
            // Testing after each digit keeps the 64-bit value from overflowing, however long the
            // index is.
            if (value > INT32_MAX)
            {
                recognised = false;
                break;
            }
        }
        // Only "0" itself names element 0.
        if (recognised && value == 0 && digits != "0")
            recognised = false;
    }
    if (!recognised)
    {
        errorText = Format("array index of struct parameter '%s' cannot be recognized", name);
        return 1;
    }
    index = static_cast<int>(value);
    structName.assign(name, open);
    memberName.assign(name + close + 2, text.size() - close - 2);
    return 1;
}
