// MeshFilter: the component that names the mesh its game object shows. It hands the mesh to the
// first MeshRenderer of the game object (after load, when a renderer is added later, and with
// mesh 0 before it is destroyed) and tells the game object "OnMeshFilterChanged". Main thread.
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;
class MessageIdentifier;

extern MessageIdentifier kMeshFilterChanged;

class MeshFilter : public Component
{
public:
    explicit MeshFilter(MemLabelId label);
    ~MeshFilter() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    void AfterLoad(int mode) override;
    /// The renderer's mesh becomes 0 before the filter goes; the game object hears of it.
    void WillDestroyComponent() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(MeshFilter)

    int32_t GetMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    void SetMesh(Mesh* mesh);
    void SetMeshInstanceID(int32_t id);
    /// Gives the first MeshRenderer of the game object this filter's mesh, then sends
    /// "OnMeshFilterChanged" (with or without a renderer). Nothing without a game object.
    void AssignMeshToRenderer();

    static void InitializeClass();
    static void CleanupClass();

private:
    PPtr<Mesh> m_Mesh;
};
