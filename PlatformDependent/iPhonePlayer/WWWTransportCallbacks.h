// The callback table through which the shell's web connections report to the web-request
// transport: the transport fills it and installs it once through the shell; the connections
// call it on their connection thread, one call at a time and in order for each request.
#pragma once

#include <cstddef>
#include <cstdint>

struct WWWTransportCallbacks
{
    void (*setResponseStatus)(void* udata, int64_t status);
    void (*addResponseHeader)(void* udata, const char* name, const char* value);
    void (*headersReceived)(void* udata, uint64_t estimatedLength);
    void (*receivedData)(void* udata, const void* bytes, size_t length, uint64_t estimatedLength);
    void (*setError)(void* udata, int64_t code);
    void (*finished)(void* udata);
    void (*uploadProgress)(void* udata, int64_t totalBytesWritten);
    /// The pending upload bytes (null and 0 when none).
    const void* (*getUploadData)(void* udata, size_t* length);
    void (*advanceUpload)(void* udata, size_t count);
};
