// The name of the immediate-mode GUI module's assembly image ("OndrelEngine.IMGUIModule.dll"),
// where the engine's class caches look up the module's engine-called members.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kIMGUIModuleAssembly = "OndrelEngine.IMGUIModule.dll";
} // namespace OndrelEngine
