// The header lines of HTTP answers as a transfer hands them over, one line per call (status
// line, fields, folded continuations, the blank line that ends them), and the request a redirect
// answer leads to. Plain values: each belongs to the thread of its transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Foundation/NSURL.h"

/// More header bytes than this in one transfer refuse the answer.
inline constexpr size_t kURLConnectionMaximumHeaderBytes = 256 * 1024;

class HTTPResponseHeaderReader
{
public:
    enum class Line
    {
        kStatus,   // "HTTP/…": a new answer begins (its fields start empty)
        kField,    // a field, a folded continuation, or a line without a colon (skipped)
        kEnd,      // the blank line: the answer's head is complete
        kTooLarge, // past kURLConnectionMaximumHeaderBytes: the answer is refused
    };
    /// Reads one line, its line end included.
    Line Read(const char* data, size_t length);
    /// The status of the last status line (0 when it had none).
    int64_t Status() const { return m_Status; }
    const HTTPHeaderFields& Headers() const { return m_Headers; }
    /// Drops the fields of an interim answer (1xx) before the real one.
    void ClearFields() { m_Headers = HTTPHeaderFields(); }
    /// For a new transfer: no status, no fields, no bytes counted.
    void Reset() { *this = HTTPResponseHeaderReader(); }

private:
    int64_t m_Status = 0;
    HTTPHeaderFields m_Headers;
    size_t m_Bytes = 0;
};

/// Header text without its surrounding blanks and line end.
std::string TrimHeaderText(const char* data, size_t length);
/// The absolute URL a "Location" value names, resolved against `base` without its user
/// information; null when the two make no URL.
NSRef<NSURL> ResolveRedirectTarget(NSURL* base, const std::string& location);
/// The request a redirect answer (3xx with a "Location" that makes a URL) leads to: a copy of
/// `request` for the new URL, turned into a GET without a body after 303, and after 301 or 302 of
/// a POST. Null for any other answer.
NSRef<NSMutableURLRequest> MakeRedirectRequest(const NSMutableURLRequest& request, int64_t status, const HTTPHeaderFields& headers);
