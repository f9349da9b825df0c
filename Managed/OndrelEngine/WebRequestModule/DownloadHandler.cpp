#include "Managed/OndrelEngine/WebRequestModule/DownloadHandler.h"

#include "Managed/OndrelEngine/WebRequestModule/WebRequestModuleAssembly.h"

MR_DESCRIBE(OndrelEngine::Networking::DownloadHandler, c)
{
    c.Name(OndrelEngine::Networking::kWebRequestModuleAssembly, "OndrelEngine.Networking", "DownloadHandler");
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_METHOD(c, ReceiveData, mr::Protected).Virtual();
    MR_METHOD(c, ReceiveContentLength, mr::Protected).Virtual();
    MR_METHOD(c, CompleteContent, mr::Protected).Virtual();
    MR_METHOD(c, GetProgress, mr::Protected).Virtual();
}
