// Script classes of the test assembly "TransformFixture.dll" for the transform script API: a
// listener that records the hierarchy and rectangle messages its game object receives, as
// "<message>(<game object name>)", through ScriptFixture::Record.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace TransformFixture
{
inline constexpr const char* kAssembly = "TransformFixture.dll";

class HierarchyListener : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(HierarchyListener, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnTransformChildrenChanged() { RecordMessage("OnTransformChildrenChanged"); }
    void OnTransformParentChanged() { RecordMessage("OnTransformParentChanged"); }
    void OnRectTransformDimensionsChange() { RecordMessage("OnRectTransformDimensionsChange"); }

private:
    void RecordMessage(const char* message);
};
} // namespace TransformFixture
