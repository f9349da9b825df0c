#include "Game/Analytics/OfflineEventStore.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include <filesystem>

#include "Game/Analytics/JsonCodec.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"

namespace Brelloq
{
namespace
{
constexpr std::u16string_view kNoFolderNote = u"OfflineEventStore: no data folder; a batch is not stored";
constexpr std::u16string_view kCapNote = u"OfflineEventStore: the offline file is full; a batch is not stored";
constexpr std::u16string_view kWriteWarning = u"OfflineEventStore: the offline file could not be written: ";
constexpr std::u16string_view kReadWarning = u"OfflineEventStore: the offline file could not be read to its end; it is kept: ";
constexpr std::u16string_view kDeleteWarning = u"OfflineEventStore: the offline file could not be deleted: ";

mr::String StoreText(const std::string& utf8)
{
    return mr::String::FromUtf8(utf8.data(), utf8.size());
}
} // namespace

void OfflineEventStore::ctor()
{
    Base::ctor();
    fileName = TextOf(kFileName);
}

mr::String OfflineEventStore::FilePath()
{
    mr::String folder = OndrelEngine::Application::get_persistentDataPath();
    // Without a data folder there is no store: the name alone would land in the file system's root
    // or the working folder.
    if (mr::String::IsNullOrEmpty(folder))
        return nullptr;
    return mr::String::Concat(folder ? folder : mr::String::Empty(), TextOf(kPathSeparator), fileName ? fileName : mr::String::Empty());
}

bool OfflineEventStore::Append(mr::String body, EventKind kind)
{
    mr::String filePath = FilePath();
    if (!filePath)
    {
        AppServiceRoot::DebugLog(TextOf(kNoFolderNote));
        return false;
    }
    const std::filesystem::path path(filePath.ToUtf8());
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    const int64_t cap = config ? config->maxOfflineBytes : AnalyticsConfig::kDefaultMaxOfflineBytes;
    const int64_t added = static_cast<int64_t>(body ? body.get_Length() : 0) * 2;
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    const int64_t stored = exists ? static_cast<int64_t>(std::filesystem::file_size(path, error)) : 0;
    if (error)
    {
        AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kWriteWarning), StoreText(error.message())));
        return false;
    }
    if (stored + added > cap)
    {
        AppServiceRoot::DebugLog(TextOf(kCapNote));
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::app);
    const std::string line = mr::String::Concat(TextOf(EventKindName(kind)), u" "_ms, body ? body : mr::String::Empty()).ToUtf8() + "\n";
    if (file)
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (!file || !file.flush())
    {
        AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kWriteWarning), FilePath()));
        return false;
    }
    return true;
}

mr::Ref<EventQueue::EventList> OfflineEventStore::TakeAll()
{
    mr::Ref<EventQueue::EventList> events = mr::New<EventQueue::EventList>();
    mr::String filePath = FilePath();
    if (!filePath)
        return events;
    const std::filesystem::path path(filePath.ToUtf8());
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return events;
    std::ifstream file(path, std::ios::binary);
    std::string contents;
    if (file)
        contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file && !file.eof())
    {
        AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kReadWarning), FilePath()));
        return events;
    }
    file.close();
    try
    {
        const float now = OndrelEngine::Time::get_time();
        size_t start = 0;
        while (start < contents.size())
        {
            size_t end = contents.find('\n', start);
            if (end == std::string::npos)
                end = contents.size();
            std::string line = contents.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            EventKind kind;
            mr::String name = StoreText(line.substr(0, space));
            if (!TryParseEventKind(name.View(), kind))
                continue;
            mr::Ref<JsonCodec::Array> list = mr::As<JsonCodec::Array>(JsonCodec::Decode(StoreText(line.substr(space + 1))));
            if (!list)
                continue;
            for (int32_t i = 0; i < list->get_Count(); ++i)
                if (mr::Ref<EventData> data = mr::As<EventData>(list->get_Item(i)))
                    events->Add(QueuedEvent{kind, data, now});
        }
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // What was read so far is replayed; the rest of the file is kept for the next time.
        AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kReadWarning), e.Get()->get_Message()));
        return events;
    }
    std::filesystem::remove(path, error);
    if (error)
        AppServiceRoot::LogWarning(mr::String::Concat(TextOf(kDeleteWarning), StoreText(error.message())));
    return events;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::OfflineEventStore, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "OfflineEventStore");
    MR_FIELD(c, fileName, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, FilePath, mr::Public);
    MR_METHOD(c, Append, mr::Public);
    MR_METHOD(c, TakeAll, mr::Public);
}
