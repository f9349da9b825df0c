#include "Runtime/Transform/Transform.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
class NoHierarchySteps final : public ITransformHierarchySteps
{
public:
    void EnsureHierarchy(Transform&) override {}
    void TakeOverSlot(Transform&, Transform&) override {}
    void DidReplaceTransform(Transform&) override {}
    void ReleaseHierarchy(Transform&) override {}
    void RebuildHierarchy(Transform&) override {}
    void CopyLocalState(const Transform&, Transform&) override {}
};

NoHierarchySteps g_NoHierarchySteps;
ITransformHierarchySteps* g_HierarchySteps = &g_NoHierarchySteps;

const bool kTransformAttached = AttachClassImplementation(
    ClassType::Transform, ClassImplementation{&Transform::Produce, static_cast<int32_t>(sizeof(Transform)), nullptr, nullptr, nullptr});
} // namespace

ITransformHierarchySteps& GetTransformHierarchySteps()
{
    return *g_HierarchySteps;
}

ITransformHierarchySteps* SetTransformHierarchySteps(ITransformHierarchySteps* steps)
{
    ITransformHierarchySteps* previous = g_HierarchySteps == &g_NoHierarchySteps ? nullptr : g_HierarchySteps;
    g_HierarchySteps = steps != nullptr ? steps : &g_NoHierarchySteps;
    return previous;
}

Transform::Transform(MemLabelId label) : Component(label), m_Children(label)
{
}

Transform::~Transform()
{
}

const TypeRecord* Transform::GetType() const
{
    return &ClassType::Transform;
}

Object* Transform::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Transform, label)(label);
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (t->m_Father != nullptr)
        t = t->m_Father;
    return *t;
}

void Transform::AttachChildInternal(Transform& child)
{
    child.DetachFromParentInternal();
    m_Children.push_back(&child);
    child.m_Father = this;
}

void Transform::DetachFromParentInternal()
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    Transform** found = std::find(siblings.begin(), siblings.end(), this);
    if (found != siblings.end())
        siblings.erase(found);
    m_Father = nullptr;
}
