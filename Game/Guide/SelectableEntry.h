// SelectableEntry: one entry of a selection list (a name and the names under it), and the
// helpers that make the texts of a list: a fixed first text, then each name with a suffix that
// grows by one invisible piece per entry, so that equal names stay distinct. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
namespace SelectableEntryText
{
inline constexpr std::u16string_view kFirstText = u"-";
// A zero-width space.
inline constexpr std::u16string_view kSuffixPiece = u"\u200B";
} // namespace SelectableEntryText

class SelectableEntry : public mr::Object
{
    MR_CLASS(SelectableEntry, mr::Object)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<SelectableEntry>>;
    using TextList = System::Collections::Generic::List<mr::String>;

    mr::String name;
    mr::Ref<TextList> subNames;
    mr::Ref<mr::Object> target;
    mr::Ref<mr::Object> data;

    void ctor() { Base::ctor(); }
    mr::String get_Name() { return name; }
    void set_Name(mr::String value) { name = value; }
    mr::Ref<TextList> get_SubNames() { return subNames; }
    void set_SubNames(mr::Ref<TextList> value) { subNames = value; }
    mr::Ref<mr::Object> get_Target() { return target; }
    void set_Target(mr::Ref<mr::Object> value) { target = value; }
    mr::Ref<mr::Object> get_Data() { return data; }
    void set_Data(mr::Ref<mr::Object> value) { data = value; }

    // The fixed first text, then every entry's name (only the first text for no list).
    static mr::Array<mr::String> BuildNames(mr::Ref<EntryList> entries);
    // The same over the sub-names of entry index (only the first text when it has none).
    static mr::Array<mr::String> BuildSubNames(int32_t index, mr::Ref<EntryList> entries);
};
} // namespace Brelloq
