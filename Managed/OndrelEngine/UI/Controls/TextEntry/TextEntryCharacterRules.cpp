// TextEntryField: the per-character rules (numbers, ASCII letters and digits, names, mail
// addresses). Letters and case follow the Unicode general categories and simple case mappings.
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"

#include "Platform/ManagedRuntime/Corlib/CharInfo.h"

namespace OndrelEngine::UI
{
namespace
{
// The neighbour test of a name's space and apostrophe: never after or before another of them.
bool NameSeparatorFits(std::u16string_view text, int32_t pos)
{
    // Looks at the characters on both sides of the insertion point; at either end of the text only
    // one exists. In "Ann Lee" positions 3 and 4 are refused, as both touch the space, while 2 is
    // accepted.
    const int32_t len = int32_t(text.size());
    if (pos > 0 && pos <= len && (text[size_t(pos - 1)] == u' ' || text[size_t(pos - 1)] == u'\''))
        return false;
    if (pos >= 0 && pos < len && (text[size_t(pos)] == u' ' || text[size_t(pos)] == u'\''))
        return false;
    return true;
}
} // namespace

char16_t TextEntryField::FilterCharacter(mr::String text, int32_t pos, char16_t ch)
{
    // Without a rule, or with the field disabled, the character passes unchanged.
    if (validation == CharacterRule::AnyCharacter || !get_enabled())
        return ch;
    const std::u16string_view view = text.View();
    // The three flags cover the whole text, selected characters included.
    return ApplyRule(validation, view, pos, ch, AnchorWithComposition(), FocusWithComposition(), view.find(u'.') != view.npos,
        view.find(u'@') != view.npos, view.find(u'\'') != view.npos);
}

// Returns the character to insert, possibly with its case changed, or 0 to refuse it.
char16_t TextEntryField::ApplyRule(CharacterRule rule, std::u16string_view text, int32_t pos, char16_t ch, int32_t anchor, int32_t focus,
    bool hasDot, bool hasAt, bool hasApostrophe)
{
    const int32_t len = int32_t(text.size());
    switch (rule)
    {
    case CharacterRule::WholeNumberChars:
    case CharacterRule::FractionalNumberChars:
    {
        const bool leadingMinus = len > 0 && text[0] == u'-';
        const bool beforeMinus = pos == 0 && leadingMinus;
        // True when a selection starting at index 0 takes in the leading minus, which the new
        // character will then replace.
        const bool minusSelected = leadingMinus && ((anchor == 0 && focus > 0) || (focus == 0 && anchor > 0));
        const bool selectionTouchesStart = anchor == 0 || focus == 0;
        // Nothing may go in front of a minus that stays: typing 3 at the start of "-5" would give
        // "3-5".
        if (beforeMinus && !minusSelected)
            return 0;
        if (ch >= u'0' && ch <= u'9')
            return ch;
        if (ch == u'-')
            return pos == 0 || selectionTouchesStart ? ch : 0;
        // Only the fractional rule takes a point, and only while the text has none.
        if (ch == u'.')
            return rule == CharacterRule::FractionalNumberChars && !hasDot ? ch : 0;
        return 0;
    }
    case CharacterRule::LetterDigitChars:
        return IsAsciiLetterOrDigit(ch) ? ch : 0;
    case CharacterRule::PersonNameChars:
    {
        if (System::Char::IsLetter(ch))
        {
            const bool atWordStart = pos == 0 || (pos > 0 && pos <= len && text[size_t(pos - 1)] == u' ');
            // A lower-case letter opening a word is raised, so typing "ann" gives "Ann".
            if (System::Char::IsLower(ch) && atWordStart)
                return System::Char::ToUpper(ch);
            // Capitals inside a word are lowered, except after an apostrophe: the N of "O'Neil"
            // stays.
            if (System::Char::IsUpper(ch) && pos > 0 && pos <= len && text[size_t(pos - 1)] != u' ' && text[size_t(pos - 1)] != u'\'')
                return System::Char::ToLower(ch);
            return ch;
        }
        if (ch == u' ')
            return NameSeparatorFits(text, pos) ? ch : 0;
        // One apostrophe is allowed in the whole text, not one per word.
        if (ch == u'\'')
            return !hasApostrophe && NameSeparatorFits(text, pos) ? ch : 0;
        return 0;
    }
    case CharacterRule::MailAddressChars:
    {
        if (IsAsciiLetterOrDigit(ch))
            return ch;
        if (ch == u'@' && !hasAt)
            return ch;
        if (IsMailPunctuation(ch))
            return ch;
        if (ch == u'.')
        {
            const char16_t here = len > 0 ? text[size_t(std::clamp(pos, 0, len - 1))] : u' ';
            const char16_t after = len > 0 ? text[size_t(std::clamp(pos + 1, 0, len - 1))] : u'\n';
            return here == u'.' || after == u'.' ? 0 : ch;
        }
        return 0;
    }
    case CharacterRule::AnyCharacter:
    default:
        return ch;
    }
}
} // namespace OndrelEngine::UI
