/*
 * Reads a delimited text table in two steps that share a cache of whole texts by source name.
 * ParseLanguages takes a given text or loads one, checks the first two lines and fills in version,
 * codes and display names; ParseTexts then gets the text through LoadText, finds the language's
 * column and stores one text per key. Both walk the lines through ForEachTableLine, so line
 * numbers count non-empty lines only. ParseLanguages turns runtime exceptions into a logged false,
 * whereas ParseTexts lets them reach its caller.
 */
#include "Game/Localization/TextTableLoader.h"

#include "Game/Localization/LocalizedTextTable.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/TextAsset.h"
#include "Platform/ManagedRuntime/Corlib/IO/File.h"

namespace Brelloq
{
namespace
{
// Calls each(line, number) for every non-empty line of text, split at a CR LF pair, a CR or an LF
// (the line separators, longest first), numbering only the non-empty lines from 1; stops early
// when each returns false. The lines are views into text: reading a table makes no line copies.
template <class F>
void ForEachTableLine(std::u16string_view text, F each)
{
    int32_t number = 0;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        // The number rises only for a non-empty line, since && skips the call otherwise; blank
        // lines pass uncounted.
        if (end > start && !each(text.substr(start, end - start), ++number))
            return;
        if (end >= text.size())
            return;
        // Steps over the separator, a CR LF pair as one: for a, CR, LF, b the first line ends at 1
        // and the next starts at 3.
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
}

mr::String LoaderViewText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// The cells of a line after its first delimiter (empty cells kept); none without a delimiter.
mr::Array<mr::String> TableCellsAfterKey(std::u16string_view line, char16_t delimiter)
{
    const size_t at = line.find(delimiter);
    if (at == std::u16string_view::npos)
        return mr::Array<mr::String>::New(0);
    // "TEXTS;en;de" with ';' gives "en" and "de".
    return LoaderViewText(line.substr(at + 1)).Split(delimiter);
}

bool IsTableComment(std::u16string_view line, char16_t delimiter)
{
    // back() needs a non-empty line, which ForEachTableLine guarantees. With ';' as delimiter
    // "//note;" is a comment, but "//note;x" is read as data with the key "//note".
    return line.starts_with(TextTableText::kCommentMarker) && line.back() == delimiter;
}

[[noreturn]] void TableFailure(mr::String text)
{
    mr::Throw<System::Exception>(text);
}
} // namespace

void TextTableLoader::cctor()
{
    StaticsStorage().cache = mr::New<TextCache>();
}

mr::String TextTableLoader::LoadText(mr::String name)
{
    mr::String cached;
    if (S().cache->TryGetValue(name, cached))
        return cached;
    mr::String text;
    // The empty text is cached below like any other, so the message appears once per name, and
    // ParseLanguages then fails on a table without lines.
    if (name.View().find(TextTableText::kRefusedNameMarker) != std::u16string_view::npos)
    {
        OndrelEngine::Debug::Log(mr::String::Concat(u"Text table source is not a resource name, nothing loaded: "_ms, name));
        text = mr::String::Empty();
    }
    else
    {
        // A missing asset raises before anything is cached, so a later call tries the resources
        // again.
        mr::Ref<OndrelEngine::TextAsset> asset = OndrelEngine::Resources::Load<OndrelEngine::TextAsset>(name);
        if (!OndrelEngine::Object::op_Implicit(asset))
            mr::Throw<System::Exception>(mr::String::Concat(u"Text table resource not found: "_ms, name));
        text = asset->get_text();
        try
        {
            OndrelEngine::Resources::UnloadAsset(asset);
        }
        catch (const mr::MirrakExceptionWrapper&)
        {
            // The text is taken; an asset the engine will not unload stays loaded.
        }
    }
    S().cache->set_Item(name, text);
    return text;
}

mr::Array<mr::String> TextTableLoader::SplitLines(mr::String name, mr::String text)
{
    S().cache->set_Item(name, text);
    int32_t count = 0;
    // The first pass counts, the second fills. The count has already risen when it is compared, so
    // this callback never stops the walk early.
    ForEachTableLine(text.View(), [&](std::u16string_view, int32_t) { return ++count > 0; });
    mr::Array<mr::String> lines = mr::Array<mr::String>::New(count);
    ForEachTableLine(text.View(), [&](std::u16string_view line, int32_t number) {
        lines.Data()[number - 1] = LoaderViewText(line);
        return true;
    });
    return lines;
}

bool TextTableLoader::ParseLanguages(mr::Ref<LocalizedTextTable> table, mr::String name, char16_t delimiter, mr::String text)
{
    // LoadText is inside the try as well, so a missing resource gives false here instead of an
    // exception.
    try
    {
        // As SplitLines and LoadLines: a given text replaces the cached one.
        if (mr::String::IsNullOrEmpty(text))
            text = LoadText(name);
        else
            S().cache->set_Item(name, text);
        // Room for the header and version lines only: returning false at the second stops the walk
        // before a third could write past the array.
        std::u16string_view lines[2];
        int32_t count = 0;
        ForEachTableLine(text.View(), [&](std::u16string_view line, int32_t) {
            lines[count++] = line;
            return count < 2;
        });
        if (count == 0)
            TableFailure(mr::String::Concat(u"Text table has no lines: "_ms, name));
        const size_t headerEnd = lines[0].find(delimiter);
        if (headerEnd == std::u16string_view::npos)
            TableFailure(u"Text table line 1 has no delimiter"_ms);
        if (lines[0].substr(0, headerEnd) != TextTableText::kHeaderMarker)
        {
            OndrelEngine::Debug::LogError(mr::String::Concat(u"Text table header not recognised, found: "_ms, LoaderViewText(lines[0].substr(0, headerEnd))));
            return false;
        }
        if (count < 2)
            TableFailure(mr::String::Concat(u"Text table has no version line: "_ms, name));
        const size_t versionEnd = lines[1].find(delimiter);
        if (versionEnd == std::u16string_view::npos)
            TableFailure(u"Text table line 2 has no delimiter"_ms);
        table->version = LoaderViewText(lines[1].substr(0, versionEnd));
        mr::Array<mr::String> codes = TableCellsAfterKey(lines[0], delimiter);
        mr::Array<mr::String> names = TableCellsAfterKey(lines[1], delimiter);
        // The loop below indexes names by the codes' positions, so fewer names than codes would
        // read past their end. Spare names are allowed and reach only languageNames.
        if (names.get_Length() < codes.get_Length())
            TableFailure(mr::String::Format(u"Text table names {0} languages but {1} display names"_ms, codes.get_Length(), names.get_Length()));
        for (int32_t i = 0; i < codes.get_Length(); ++i)
            table->languages->Set(codes.Data()[i], names.Data()[i]);
        // Cleared first so that reading a table again does not append its names to the old ones.
        table->languageNames->Clear();
        for (int32_t i = 0; i < names.get_Length(); ++i)
            table->languageNames->Add(names.Data()[i]);
        return true;
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        OndrelEngine::Debug::Log(mr::String::Concat(u"Text table could not be read: "_ms, name));
        OndrelEngine::Debug::LogError(e.Get()->get_Message());
        return false;
    }
}

// The checks that can reject the language come before the first store, so a failure there leaves
// the table's texts, language and source name as they were. Texts are then added or replaced by
// key; nothing is cleared here, so entries the caller left in the map stay.
void TextTableLoader::ParseTexts(mr::Ref<LocalizedTextTable> table, mr::String name, char16_t delimiter, mr::String language)
{
    mr::String text = LoadText(name); // normally a cache hit
    std::u16string_view header;
    ForEachTableLine(text.View(), [&](std::u16string_view line, int32_t) {
        header = line;
        return false;
    });
    if (header.empty())
        TableFailure(mr::String::Concat(u"Text table has no lines: "_ms, name));
    // Empty header cells count as columns, as they do in the data lines; an empty code is never
    // chosen, so a gap in the header cannot shift the languages after it.
    int32_t column = -1;
    if (!mr::String::IsNullOrEmpty(language) && header.find(delimiter) != std::u16string_view::npos)
    {
        std::u16string_view titles = header.substr(header.find(delimiter) + 1);
        // Walks the header cells until one equals the code exactly; the first match wins. For
        // "TEXTS;en;;de" and "de" the cells are "en" at 0, empty at 1 and "de" at 2, so column
        // becomes 2.
        for (int32_t i = 0; column < 0; ++i)
        {
            const size_t end = titles.find(delimiter);
            if (titles.substr(0, end) == language.View())
                column = i;
            if (end == std::u16string_view::npos)
                break;
            titles.remove_prefix(end + 1);
        }
    }
    if (column < 0)
        TableFailure(mr::String::Concat(u"Text table has no column for the language "_ms, language));
    mr::Ref<StringTable::Map> texts = table->texts->map;
    ForEachTableLine(text.View(), [&](std::u16string_view line, int32_t number) {
        if (number == 1 || IsTableComment(line, delimiter))
            return true;
        // The key is the first cell; the text is the cell after it at the language's column.
        const size_t keyEnd = line.find(delimiter);
        std::u16string_view key = line.substr(0, keyEnd);
        std::u16string_view rest = keyEnd == std::u16string_view::npos ? std::u16string_view() : line.substr(keyEnd + 1);
        bool found = keyEnd != std::u16string_view::npos;
        // Drops one cell per step. With column 1, "menu.title;Start;Anfang" leaves "Anfang" as
        // rest, while "menu.title;Start" has no delimiter left and counts as too short. A line
        // without a delimiter starts with found false.
        for (int32_t i = 0; found && i < column; ++i)
        {
            const size_t end = rest.find(delimiter);
            found = end != std::u16string_view::npos;
            if (found)
                rest.remove_prefix(end + 1);
        }
        if (!found)
        {
            // One short line loses only its own text.
            OndrelEngine::Debug::LogWarning(
                mr::String::Format(u"Text table line {0} (key {1}) has too few cells; skipped"_ms, number, LoaderViewText(key)));
            return true;
        }
        // In the last column find gives npos, and substr then takes the whole rest. Escapes are
        // resolved only after the cells are cut, so a character they yield cannot split a cell. A
        // key that occurs twice keeps its later text.
        texts->set_Item(LoaderViewText(key), LocalizedTextTable::Unescape(LoaderViewText(rest.substr(0, rest.find(delimiter)))));
        return true;
    });
    table->language = language;
    table->sourceName = name;
}

mr::String TextTableLoader::DataFilePath(mr::String name)
{
    mr::String folder = OndrelEngine::Application::get_dataPath();
    // A name starting with a slash is returned unchanged, as is any name when the engine gives no
    // folder. Otherwise "/data" and "/data/" both give "/data/a.txt" for "a.txt".
    if (mr::String::IsNullOrEmpty(folder) || name.View().starts_with(u"/"))
        return name;
    if (folder.View().ends_with(u"/"))
        return mr::String::Concat(folder, name);
    return mr::String::Concat(folder, u"/"_ms, name);
}

bool TextTableLoader::DataFileExists(mr::String name)
{
    return System::IO::File::Exists(DataFilePath(name));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TextTableLoader, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TextTableLoader");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, cache, mr::Private);
    MR_STATIC_METHOD(c, LoadText, mr::Public);
    MR_STATIC_METHOD(c, SplitLines, mr::Public);
    MR_STATIC_METHOD(c, LoadLines, mr::Public);
    MR_STATIC_METHOD(c, ParseLanguages, mr::Public);
    MR_STATIC_METHOD(c, ParseTexts, mr::Public);
    MR_STATIC_METHOD(c, DataFilePath, mr::Public);
    MR_STATIC_METHOD(c, DataFileExists, mr::Public);
    MR_STATIC_METHOD(c, HasPendingUpdate, mr::Public);
}
