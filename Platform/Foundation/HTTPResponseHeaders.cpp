/*
 * Turns the raw header lines of a transfer into a status and a set of fields, and builds the
 * follow-up request when the answer is a redirect. Read keeps its state between calls, so lines
 * must arrive in order and Reset must come before the next transfer. MakeRedirectRequest then
 * takes the status and fields and has ResolveRedirectTarget join the location to the old URL.
 */
#include "Platform/Foundation/HTTPResponseHeaders.h"

#include <cstdlib>
#include <cstring>

#include "Platform/Foundation/CurlLibrary.h"

HTTPResponseHeaderReader::Line HTTPResponseHeaderReader::Read(const char* data, size_t length)
{
    // The count runs over all lines until Reset, so neither a new status line nor ClearFields
    // restarts it.
    m_Bytes += length;
    if (m_Bytes > kURLConnectionMaximumHeaderBytes)
        return Line::kTooLarge;
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
    {
        // The number after the first space; strtol stops at the line's end (the transfer ends
        // each line with one), and saturates instead of overflowing.
        const char* space = static_cast<const char*>(std::memchr(data, ' ', length));
        const std::string rest = space != nullptr ? std::string(space + 1, static_cast<size_t>(data + length - space - 1)) : std::string();
        // "HTTP/1.1 404 Not Found" leaves "404 Not Found" after the space, which reads as 404.
        m_Status = space != nullptr ? std::strtol(rest.c_str(), nullptr, 10) : 0;
        m_Headers = HTTPHeaderFields();
        return Line::kStatus;
    }
    const std::string line = TrimHeaderText(data, length);
    if (line.empty())
        return Line::kEnd;
    // Tested on the raw data, as trimming has removed the leading blank; a non-empty trimmed line
    // guarantees that data[0] exists. A continuation before any field is dropped.
    if (data[0] == ' ' || data[0] == '\t')
    {
        if (!m_Headers.Empty())
            m_Headers.Add(m_Headers.Fields().back().first, line); // a folded line continues the last field
        return Line::kField;
    }
    // The first colon splits the line, so later ones, as in a time or a port, stay in the value.
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
        m_Headers.Add(TrimHeaderText(line.data(), colon), TrimHeaderText(line.data() + colon + 1, line.size() - colon - 1));
    return Line::kField;
}

std::string TrimHeaderText(const char* data, size_t length)
{
    size_t begin = 0;
    size_t end = length;
    while (begin < end && (data[begin] == ' ' || data[begin] == '\t'))
        ++begin;
    while (end > begin && (data[end - 1] == '\r' || data[end - 1] == '\n' || data[end - 1] == ' ' || data[end - 1] == '\t'))
        --end;
    return std::string(data + begin, end - begin);
}

NSRef<NSURL> ResolveRedirectTarget(NSURL* base, const std::string& location)
{
    // libcurl parses and joins the URLs; without it there is no target.
    const CurlLibrary* curl = GetCurlLibrary();
    if (curl == nullptr)
        return NSRef<NSURL>();
    CURLU* handle = curl->url();
    NSRef<NSURL> target;
    // Setting a URL on a handle that already holds one resolves it against the first: path "/x/y"
    // with "z" gives "/x/z".
    if (handle && curl->url_set(handle, CURLUPART_URL, base->LoggableString().c_str(), 0) == CURLUE_OK
        && curl->url_set(handle, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl->url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
        {
            target = NSURL::URLWithString(text);
            curl->free(text);
        }
    }
    curl->url_cleanup(handle);
    return target;
}

NSRef<NSMutableURLRequest> MakeRedirectRequest(const NSMutableURLRequest& request, int64_t status, const HTTPHeaderFields& headers)
{
    if (status < 300 || status >= 400 || request.URL() == nullptr)
        return NSRef<NSMutableURLRequest>();
    const std::string* location = headers.Find("Location");
    if (location == nullptr)
        return NSRef<NSMutableURLRequest>();
    NSRef<NSURL> target = ResolveRedirectTarget(request.URL(), *location);
    if (!target)
        return NSRef<NSMutableURLRequest>();
    NSRef<NSMutableURLRequest> next = request.Copy();
    next->SetURL(target);
    // 303 changes any method to GET, 301 and 302 only POST; other codes such as 307 keep method
    // and body.
    if (status == 303 || ((status == 301 || status == 302) && next->HTTPMethod() == "POST"))
    {
        next->SetHTTPMethod("GET");
        next->SetHTTPBody(std::string());
        next->SetHTTPBodyStream(nullptr);
    }
    return next;
}
