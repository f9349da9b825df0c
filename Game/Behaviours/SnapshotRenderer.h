// SnapshotRenderer: renders its camera once into a texture, with the camera's image effect
// switched on for that one render only. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"

namespace Brelloq
{
// Renders its camera once into a texture with the camera's image effect switched on for that one
// render only.
class SnapshotRenderer : public GameBehaviourBase
{
    MR_CLASS(SnapshotRenderer, GameBehaviourBase)
public:
    mr::Ref<OndrelEngine::Camera> snapshotCamera;
    mr::Ref<OndrelEngine::RenderTexture> snapshotTarget;

    void ctor() { Base::ctor(); }
    void RenderSnapshot();
};
} // namespace Brelloq
