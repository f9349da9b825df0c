#include "Game/Util/PersistentObjects.h"

namespace Brelloq
{
void PersistentObjects::Keep(mr::Ref<OndrelEngine::GameObject> gameObject)
{
    OndrelEngine::Object::DontDestroyOnLoad(gameObject);
    S().kept->Add(gameObject);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PersistentObjects, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PersistentObjects");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, kept, mr::Private);
    MR_STATIC_METHOD(c, Keep, mr::Public);
}
