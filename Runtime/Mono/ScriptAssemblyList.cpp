/*
 * Builds the sorted list of script assembly names, without duplicates, from the images in the
 * managed class registry.
 */
#include "Runtime/Mono/ScriptAssemblyList.h"

#include <algorithm>

#include "Platform/ManagedRuntime/ManagedRuntime.h"

std::vector<std::string> GetBuildScriptAssemblyNames()
{
    // Has to come first: the loop below sees only what the registry holds by then.
    mr::RunPendingDescriptions();
    std::vector<std::string> names;
    for (mr::ManagedImage* image : mr::ClassRegistry::Get().Images())
        if ((!image->m_Classes.empty() || image->m_Declared) && image->m_Name != mr::kCorlibImageName)
            names.push_back(image->m_Name);
    // 0: the facade, 1: the engine's modules, 2: the rest.
    auto group = [](const std::string& name) { return name == kEngineFacadeAssembly ? 0 : name.rfind("OndrelEngine.", 0) == 0 ? 1 : 2; };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const int ga = group(a);
        const int gb = group(b);
        return ga != gb ? ga < gb : a < b;
    });
    // unique removes only neighbouring duplicates, so it depends on the sort above.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
