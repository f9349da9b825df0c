// The script assemblies of this build in the order a bundle lists them: the one list from which
// the data-folder writer writes the script manager's assembly names and the metadata writer the
// metadata file's. Any thread, after the managed class descriptions have run.
#pragma once

#include <string>
#include <vector>

// The assembly scripts name for the engine API; the bridge finds its classes in the assemblies
// listed after it, so it comes first.
inline constexpr const char* kEngineFacadeAssembly = "OndrelEngine.dll";

/// The facade, then the engine's modules ("OndrelEngine.*"), then every other assembly compiled
/// into this program (the game's and the demo's scripts), each group in name order. The core
/// library is not listed: the runtime always has it.
std::vector<std::string> GetBuildScriptAssemblyNames();
