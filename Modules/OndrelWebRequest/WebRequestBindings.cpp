/*
 * Carries calls from managed web-request objects to their engine objects and brings the results
 * back as managed values. Create functions return an address for the managed object to keep;
 * instance functions read it back through SelfOrRaise or a check of their own. Release functions
 * give up the wrapper's reference and clear the address, after which further calls on that object
 * raise. BeginWebRequest adds a second pair, an async operation and its wrapper. The macro lines
 * at the end register the functions under their managed names, so a new binding needs a line
 * there.
 */
#include "Modules/OndrelWebRequest/WebRequestBindings.h"

#include <cstring>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestAsyncOperation.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestScriptingClasses.h"
#include "Modules/OndrelWebRequest/UploadHandler.h"
#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace WebRequestBindings
{
namespace
{
// The engine object of `self`: the managed object and its address must both be there.
template <class T>
T& SelfOrRaise(ScriptingObjectPtr self)
{
    void* native = self != nullptr ? Scripting::GetNativePtrFromWrapper(self) : nullptr;
    // The raise has to leave this function, as the next line dereferences native without another
    // test.
    if (native == nullptr)
        Scripting::RaiseArgumentNullException("_ondrel_self");
    // The address is kept as a plain void pointer, so T must be the very type it was stored as; no
    // adjustment between base and derived class happens here.
    return *static_cast<T*>(native);
}

// The view borrows the characters. Passing a view of a temporary, as some setters below do, works
// because the temporary lives until the whole call has returned; a view kept longer would dangle.
std::string_view View(const core::string& text)
{
    return std::string_view(text.c_str(), text.size());
}
} // namespace

ScriptingObjectPtr BeginWebRequest(OndrelWebRequest& request)
{
    if (!request.IsModifiable())
        Scripting::RaiseInvalidOperationException("OndrelWebRequest has already been sent; cannot begin sending the request again");
    OndrelWebRequestScriptingClasses* classes = OndrelWebRequestScriptingClasses::Get();
    OndrelWebRequestAsyncOperation* operation = ONDREL_NEW(OndrelWebRequestAsyncOperation, kMemWebRequest)(&request);
    // The operation is attached before Begin, so it is already in place when the request starts to
    // work.
    request.SetAsyncOperation(operation);
    const int32_t code = request.Begin();
    if (code == kWebErrorOK || code == kWebErrorOKCached)
    {
        ScriptingObjectPtr wrapper = classes != nullptr && classes->asyncOperation != nullptr ? Scripting::NewObject(classes->asyncOperation) : nullptr;
        if (wrapper == nullptr)
        {
            operation->Release(); // the request still completes; nobody waits on it
            return nullptr;
        }
        // The wrapper takes over this reference; its finaliser gives it back.
        Scripting::SetCachedNativePtr(wrapper, static_cast<AsyncOperation*>(operation));
        operation->SetScriptingObject(wrapper);
        return wrapper;
    }
    // Begin refused, so no wrapper will take this reference over and it is given up here.
    operation->Release();
    if (code == kWebErrorAborted)
        return nullptr;
    // A code outside the table still gets a text.
    const char* text = GetWebErrorString(code);
    // The text goes in through %s, so percent signs in it are not read as formats. Code 5 raises
    // its own text; code 40 has none and gets the text of code 2.
    Scripting::RaiseInvalidOperationException("%s", text != nullptr ? text : GetWebErrorString(kWebErrorUnknown));
}

ScriptingObjectPtr OndrelWebRequest_GetWebErrorString(int32_t code)
{
    const char* text = GetWebErrorString(code);
    // Codes 0 and 1 are not errors and have no text, so they give a managed null, as do codes
    // above 38.
    return text != nullptr ? Scripting::NewString(text) : nullptr;
}

void* OndrelWebRequest_Create()
{
    return OndrelWebRequest::Create();
}

void OndrelWebRequest_Release(ScriptingObjectPtr self)
{
    SelfOrRaise<OndrelWebRequest>(self).Release();
    // Clearing the address makes a second release raise instead of dropping a reference the
    // wrapper no longer owns.
    Scripting::SetCachedNativePtr(self, nullptr);
}

ScriptingObjectPtr OndrelWebRequest_BeginWebRequest(ScriptingObjectPtr self)
{
    return BeginWebRequest(SelfOrRaise<OndrelWebRequest>(self));
}

void OndrelWebRequest_Abort(ScriptingObjectPtr self)
{
    SelfOrRaise<OndrelWebRequest>(self).Abort();
}

int32_t OndrelWebRequest_SetMethod(ScriptingObjectPtr self, int32_t method)
{
    return SelfOrRaise<OndrelWebRequest>(self).SetMethod(method);
}

int32_t OndrelWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingObjectPtr method)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    // Tested before the string is converted, so a request already sent gives 31 whatever the
    // argument holds. SetUrl and InternalSetRequestHeader keep the same order.
    if (!request.IsModifiable())
        return kWebErrorCannotModifyRequest;
    return request.SetCustomMethod(View(Scripting::StringArgument(method)));
}

