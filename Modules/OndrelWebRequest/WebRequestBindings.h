// The natives of the managed web-request module's internal calls: the managed OndrelWebRequest,
// DownloadHandler, DownloadHandlerBuffer, UploadHandler and UploadHandlerRaw keep their engine
// object's address in their first field. Instance calls on a managed object without one raise
// ArgumentNullException for "_ondrel_self". Main thread (releases also on the finaliser thread).
#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class OndrelWebRequest;

namespace WebRequestBindings
{
/// What BeginWebRequest does for a request: the managed async operation, or null when the
/// request was aborted before it began; other refusals raise InvalidOperationException.
ScriptingObjectPtr BeginWebRequest(OndrelWebRequest& request);

ScriptingObjectPtr OndrelWebRequest_GetWebErrorString(int32_t code);
void* OndrelWebRequest_Create();
void OndrelWebRequest_Release(ScriptingObjectPtr self);
ScriptingObjectPtr OndrelWebRequest_BeginWebRequest(ScriptingObjectPtr self);
void OndrelWebRequest_Abort(ScriptingObjectPtr self);
int32_t OndrelWebRequest_SetMethod(ScriptingObjectPtr self, int32_t method);
int32_t OndrelWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingObjectPtr method);
int32_t OndrelWebRequest_GetError(ScriptingObjectPtr self);
ScriptingObjectPtr OndrelWebRequest_GetUrl(ScriptingObjectPtr self);
int32_t OndrelWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingObjectPtr url);
int64_t OndrelWebRequest_get_responseCode(ScriptingObjectPtr self);
bool OndrelWebRequest_get_isModifiable(ScriptingObjectPtr self);
bool OndrelWebRequest_get_isDone(ScriptingObjectPtr self);
bool OndrelWebRequest_get_isNetworkError(ScriptingObjectPtr self);
bool OndrelWebRequest_get_isHttpError(ScriptingObjectPtr self);
int32_t OndrelWebRequest_SetChunked(ScriptingObjectPtr self, bool chunked);
int32_t OndrelWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr value);
ScriptingObjectPtr OndrelWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingObjectPtr name);
ScriptingArrayPtr OndrelWebRequest_GetResponseHeaderKeys(ScriptingObjectPtr self);
int32_t OndrelWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
int32_t OndrelWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);

void DownloadHandler_Release(ScriptingObjectPtr self);
ScriptingObjectPtr DownloadHandler_GetContentType(ScriptingObjectPtr self);
ScriptingArrayPtr DownloadHandler_InternalGetByteArray(ScriptingObjectPtr self);
void* DownloadHandlerBuffer_Create(ScriptingObjectPtr managed);
void UploadHandler_Release(ScriptingObjectPtr self);
void* UploadHandlerRaw_Create(ScriptingObjectPtr managed, ScriptingArrayPtr data);
void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingObjectPtr type);
} // namespace WebRequestBindings
