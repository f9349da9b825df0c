#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

AsyncOperation::~AsyncOperation()
{
    if (m_ManagedHandle != 0)
    {
        if (IScriptingObjectServices* services = GetScriptingObjectServices())
            services->ReleaseHandle(m_ManagedHandle);
        m_ManagedHandle = 0;
    }
}

void AsyncOperation::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ONDREL_DELETE(this, m_Label);
}