int32_t OndrelWebRequest_GetError(ScriptingObjectPtr self)
{
    return SelfOrRaise<OndrelWebRequest>(self).GetError();
}

ScriptingObjectPtr OndrelWebRequest_GetUrl(ScriptingObjectPtr self)
{
    return Scripting::NewString(SelfOrRaise<OndrelWebRequest>(self).GetUrl().c_str());
}

int32_t OndrelWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingObjectPtr url)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    if (!request.IsModifiable())
        return kWebErrorCannotModifyRequest;
    return request.SetUrl(View(Scripting::StringArgument(url)));
}

int64_t OndrelWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return SelfOrRaise<OndrelWebRequest>(self).GetResponseCode();
}

bool OndrelWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    return SelfOrRaise<OndrelWebRequest>(self).IsModifiable();
}

bool OndrelWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return SelfOrRaise<OndrelWebRequest>(self).IsDone();
}

bool OndrelWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    return SelfOrRaise<OndrelWebRequest>(self).IsNetworkError();
}

bool OndrelWebRequest_get_isHttpError(ScriptingObjectPtr self)
{
    return SelfOrRaise<OndrelWebRequest>(self).IsHttpError();
}

int32_t OndrelWebRequest_SetChunked(ScriptingObjectPtr self, bool chunked)
{
    return SelfOrRaise<OndrelWebRequest>(self).SetChunked(chunked);
}

int32_t OndrelWebRequest_InternalSetRequestHeader(ScriptingObjectPtr self, ScriptingObjectPtr name, ScriptingObjectPtr value)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    if (!request.IsModifiable())
        return kWebErrorCannotModifyRequest;
    const core::string nameText = Scripting::StringArgument(name);
    const core::string valueText = Scripting::StringArgument(value);
    return request.SetRequestHeader(View(nameText), View(valueText));
}

ScriptingObjectPtr OndrelWebRequest_GetResponseHeader(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    core::string value(kMemWebRequest);
    // When the request reports no such header the result is null; a header with an empty value
    // gives an empty string.
    if (!request.GetResponseHeader(View(Scripting::StringArgument(name)), value))
        return nullptr;
    return Scripting::NewStringWithLength(value.c_str(), value.size());
}

ScriptingArrayPtr OndrelWebRequest_GetResponseHeaderKeys(ScriptingObjectPtr self)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    dynamic_array<core::string> keys(kMemWebRequest);
    if (!request.GetResponseHeaderKeys(keys))
        return nullptr;
    ScriptingArrayPtr array = Scripting::NewArray(GetCommonScriptingClasses().string, sizeof(ScriptingObjectPtr), keys.size());
    // The null test sits in the loop condition: when the array cannot be made, nothing is written
    // and null is returned.
    for (size_t i = 0; array != nullptr && i < keys.size(); ++i)
        Scripting::SetArrayElement(array, i, Scripting::NewStringWithLength(keys[i].c_str(), keys[i].size()));
    return array;
}

int32_t OndrelWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    // Unlike self, the handler may be null and is then passed on as null. A wrapper whose handler
    // was released has a cleared address and so counts as null too.
    return request.SetUploadHandler(handler != nullptr ? static_cast<UploadHandler*>(Scripting::GetNativePtrFromWrapper(handler)) : nullptr);
}

int32_t OndrelWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    OndrelWebRequest& request = SelfOrRaise<OndrelWebRequest>(self);
    return request.SetDownloadHandler(handler != nullptr ? static_cast<DownloadHandler*>(Scripting::GetNativePtrFromWrapper(handler)) : nullptr);
}

void DownloadHandler_Release(ScriptingObjectPtr self)
{
    SelfOrRaise<DownloadHandler>(self).Release();
    Scripting::SetCachedNativePtr(self, nullptr);
}

