/*
 * Turns a material kind into a method name and asks the scripted pipeline's object for that
 * material, giving null when the kind is outside the table or no pipeline is set.
 */
#include "Runtime/Shaders/BuiltinDefaultMaterials.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/Shaders/Material.h"

namespace BuiltinDefaultMaterialsDetail
{
// Indexed by the kind's value, so the order must follow the enum's.
const char* const kMethodNames[kBuiltinDefaultMaterialKindCount] = {"GetDefaultMaterial", "GetDefaultParticleMaterial", "GetDefaultLineMaterial",
    "GetDefaultTerrainMaterial", "GetDefaultUIMaterial", "GetDefaultUIOverdrawMaterial", "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial"};
} // namespace BuiltinDefaultMaterialsDetail

Material* GetBuiltinDefaultMaterial(uint32_t kind)
{
    // The kind is unsigned, so this one test keeps the table index in range.
    if (kind >= kBuiltinDefaultMaterialKindCount)
        return nullptr;
    // Without a pipeline reference no managed code runs.
    GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (settings == nullptr || settings->m_CustomRenderPipeline.instanceID == 0)
        return nullptr;
    // The getter answers only engine materials.
    return static_cast<Material*>(CallScriptablePipelineMaterialGetter(BuiltinDefaultMaterialsDetail::kMethodNames[kind]));
}
