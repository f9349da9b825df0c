/*
 * Keeps the mesh id held by a MeshRenderer equal to the one stored in the filter beside it.
 * Loading, setting a mesh and the arrival of another component all end in AssignMeshToRenderer,
 * which looks the renderer up anew, so no pointer to it is kept. Destruction takes its own path,
 * writing id 0 instead. The name conversion and the component callback are registered in
 * InitializeClass, which is handed over through the class record attached during static
 * initialisation.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/TransferNameConversions.h"

MessageIdentifier kMeshFilterChanged("OnMeshFilterChanged", MessageIdentifier::kNoOptions);

namespace MeshFilterDetail
{
void InitializeMeshFilterClass()
{
    MeshFilter::InitializeClass();
}

void CleanupMeshFilterClass()
{
    MeshFilter::CleanupClass();
}

// A renderer added beside the filter gets its mesh.
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

const bool kMeshFilterAttached = AttachClassImplementation(ClassType::MeshFilter,
    ClassImplementation{&MeshFilter::Produce, static_cast<int32_t>(sizeof(MeshFilter)), &InitializeMeshFilterClass, nullptr,
        &CleanupMeshFilterClass});
} // namespace MeshFilterDetail

MeshFilter::MeshFilter(MemLabelId label) : Component(label)
{
}

MeshFilter::~MeshFilter()
{
}

const TypeRecord* MeshFilter::GetType() const
{
    return &ClassType::MeshFilter;
}

Object* MeshFilter::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(MeshFilter, label)(label);
}

void MeshFilter::InitializeClass()
{
    // Files written before the rename store the mesh as "m_LodMesh".
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageHandler().RegisterMessageCallback(&ClassType::MeshFilter, kDidAddComponent, &MeshFilterDetail::OnDidAddComponent,
        &ClassType::Component);
}

void MeshFilter::CleanupClass()
{
}

void MeshFilter::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    AssignMeshToRenderer();
}

// m_Mesh is not cleared here, so a receiver of the message that asks the filter still reads the
// old id, while the renderer already holds 0.
void MeshFilter::WillDestroyComponent()
{
    Component::WillDestroyComponent();
    if (m_GameObject == nullptr)
        return;
    Component* component = m_GameObject->QueryComponentByType(ClassType::MeshRenderer);
    MeshRenderer* renderer = component != nullptr ? static_cast<MeshRenderer*>(component) : nullptr;
    if (renderer != nullptr && renderer->GetMeshInstanceID() != 0)
        renderer->SetMeshInstanceID(0);
    MessageData data;
    SendMessageAny(kMeshFilterChanged, data);
}

void MeshFilter::SetMesh(Mesh* mesh)
{
    SetMeshInstanceID(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

// An equal id is not filtered out: setting 12 over 12 leaves the renderer alone but still sends
// the message.
void MeshFilter::SetMeshInstanceID(int32_t id)
{
    m_Mesh = PPtr<Mesh>(id);
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    if (m_GameObject == nullptr)
        return;
    Component* component = m_GameObject->QueryComponentByType(ClassType::MeshRenderer);
    if (component != nullptr)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(component);
        // The renderer's setter runs only on a real difference, so repeated loads or added
        // components do not set the same mesh again.
        if (renderer->GetMeshInstanceID() != m_Mesh.GetInstanceID())
            renderer->SetMeshInstanceID(m_Mesh.GetInstanceID());
    }
    MessageData data;
    SendMessageAny(kMeshFilterChanged, data);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    // This name must stay the target of the conversion registered in InitializeClass, or files
    // using the older name lose their mesh.
    transfer.Transfer(m_Mesh, "m_Mesh");
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
