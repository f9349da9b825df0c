/*
 * Passes a posted text straight to the one registered receiver, within the caller's own call.
 */
#include "Game/App/MessageSink.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void MessageSink::Post(mr::String message)
{
    // The handler is read once into a local, so a receiver that replaces it while running affects
    // only later posts.
    if (mr::Ref<System::Action<mr::String>> handler = S().handler)
        handler->Invoke(message);
    else
        OndrelEngine::Debug::LogError(u"MessageSink: a message was posted without a receiver"_ms);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MessageSink, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MessageSink");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, handler, mr::Private);
    MR_STATIC_METHOD(c, SetHandler, mr::Public);
    MR_STATIC_METHOD(c, Post, mr::Public);
}
