// The game assembly's image and namespace names, shared by the class descriptions of Game/.
#pragma once

namespace Brelloq
{
inline constexpr const char* kGameAssembly = "Game.dll";
inline constexpr const char* kGameNamespace = "Brelloq";
} // namespace Brelloq
