// ArabicTextShaper: turns logical Arabic text into what a renderer without Arabic joining and
// without right-to-left layout can show: each letter in the presentation form its neighbours call
// for, lam-alef ligatures, marks kept or dropped, optionally Arabic-Indic digits, and each line
// reordered into left-to-right visual order with runs of Latin letters, digits and symbols kept
// readable. The two options are process-wide and rewritten by every Shape call, and the work
// buffers are reused between calls: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
// A vowel mark taken out of a line, and its index in the input line.
struct ArabicMarkPosition
{
    char16_t mark;
    int32_t index;
};

class ArabicTextShaper : public mr::Object
{
    MR_CLASS(ArabicTextShaper, mr::Object)
public:
    struct Statics
    {
        bool showMarks;
        bool useArabicIndicDigits;
    };
    MR_STATICS(Statics)
public:
    static void cctor()
    {
        StaticsStorage().showMarks = true;
        StaticsStorage().useArabicIndicDigits = false;
    }

    // Stores both options, then shapes every line on its own, keeping the lines' order.
    static mr::String Shape(mr::String text, bool showMarks, bool useArabicIndicDigits);
    // One line, with the options of the last Shape call.
    static mr::String ShapeLine(mr::String line);

    // ---- the steps, on native buffers
    // The line without its marks (written to stripped), each mark recorded with its input index.
    static void StripMarks(std::u16string_view line, std::u16string& stripped, std::vector<ArabicMarkPosition>& marks);
    // The characters with the marks put back after the characters they followed.
    static void RestoreMarks(std::u16string& characters, const std::vector<ArabicMarkPosition>& marks);
    // The shaped and reordered line, appended to result.
    static void ShapeLineInto(std::u16string_view line, std::u16string& result);

    // Whether the isolated form belongs to a letter that never joins the letter after it.
    static bool IsRightJoining(char16_t isolatedForm);
    // The joining tests on the mapped line.
    static bool TakesMedialForm(std::u16string_view m, size_t i);
    static bool TakesFinalForm(std::u16string_view m, size_t i);
    static bool TakesInitialForm(std::u16string_view m, size_t i);
};
} // namespace Brelloq
