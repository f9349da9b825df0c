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
mr::String LoaderText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// The line separators, longest first so that a CR LF pair is one break; the last is what a
// looked-up text's line-break marker becomes.
mr::Array<mr::String> TableLineSeparators()
{
    mr::Array<mr::String> separators = mr::Array<mr::String>::New(3);
    separators.Data()[0] = u"\r\n"_ms;
    separators.Data()[1] = u"\r"_ms;
    separators.Data()[2] = u"\n"_ms;
    return separators;
}

// The text of a line before its first delimiter; a line without one is not a table line.
mr::String TableLineKey(mr::String line, char16_t delimiter, int32_t number)
{
    const int32_t at = line.IndexOf(delimiter);
    if (at < 0)
        mr::Throw<System::Exception>(mr::String::Format(u"Text table line {0} has no delimiter"_ms, number));
    return line.Substring(0, at);
}

mr::Array<mr::String> TableCellsAfterKey(mr::String line, char16_t delimiter)
{
    const int32_t at = line.IndexOf(delimiter);
    return line.Substring(at + 1).Split(delimiter);
}

bool IsTableComment(mr::String line, char16_t delimiter)
{
    std::u16string_view units = line.View();
    return units.starts_with(TextTableText::kCommentMarker) && !units.empty() && units.back() == delimiter;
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
    if (name.View().find(TextTableText::kRefusedNameMarker) != std::u16string_view::npos)
    {
        OndrelEngine::Debug::Log(mr::String::Concat(u"Text table source is not a resource name, nothing loaded: "_ms, name));
        text = mr::String::Empty();
    }
    else
    {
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
    if (!text)
        return mr::Array<mr::String>::New(0);
    return text.Split(TableLineSeparators(), System::StringSplitOptions::RemoveEmptyEntries);
}

bool TextTableLoader::ParseLanguages(mr::Ref<LocalizedTextTable> table, mr::String name, char16_t delimiter, mr::String text)
{
    try
    {
        mr::Array<mr::String> lines = mr::String::IsNullOrEmpty(text) ? LoadLines(name) : SplitLines(name, text);
        if (lines.get_Length() == 0)
            mr::Throw<System::Exception>(mr::String::Concat(u"Text table has no lines: "_ms, name));
        mr::String header = TableLineKey(lines.Data()[0], delimiter, 1);
        if (!header.Equals(LoaderText(TextTableText::kHeaderMarker)))
        {
            OndrelEngine::Debug::LogError(mr::String::Concat(u"Text table header not recognised, found: "_ms, header));
            return false;
        }
        if (lines.get_Length() < 2)
            mr::Throw<System::Exception>(mr::String::Concat(u"Text table has no version line: "_ms, name));
        table->version = TableLineKey(lines.Data()[1], delimiter, 2);
        mr::Array<mr::String> codes = TableCellsAfterKey(lines.Data()[0], delimiter);
        mr::Array<mr::String> names = TableCellsAfterKey(lines.Data()[1], delimiter);
        if (names.get_Length() < codes.get_Length())
            mr::Throw<System::Exception>(mr::String::Format(u"Text table names {0} languages but {1} display names"_ms, codes.get_Length(), names.get_Length()));
        for (int32_t i = 0; i < codes.get_Length(); ++i)
            table->languages->Set(codes.Data()[i], names.Data()[i]);
        return true;
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        OndrelEngine::Debug::Log(mr::String::Concat(u"Text table could not be read: "_ms, name));
        OndrelEngine::Debug::LogError(e.Get()->get_Message());
        return false;
    }
}

void TextTableLoader::ParseTexts(mr::Ref<LocalizedTextTable> table, mr::String name, char16_t delimiter, mr::String language)
{
    mr::Array<mr::String> lines = LoadLines(name);
    if (lines.get_Length() == 0)
        mr::Throw<System::Exception>(mr::String::Concat(u"Text table has no lines: "_ms, name));
    // Empty header cells count as columns, as they do in the data lines; an empty code is never
    // chosen, so a gap in the header cannot shift the languages after it.
    mr::Array<mr::String> titles = TableCellsAfterKey(lines.Data()[0], delimiter);
    int32_t column = -1;
    if (!mr::String::IsNullOrEmpty(language))
        for (int32_t i = 0; i < titles.get_Length() && column < 0; ++i)
            if (titles.Data()[i].Equals(language))
                column = i;
    if (column < 0)
        mr::Throw<System::Exception>(mr::String::Concat(u"Text table has no column for the language "_ms, language));
    for (int32_t i = 1; i < lines.get_Length(); ++i)
    {
        mr::String line = lines.Data()[i];
        if (IsTableComment(line, delimiter))
            continue;
        mr::Array<mr::String> cells = line.Split(delimiter);
        mr::String key = cells.Data()[0];
        if (cells.get_Length() < column + 2)
        {
            // One short line loses only its own text.
            OndrelEngine::Debug::LogWarning(mr::String::Format(u"Text table line {0} (key {1}) has too few cells; skipped"_ms, i + 1, key));
            continue;
        }
        table->texts->Set(key, LocalizedTextTable::Unescape(cells.Data()[column + 1]));
    }
    table->language = language;
    table->sourceName = name;
}

mr::String TextTableLoader::DataFilePath(mr::String name)
{
    mr::String folder = OndrelEngine::Application::get_dataPath();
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
