// The name of the web-request module's assembly image ("OndrelEngine.OndrelWebRequestModule.dll"),
// shared by its class descriptions.
#pragma once

namespace OndrelEngine::Networking
{
inline constexpr const char* kWebRequestModuleAssembly = "OndrelEngine.OndrelWebRequestModule.dll";
} // namespace OndrelEngine::Networking
