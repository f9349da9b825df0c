// OndrelEngine.Networking.OndrelWebRequestAsyncOperation: what a script waits on for a web
// request. The engine makes it (without a constructor) when the request begins.
#pragma once

#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"

namespace OndrelEngine::Networking
{
class OndrelWebRequestAsyncOperation : public OndrelEngine::AsyncOperation
{
    MR_CLASS(OndrelWebRequestAsyncOperation, OndrelEngine::AsyncOperation)
};
} // namespace OndrelEngine::Networking
