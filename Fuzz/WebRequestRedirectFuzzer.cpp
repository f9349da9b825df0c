// Runs a web request whose every leg answers with a fuzzed response record, so the redirect
// decision sees arbitrary statuses and headers: lines of "status" or "Name: value", a blank line
// between the records of successive legs. The request must end in a done state with a code
// that fits its status, whatever the records say, within the redirect limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestTransport.h"

namespace
{
struct Record
{
    int64_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A transport that completes each leg at once with the next record.
class RecordTransport : public OndrelWebRequestTransport
{
public:
    explicit RecordTransport(std::vector<Record> records) : m_Records(std::move(records)) {}
    void Abort() override { m_Aborted = true; }
    void ReleaseConnection() override {}
    void CancelConnection() override {}
    int32_t GetError() override { return m_Aborted ? 17 : 0; }
    int32_t Send(const WebRequestSendParameters& parameters) override
    {
        if (m_Aborted)
            return 17;
        const Record record = m_Next < m_Records.size() ? m_Records[m_Next++] : Record{200, {}};
        m_Status = record.status;
        parameters.response->SetStatusCode(record.status);
        for (const auto& header : record.headers)
            parameters.request->AddResponseHeader(*parameters.response, header.first.c_str(), header.second.c_str());
        return 0;
    }
    int32_t GetErrorForResponse() override { return m_Status >= 400 ? 10 : GetError(); }
    int64_t GetResponseCode() override { return m_Status; }
    bool IsLocal() override { return true; }

private:
    std::vector<Record> m_Records;
    size_t m_Next = 0;
    int64_t m_Status = 0;
    bool m_Aborted = false;
};

class RecordRequest : public OndrelWebRequest
{
public:
    explicit RecordRequest(std::vector<Record> records) : m_Records(std::move(records)) {}
    OndrelWebRequestTransport* CreateTransport() override { return ONDREL_NEW(RecordTransport, kMemWebRequest)(m_Records); }

private:
    std::vector<Record> m_Records;
};

std::vector<Record> ParseRecords(std::string_view input)
{
    std::vector<Record> records(1);
    size_t start = 0;
    while (start <= input.size() && records.size() <= 64)
    {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty())
        {
            records.emplace_back();
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            records.back().status = std::strtoll(std::string(line).c_str(), nullptr, 10);
        else
            records.back().headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
        if (end == input.size())
            break;
    }
    return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OndrelWebRequestManager& manager = [] () -> OndrelWebRequestManager& {
        OndrelWebRequestManager& made = GetOrCreateOndrelWebRequestManager();
        made.Start();
        return made;
    }();
    (void)manager;
    RecordRequest* request = ONDREL_NEW(RecordRequest, kMemWebRequest)(ParseRecords(std::string_view(reinterpret_cast<const char*>(data), size)));
    request->SetUrl("http://127.0.0.1/start");
    // Without a job system every step runs on this thread, so the request is done on return.
    if (request->Begin() != 0 || !request->IsDone())
        std::abort();
    const int32_t error = request->GetError();
    const int32_t state = request->GetState();
    if (state == OndrelWebRequest::kStateHttpError && error != 10)
        std::abort();
    if (request->GetRedirectCount() > OndrelWebRequest::kDefaultRedirectLimit + 1)
        std::abort();
    request->Release();
    return 0;
}
