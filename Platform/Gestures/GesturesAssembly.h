// The gesture kit's managed assembly and namespace names, shared by the class descriptions of
// Platform/Gestures/.
#pragma once

namespace Gestures
{
inline constexpr const char* kGesturesAssembly = "Gestures.dll";
inline constexpr const char* kGesturesNamespace = "Gestures";
} // namespace Gestures
