// TextTableLoader: reads the game's delimited text table (a header line of language codes, a line
// of the version and the languages' display names, then one line per text key with one column per
// language) and keeps every text it was given or loaded in a process-wide cache by source name,
// so that a newer table handed to ParseLanguages (a download) replaces the resource's text for
// every later load under that name. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
class LocalizedTextTable;

namespace TextTableText
{
// The first cell of the header line.
inline constexpr std::u16string_view kHeaderMarker = u"TEXTS";
// A data line that begins with it and ends with the delimiter is a comment.
inline constexpr std::u16string_view kCommentMarker = u"//";
// Replaced by a line feed when a text is looked up.
inline constexpr std::u16string_view kLineBreakMarker = u"<br>";
// A source name holding it is never loaded from the resources (it names a place, not an asset).
inline constexpr std::u16string_view kRefusedNameMarker = u"://";
} // namespace TextTableText

class TextTableLoader : public mr::Object
{
    MR_CLASS(TextTableLoader, mr::Object)
public:
    using TextCache = System::Collections::Generic::Dictionary<mr::String, mr::String>;

    struct Statics
    {
        mr::Ref<TextCache> cache;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    // The cached text of name, else the text asset of that name from the resources (cached);
    // a missing asset raises an error naming it.
    static mr::String LoadText(mr::String name);
    // Caches text under name, then splits it into its non-empty lines.
    static mr::Array<mr::String> SplitLines(mr::String name, mr::String text);
    static mr::Array<mr::String> LoadLines(mr::String name) { return SplitLines(name, LoadText(name)); }
    // Reads the header (codes, version, display names) into table; false, logged, on any failure.
    static bool ParseLanguages(mr::Ref<LocalizedTextTable> table, mr::String name, char16_t delimiter, mr::String text);
    // Reads one language's texts into table; raises when the language has no column.
    static void ParseTexts(mr::Ref<LocalizedTextTable> table, mr::String name, char16_t delimiter, mr::String language);
    // The data folder joined with name, and whether a file is there.
    static mr::String DataFilePath(mr::String name);
    static bool DataFileExists(mr::String name);
    // Whether a newer table is waiting in the data folder: never.
    static bool HasPendingUpdate() { return false; }
};
} // namespace Brelloq
