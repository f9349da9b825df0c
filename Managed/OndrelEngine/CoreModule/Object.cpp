// Descriptions of the engine-object wrapper classes.
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

using OndrelEngine::kCoreModuleAssembly;

MR_DESCRIBE(OndrelEngine::Object, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Object").Serializable();
    MR_FIELD(c, cachedPtr, mr::Private);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Component, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Component");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Behaviour, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "Behaviour");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::MonoBehaviour, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "MonoBehaviour");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::ScriptableObject, c)
{
    c.Name(kCoreModuleAssembly, "OndrelEngine", "ScriptableObject").Serializable();
    MR_CTOR(c, ctor);
}
