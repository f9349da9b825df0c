// OndrelEngine.TextAsset's binding and description.
#include "Managed/OndrelEngine/CoreModule/TextAsset.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// The string shows no parameters because this is an instance member, yet the pointer type takes
// the asset first.
mr::String TextAsset::get_text()
{
    return MR_ICALL("OndrelEngine.TextAsset::get_text()", mr::String (*)(mr::Ref<TextAsset>))(mr::Ref<TextAsset>(this));
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::TextAsset, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TextAsset");
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, text);
    // Virtual, so that printing the asset through an object reference gives its text.
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
