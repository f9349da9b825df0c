// The demo's rendering-API probe: at the end of its first frame it builds a mesh from script
// (vertices, normals, texture coordinates, triangles, bounds) and reads it back; makes a
// material on its renderer's shader with the main colour set by name and then by property id;
// renders the `spyglass` camera (disabled, so only this draws it) into a temporary render texture
// and reads it into a new texture (ReadPixels, Apply); gives that texture to the material and the
// material to its renderer; then blits the texture into a second render texture, draws a GL quad
// with the `colored` material into a third, and writes and reads back the ambient sky colour,
// reading each picture back against what it should hold (within 2 of 255). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Shipwright : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Shipwright, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::GameObject> spyglass; // a disabled camera's object
    mr::Ref<OndrelEngine::Material> colored;    // an unlit vertex-colour material for GL drawing

    void ctor() { Base::ctor(); }
    mr::Ref<System::Collections::IEnumerator> Start();
    mr::Ref<OndrelEngine::Mesh> m_Hull;
    mr::Ref<OndrelEngine::Material> m_Paint;
    mr::Ref<OndrelEngine::Texture2D> m_Canvas;
};
} // namespace Brelloq::Demo
