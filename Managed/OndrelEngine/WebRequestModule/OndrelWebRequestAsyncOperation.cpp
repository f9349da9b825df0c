#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequestAsyncOperation.h"

#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"
#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"

MR_DESCRIBE(OndrelEngine::Networking::OndrelWebRequestAsyncOperation, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "OndrelWebRequestAsyncOperation");
    MR_FIELD(c, originRequest, mr::Internal);
}
