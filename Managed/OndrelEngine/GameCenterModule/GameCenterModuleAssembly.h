// The name of the Game Center module's assembly image ("OndrelEngine.GameCenterModule.dll") and
// its two namespaces, shared by its class descriptions.
#pragma once

namespace OndrelEngine::SocialPlatforms
{
inline constexpr const char* kGameCenterModuleAssembly = "OndrelEngine.GameCenterModule.dll";
inline constexpr const char* kSocialNamespace = "OndrelEngine.SocialPlatforms";
inline constexpr const char* kGameCenterNamespace = "OndrelEngine.SocialPlatforms.GameCenter";
} // namespace OndrelEngine::SocialPlatforms
