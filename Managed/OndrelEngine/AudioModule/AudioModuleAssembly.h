// The name of the audio module's assembly image ("OndrelEngine.AudioModule.dll"), shared by its
// class descriptions: clips, listeners, sources, the audio settings and the add-on manager.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kAudioModuleAssembly = "OndrelEngine.AudioModule.dll";
} // namespace OndrelEngine
