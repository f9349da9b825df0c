// The name of the text rendering module's assembly image ("OndrelEngine.TextRenderingModule.dll"),
// shared by its class descriptions: fonts, the text generator, its settings and result records.
#pragma once

namespace OndrelEngine
{
inline constexpr const char* kTextRenderingModuleAssembly = "OndrelEngine.TextRenderingModule.dll";
} // namespace OndrelEngine
