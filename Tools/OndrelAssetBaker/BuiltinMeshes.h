// The engine's primitive meshes, generated: positions, normals, first texture coordinates and
// tangents (w the handedness), 16-bit triangle lists, exact bounds. Names are those of the built-in
// resource table ("Cube.fbx", "Sphere.fbx", ... "pyramid.fbx"). Main thread (they are engine objects).
#pragma once

#include <string>
#include <vector>

class Mesh;

/// The names the generator knows, in the built-in resource table's order.
const std::vector<std::string>& GetBuiltinMeshNames();
/// Fills `mesh` (a new Mesh) with the named primitive and names it; false for an unknown name.
bool BuildBuiltinMesh(const std::string& name, Mesh& mesh);
