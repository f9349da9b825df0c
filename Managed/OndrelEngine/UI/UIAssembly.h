// The name of the UI library's assembly image and its managed namespace, shared by its class
// descriptions.
#pragma once

namespace OndrelEngine::UI
{
inline constexpr const char* kUIAssembly = "OndrelEngine.UI.dll";
inline constexpr const char* kUINamespace = "OndrelEngine.UI";
} // namespace OndrelEngine::UI
