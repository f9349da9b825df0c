#include "Managed/OndrelEngine/CoreModule/OndrelException.h"

MR_DESCRIBE(OndrelEngine::OndrelException, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "OndrelException").Serializable();
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
}
