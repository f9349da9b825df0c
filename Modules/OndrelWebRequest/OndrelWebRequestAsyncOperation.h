// The async operation a script waits on for a web request: done once the request ended; its
// completion runs on the main thread, once, from the request's last step.
#pragma once

#include "Runtime/Misc/AsyncOperation.h"

class OndrelWebRequest;

class OndrelWebRequestAsyncOperation : public AsyncOperation
{
public:
    /// Holds one reference on the request.
    explicit OndrelWebRequestAsyncOperation(OndrelWebRequest* request);
    ~OndrelWebRequestAsyncOperation() override;

    bool IsDone() override;
    float GetProgress() override;
    /// The base completion (native callback, managed completion event), then lets the request go.
    void InvokeCoroutine() override;

    OndrelWebRequest* GetRequest() const { return m_Request; }

private:
    OndrelWebRequest* m_Request;
};
