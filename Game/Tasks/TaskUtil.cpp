/*
 * Registers the null-tolerant task helpers with the managed runtime as public static methods;
 * their bodies are inline in the header.
 */
#include "Game/Tasks/TaskUtil.h"

MR_DESCRIBE(Brelloq::TaskUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TaskUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, IsRunning, mr::Public);
    MR_STATIC_METHOD(c, IsRunningState, mr::Public);
    MR_STATIC_METHOD(c, StopIfRunning, mr::Public);
}
