#include "Modules/OndrelWebRequest/CloudWebService/RestDownloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace OndrelEngine::CloudWebService
{
namespace
{
constexpr uint32_t kExcludeFromBackup = 10;

} // namespace

bool RestDownloader::MarkDone(bool failed)
{
    if (m_Done.load(std::memory_order_acquire))
        return false;
    m_Failed.store(failed, std::memory_order_release);
    return !m_Done.exchange(true, std::memory_order_acq_rel);
}

void RestDownloader::NotifyListener()
{
    if (m_Listener != nullptr)
        m_Listener->OnRequestDone(*this);
}

void RestDownloader::OnComplete()
{
    if (MarkDone(false))
        NotifyListener();
}

void RestDownloader::OnAbort()
{
    if (MarkDone(true))
        NotifyListener();
}

void RestDownloader::Reset()
{
    m_Failed.store(false, std::memory_order_release);
    m_Done.store(false, std::memory_order_release);
}

RestFileDownloader::~RestFileDownloader()
{
    Abandon();
}

void RestFileDownloader::CloseFile()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    m_Descriptor = -1;
    m_FileOpen = false;
}

bool RestFileDownloader::SetFilePath(const core::string& path)
{
    Abandon();
    m_Written = 0;
    m_Announced = 0;
    m_OpenFailed = false;
    m_FileCreated = false;
    m_Path = path;
    m_TemporaryPath = path;
    m_TemporaryPath.append(EventArchive::kTemporarySuffix);
    size_t end = path.size();
    while (end > 0 && path[end - 1] != '/')
        --end;
    if (end > 1 && !EventArchive::CreateFolderWithParents(core::string(path.c_str(), end - 1, kMemCloudService)))
        return false;
    m_Descriptor = ::open(m_TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    m_FileOpen = m_FileCreated = m_Descriptor >= 0;
    m_OpenFailed = !m_FileOpen;
    return m_FileCreated;
}

size_t RestFileDownloader::OnData(const void* data, size_t length)
{
    if (m_OpenFailed || !m_FileOpen)
        return 0;
    if (m_Written + length > kMaxFileSize)
    {
        ErrorString(Format("Online services: the download into '%s' passed %llu bytes and was stopped",
            EventArchive::LoggableName(std::string_view(m_Path.c_str(), m_Path.size())).c_str(), static_cast<unsigned long long>(kMaxFileSize)));
        m_OpenFailed = true;
        return 0;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t left = length;
    while (left > 0)
    {
        const ssize_t written = ::write(m_Descriptor, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            m_OpenFailed = true;
            break;
        }
        bytes += written;
        left -= static_cast<size_t>(written);
    }
    m_Written += length - left;
    return length - left;
}

bool RestFileDownloader::Commit()
{
    if (!m_FileCreated)
        return false;
    bool good = m_FileOpen && !m_OpenFailed && ::fsync(m_Descriptor) == 0;
    CloseFile();
    if (good && GetFileSystemPtr() != nullptr)
        SetFileFlags(m_TemporaryPath, kExcludeFromBackup, kExcludeFromBackup);
    good = good && ::rename(m_TemporaryPath.c_str(), m_Path.c_str()) == 0;
    if (!good)
        ::unlink(m_TemporaryPath.c_str());
    m_FileCreated = false;
    return good;
}

void RestFileDownloader::Abandon()
{
    CloseFile();
    if (m_FileCreated)
        ::unlink(m_TemporaryPath.c_str());
    m_FileCreated = false;
}

WebFileDownloader::WebFileDownloader() : RestFileDownloader(nullptr)
{
    m_Client.SetDownloadListener(this);
}

bool WebFileDownloader::Start()
{
    bool failed;
    if (m_Body.empty())
    {
        m_Client.SetBody(nullptr, 0);
        failed = m_Client.Get();
    }
    else
    {
        m_Client.SetBody(m_Body.c_str(), m_Body.size());
        failed = m_Client.Post();
    }
    if (failed)
    {
        Abandon();
        MarkDone(true);
    }
    return !failed;
}

void WebFileDownloader::OnComplete()
{
    const uint32_t code = m_Client.GetResponseCode();
    if (code >= 200 && code <= 299)
    {
        if (!Commit())
        {
            RestDownloader::OnAbort();
            return;
        }
    }
    else
        Abandon();
    RestDownloader::OnComplete();
}

void WebFileDownloader::OnAbort()
{
    Abandon();
    RestDownloader::OnAbort();
}
} // namespace OndrelEngine::CloudWebService
