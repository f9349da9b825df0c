// OndrelEngine.TrackedReference's equality and the descriptions of it and DrivenPropertyTracker.
#include "Managed/OndrelEngine/CoreModule/TrackedReference.h"

#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

namespace OndrelEngine
{
bool TrackedReference::op_Equality(mr::Ref<TrackedReference> x, mr::Ref<TrackedReference> y)
{
    if (!x && !y)
        return true;
    if (!x)
        return y->m_Ptr.m_Value == 0;
    if (!y)
        return x->m_Ptr.m_Value == 0;
    return x->m_Ptr.m_Value == y->m_Ptr.m_Value;
}

bool TrackedReference::Equals(mr::Ref<mr::Object> o)
{
    return op_Equality(mr::Ref<TrackedReference>(this), mr::As<TrackedReference>(o));
}

void DrivenPropertyTracker::Add(DrivenPropertyTracker&, mr::Ref<mr::Object>, mr::Ref<RectTransform>, int32_t)
{
}

void DrivenPropertyTracker::Clear(DrivenPropertyTracker&)
{
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::TrackedReference, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "TrackedReference");
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, op_Equality, mr::Public);
    MR_STATIC_METHOD(c, op_Inequality, mr::Public);
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
}

MR_DESCRIBE_VALUE(OndrelEngine::DrivenPropertyTracker, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "DrivenPropertyTracker");
    MR_FIELD(c, m_Unused, mr::Private);
    c.ValueMethod<&OndrelEngine::DrivenPropertyTracker::Add>("Add", mr::Public);
    c.ValueMethod<&OndrelEngine::DrivenPropertyTracker::Clear>("Clear", mr::Public);
}
