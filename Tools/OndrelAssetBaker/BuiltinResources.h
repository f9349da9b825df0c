// The built-in resources file ("Library/ondrel default resources" to the engine): the entries of
// the engine's built-in resource table the baker has content for, at the table's file ids: the
// baked shaders whose asset names the table lists and the generated primitive meshes. Entries
// without content stay absent (looking them up keeps its "could not be loaded" error). Needs the
// engine running; main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/OndrelAssetBaker/ShaderBaker.h"

class Object;

struct BuiltinResourcesContent
{
    std::vector<uint8_t> file;          // the serialized file
    std::vector<std::string> written;   // "<file id> <name>" of every object, in file-id order
    std::vector<std::string> absent;    // the table's names left out
};

/// An object made elsewhere that the file holds at its file id (the data-folder writer's built-in
/// font and its atlas): written by its own transfer, its references to the other such objects as
/// references within the file. It fills the table's entry of that id, if any.
struct BuiltinResourcesObject
{
    Object* object;
    int64_t fileID;
    std::string name; // for the written list
    // Not written: a stand-in for an entry the file holds anyway (a baked shader), so that the
    // given objects' references to it are references to that entry.
    bool referenceOnly = false;
};

/// The file of the table's entries from `shaders`, the mesh generator and `objects`.
BuiltinResourcesContent BuildBuiltinResources(const std::vector<BakedShader>& shaders, const std::vector<BuiltinResourcesObject>& objects = {});
/// Whether the built-in table lists the asset name as a shader (such shaders live in the file).
bool IsBuiltinTableShader(const std::string& assetName);
