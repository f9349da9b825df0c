/*
 * Builds the text arrays for a selection list and registers the entry type with the managed
 * runtime. Both public builders reduce their input to a plain list of names and hand it to one
 * shared helper, so both results have the same layout: the fixed text at index 0 and list item i
 * at index i + 1.
 */
#include "Game/Guide/SelectableEntry.h"

namespace Brelloq
{
namespace
{
mr::String EntryText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// The first text, then each name with a suffix one piece longer than the last one's.
mr::Array<mr::String> NamesWithSuffixes(mr::Ref<SelectableEntry::TextList> names)
{
    const int32_t count = names ? names->get_Count() : 0;
    mr::Array<mr::String> texts = mr::Array<mr::String>::New(count + 1);
    texts.Data()[0] = EntryText(SelectableEntryText::kFirstText);
    std::u16string suffix;
    for (int32_t i = 0; i < count; ++i)
    {
        // The suffix is not reset between names, so item i carries i + 1 pieces: two entries named
        // "A" become "A" with one piece and "A" with two, which compare as different strings.
        suffix.append(SelectableEntryText::kSuffixPiece);
        mr::String name = names->get_Item(i);
        texts.Data()[i + 1] = mr::String::Concat(name ? name : mr::String::Empty(), mr::String::FromUtf16(suffix.data(), suffix.size()));
    }
    return texts;
}
} // namespace

mr::Array<mr::String> SelectableEntry::BuildNames(mr::Ref<EntryList> entries)
{
    mr::Ref<TextList> names = mr::New<TextList>();
    if (entries)
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            mr::Ref<SelectableEntry> entry = entries->get_Item(i);
            // A null entry still adds an empty name, so that text i + 1 keeps matching entry i.
            names->Add(entry ? entry->name : mr::String::Empty());
        }
    return NamesWithSuffixes(names);
}

mr::Array<mr::String> SelectableEntry::BuildSubNames(int32_t index, mr::Ref<EntryList> entries)
{
    // The index is checked before get_Item uses it; the null list passed on gives an array of
    // length 1.
    if (!entries || index < 0 || index >= entries->get_Count() || !entries->get_Item(index))
        return NamesWithSuffixes(nullptr);
    return NamesWithSuffixes(entries->get_Item(index)->subNames);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SelectableEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SelectableEntry");
    MR_FIELD(c, name, mr::Public);
    MR_FIELD(c, subNames, mr::Public);
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, data, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Name);
    MR_PROPERTY(c, SubNames);
    MR_PROPERTY(c, Target);
    MR_PROPERTY(c, Data);
    MR_STATIC_METHOD(c, BuildNames, mr::Public);
    MR_STATIC_METHOD(c, BuildSubNames, mr::Public);
}
