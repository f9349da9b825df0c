/*
 * Links an effect to the graphic on its object, marking that graphic's geometry when the effect
 * changes, and runs the builder-based ModifyMesh on behalf of callers that hold a mesh.
 */
#include "Managed/OndrelEngine/UI/Graphics/BaseMeshEffect.h"

namespace OndrelEngine::UI
{
mr::Ref<UiGraphic> BaseMeshEffect::get_targetGraphic()
{
    if (IsNull(targetGraphic))
        targetGraphic = GetComponent<UiGraphic>();
    return targetGraphic;
}

void BaseMeshEffect::MarkTargetGeometry()
{
    mr::Ref<UiGraphic> graphic = get_targetGraphic();
    if (!IsNull(graphic))
        graphic->MarkGeometryDirty();
}

void BaseMeshEffect::ModifyLegacyMesh(mr::Ref<Mesh> mesh)
{
    mr::Ref<VertexHelper> builder = mr::New<VertexHelper>(mesh);
    try
    {
        ModifyMesh(builder);
        // The write comes after ModifyMesh has returned, so an exception there skips it.
        builder->WriteToMesh(mesh);
    }
    catch (...)
    {
        // Dispose is called on both paths because there is no finally block here; the bare throw
        // passes the same exception on.
        builder->Dispose();
        throw;
    }
    builder->Dispose();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::BaseMeshEffect, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "BaseMeshEffect");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_FIELD(c, targetGraphic, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, targetGraphic);
    MR_METHOD(c, ModifyLegacyMesh, mr::Public).Virtual();
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
    MR_METHOD(c, MarkTargetGeometry, mr::Private);
}
