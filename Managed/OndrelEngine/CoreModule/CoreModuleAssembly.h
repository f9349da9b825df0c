// The name of the core module's assembly image, shared by its class descriptions.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kCoreModuleAssembly = "OndrelEngine.CoreModule.dll";
} // namespace OndrelEngine
