// OndrelEngine.LayerMask's binding and description.
#include "Managed/OndrelEngine/CoreModule/LayerMask.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Binds the layer name lookup to the engine's internal call and describes the one-field mask
// struct to the managed runtime.
int32_t LayerMask::NameToLayer(mr::String layerName)
{
    // The result is a layer number, not a mask: number 8 is the bit 1 << 8 = 256.
    return MR_ICALL("OndrelEngine.LayerMask::NameToLayer(System.String)", int32_t (*)(mr::String))(layerName);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::LayerMask, c)
{
    using OndrelEngine::LayerMask;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "LayerMask");
    MR_FIELD(c, m_Mask, mr::Private);
    // The two conversions share a name, so each is picked by its signature.
    MR_STATIC_METHOD_SIG(c, op_Implicit, mr::Public, int32_t(LayerMask));
    MR_STATIC_METHOD_SIG(c, op_Implicit, mr::Public, LayerMask(int32_t));
    MR_STATIC_METHOD(c, NameToLayer, mr::Public);
}
