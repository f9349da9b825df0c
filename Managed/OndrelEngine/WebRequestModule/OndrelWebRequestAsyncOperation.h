// OndrelEngine.Networking.OndrelWebRequestAsyncOperation: what a script waits on for a web
// request. The engine makes it (without a constructor) when the request begins; SendRequest then
// records the request it belongs to. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"

namespace OndrelEngine::Networking
{
class OndrelWebRequest;

class OndrelWebRequestAsyncOperation : public OndrelEngine::AsyncOperation
{
    MR_CLASS(OndrelWebRequestAsyncOperation, OndrelEngine::AsyncOperation)
public:
    mr::Ref<OndrelWebRequest> originRequest; // the request that was sent
};
} // namespace OndrelEngine::Networking
