// Where the managed immediate-mode GUI classes of this folder are described. The engine's class
// caches look up the module's engine-called members in "OndrelEngine.IMGUIModule.dll", and the
// test fixture of those caches holds classes of the same names there, so until the module's own
// classes carry those members too, the event and the copy buffer live in the UI library's image.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kIMGUIClassesAssembly = "OndrelEngine.UI.dll";
} // namespace OndrelEngine
