/*
 * Maps an Arabic letter to its isolated presentation form. The pair list is expanded once into a
 * 256-entry array indexed by the offset from U+0600, so a lookup costs one range test and one
 * read.
 */
#include "Game/Localization/ArabicLetterTable.h"

#include <array>

namespace Brelloq
{
// Each letter must lie in U+0600 to U+06FF, because its offset from 0x0600 becomes an index into
// 256 slots.
const ArabicLetterForm ArabicLetterTable::kLetters[kLetterCount] = {
    {0x0621, 0xFE80}, {0x0622, 0xFE81}, {0x0623, 0xFE83}, {0x0624, 0xFE85}, {0x0625, 0xFE87}, {0x0626, 0xFE89}, {0x0627, 0xFE8D},
    {0x0628, 0xFE8F}, {0x0629, 0xFE93}, {0x062A, 0xFE95}, {0x062B, 0xFE99}, {0x062C, 0xFE9D}, {0x062D, 0xFEA1}, {0x062E, 0xFEA5},
    {0x062F, 0xFEA9}, {0x0630, 0xFEAB}, {0x0631, 0xFEAD}, {0x0632, 0xFEAF}, {0x0633, 0xFEB1}, {0x0634, 0xFEB5}, {0x0635, 0xFEB9},
    {0x0636, 0xFEBD}, {0x0637, 0xFEC1}, {0x0638, 0xFEC5}, {0x0639, 0xFEC9}, {0x063A, 0xFECD}, {0x0641, 0xFED1}, {0x0642, 0xFED5},
    {0x0643, 0xFED9}, {0x0644, 0xFEDD}, {0x0645, 0xFEE1}, {0x0646, 0xFEE5}, {0x0647, 0xFEE9}, {0x0648, 0xFEED}, {0x0649, 0xFEEF},
    {0x064A, 0xFEF1}, {0x067E, 0xFB56}, {0x0686, 0xFB7A}, {0x0698, 0xFB8A}, {0x06AF, 0xFB92},
};

namespace
{
// The table as a direct index over U+0600 to U+06FF (0: not a table letter), built once.
const std::array<char16_t, 256>& IsolatedByLetter()
{
    static const std::array<char16_t, 256> table = [] {
        // The braces zero every slot, which is how the lookup recognises characters that have no
        // entry.
        std::array<char16_t, 256> built{};
        for (const ArabicLetterForm& form : ArabicLetterTable::kLetters)
            built[form.letter - 0x0600] = form.isolated;
        return built;
    }();
    return table;
}
} // namespace

char16_t ArabicLetterTable::ToIsolatedForm(char16_t c)
{
    if (c < 0x0600 || c > 0x06FF)
        return c;
    // For example, U+0628 reads slot 0x28 and gives 0xFE8F, while U+0640 has no entry, reads 0 and
    // comes back unchanged.
    const char16_t form = IsolatedByLetter()[c - 0x0600];
    return form != 0 ? form : c;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ArabicLetterTable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ArabicLetterTable");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, ToIsolatedForm, mr::Public);
}
