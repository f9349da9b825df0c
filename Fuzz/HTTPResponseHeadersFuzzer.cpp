// HTTP answer heads from outside, line by line as the transfer hands them over, with redirects
// followed as a connection follows them. Input: the request's URL, its method, then header lines
// (each with its line end). A blank line ends an answer; a redirect answer leads to the next
// request, whose answer the following lines give. Nothing may crash; a redirect's request has an
// absolute URL, and after 303 it is a GET without a body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/HTTPResponseHeaders.h"
#include "Platform/Foundation/NSURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    auto nextLine = [&](const char*& at) {
        const char* start = at;
        while (at < end && *at != '\n')
            ++at;
        if (at < end)
            ++at;
        return std::string(start, at);
    };
    const char* at = text;
    const std::string first = nextLine(at);
    NSRef<NSURL> url = NSURL::URLWithString(TrimHeaderText(first.data(), first.size()));
    if (!url)
        url = NSURL::URLWithString("http://fuzz.invalid/a/b?q=1");
    NSRef<NSMutableURLRequest> request = MakeNSRef<NSMutableURLRequest>(url);
    const std::string method = nextLine(at);
    request->SetHTTPMethod(TrimHeaderText(method.data(), method.size()));
    request->SetHTTPBody("body");

    HTTPResponseHeaderReader reader;
    int redirects = 0;
    while (at < end && redirects < 16)
    {
        const std::string line = nextLine(at);
        const HTTPResponseHeaderReader::Line kind = reader.Read(line.data(), line.size());
        if (kind == HTTPResponseHeaderReader::Line::kTooLarge)
            break;
        if (kind != HTTPResponseHeaderReader::Line::kEnd)
            continue;
        if (reader.Status() >= 100 && reader.Status() < 200)
        {
            reader.ClearFields();
            continue;
        }
        NSRef<NSMutableURLRequest> next = MakeRedirectRequest(*request, reader.Status(), reader.Headers());
        if (!next)
            break;
        if (next->URL() == nullptr || next->URL()->Scheme().empty())
            std::abort();
        if (reader.Status() == 303 && (next->HTTPMethod() != "GET" || !next->HTTPBody().empty()))
            std::abort();
        request = next;
        reader.Reset();
        ++redirects;
    }
    return 0;
}