ScriptingObjectPtr DownloadHandler_GetContentType(ScriptingObjectPtr self)
{
    const core::string type = SelfOrRaise<DownloadHandler>(self).GetContentType();
    return Scripting::NewStringWithLength(type.c_str(), type.size());
}

ScriptingArrayPtr DownloadHandler_InternalGetByteArray(ScriptingObjectPtr self)
{
    // The check is written out because a destroyed handler raises a different exception here, with
    // its own message, not the one from SelfOrRaise.
    DownloadHandler* handler = self != nullptr ? static_cast<DownloadHandler*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    if (handler == nullptr)
        Scripting::RaiseNullException("DownloadHandler has already been destroyed");
    // One copy, straight into the managed array, with the data held still while it is made.
    ScriptingArrayPtr array = nullptr;
    handler->VisitData(
        [](const uint8_t* data, size_t length, void* user) {
            // One byte per element; without data the array has length 0 and the copy is skipped.
            ScriptingArrayPtr made = Scripting::NewArray(GetCommonScriptingClasses().byteType, 1, length);
            if (made != nullptr && data != nullptr && length > 0)
                std::memcpy(Scripting::GetArrayElementAddress(made, 0, 1), data, length);
            *static_cast<ScriptingArrayPtr*>(user) = made;
        },
        &array);
    return array;
}

void* DownloadHandlerBuffer_Create(ScriptingObjectPtr managed)
{
    // Stored as DownloadHandler*, the type the instance calls cast back to, since a void pointer
    // forgets which class it came from.
    return static_cast<DownloadHandler*>(DownloadHandlerBuffer::Create(managed));
}

void UploadHandler_Release(ScriptingObjectPtr self)
{
    SelfOrRaise<UploadHandler>(self).Release();
    Scripting::SetCachedNativePtr(self, nullptr);
}

void* UploadHandlerRaw_Create(ScriptingObjectPtr managed, ScriptingArrayPtr data)
{
    const size_t length = Scripting::GetArraySizeOrZero(data);
    // An empty array has no element 0 to take the address of, so null goes on instead and Create
    // makes a handler without data.
    const void* bytes = length > 0 ? Scripting::GetArrayElementAddress(data, 0, 1) : nullptr;
    // Create copies the bytes before it returns, so the handler does not depend on the managed
    // array afterwards. A failed copy gives null, which the cast keeps.
    return static_cast<UploadHandler*>(UploadHandlerRaw::Create(managed, bytes, length));
}

void UploadHandlerRaw_InternalSetContentType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    UploadHandler& handler = SelfOrRaise<UploadHandler>(self);
    const core::string text = Scripting::StringArgument(type);
    handler.SetContentType(text.c_str(), text.size());
}
} // namespace WebRequestBindings

// Each line builds its names from the pair: UploadHandlerRaw and Create register
// WebRequestBindings::UploadHandlerRaw_Create as
// "OndrelEngine.Networking.UploadHandlerRaw::Create". The function therefore has to be named
// class, underscore, method, or the line does not compile.
#define ONDREL_WEB_REQUEST_CALL(className, method) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_##className##_##method, "OndrelEngine.Networking." #className "::" #method, \
        &WebRequestBindings::className##_##method)
ONDREL_WEB_REQUEST_CALL(DownloadHandler, InternalGetByteArray);
ONDREL_WEB_REQUEST_CALL(DownloadHandler, GetContentType);
ONDREL_WEB_REQUEST_CALL(DownloadHandler, Release);
ONDREL_WEB_REQUEST_CALL(DownloadHandlerBuffer, Create);
// The get_ prefix is part of the managed name, as property getters are named that way.
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, get_isDone);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, get_isHttpError);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, get_isModifiable);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, get_isNetworkError);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, get_responseCode);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, Create);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, GetResponseHeader);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, GetUrl);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, GetWebErrorString);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, GetResponseHeaderKeys);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, Abort);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, Release);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, GetError);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, InternalSetRequestHeader);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, SetChunked);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, SetCustomMethod);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, SetDownloadHandler);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, SetMethod);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, SetUploadHandler);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, SetUrl);
ONDREL_WEB_REQUEST_CALL(OndrelWebRequest, BeginWebRequest);
ONDREL_WEB_REQUEST_CALL(UploadHandler, Release);
ONDREL_WEB_REQUEST_CALL(UploadHandlerRaw, Create);
ONDREL_WEB_REQUEST_CALL(UploadHandlerRaw, InternalSetContentType);
#undef ONDREL_WEB_REQUEST_CALL
