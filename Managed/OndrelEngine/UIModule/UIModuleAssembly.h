// The name of the canvas module's assembly image ("OndrelEngine.UIModule.dll"), shared by its
// class descriptions: the engine's canvas, canvas renderer and the UI vertex record.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kUIModuleAssembly = "OndrelEngine.UIModule.dll";
} // namespace OndrelEngine
