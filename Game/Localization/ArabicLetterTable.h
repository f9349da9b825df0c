// ArabicLetterTable: the 40 Arabic letters the shaper joins, each with its isolated presentation
// form; the final, initial and medial forms follow it at +1, +2 and +3 where the letter has them.
// A constant table, so any thread may read it.
#pragma once

#include <cstdint>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
struct ArabicLetterForm
{
    char16_t letter;
    char16_t isolated;
};

class ArabicLetterTable : public mr::Object
{
    MR_CLASS(ArabicLetterTable, mr::Object)
public:
    static constexpr int32_t kLetterCount = 40;
    static const ArabicLetterForm kLetters[kLetterCount];

    // The isolated form of a table letter; any other character is returned as it is.
    static char16_t ToIsolatedForm(char16_t c);
};
} // namespace Brelloq
