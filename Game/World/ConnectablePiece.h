// ConnectablePiece: a piece of the scene's world made of linked pieces, and a node of the ownership
// tree (its carrier is its parent). Here the least the application flow and the carriers need:
// the component and its ownership links; its connection points, sight and alignment come with the
// piece graph's own work. Main thread.
#pragma once

#include "Game/World/IParentLink.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class ConnectablePiece : public OndrelEngine::MonoBehaviour, public IParentLink
{
    MR_CLASS(ConnectablePiece, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<IParentLink> parent;
    mr::Ref<ChildList> children;

    void ctor() { Base::ctor(); }
    mr::Ref<IParentLink> get_Parent() override { return parent; }
    void set_Parent(mr::Ref<IParentLink> value) override { parent = value; }
    mr::Ref<ChildList> get_Children() override { return children; }
    void set_Children(mr::Ref<ChildList> value) override { children = value; }
    void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) override {}
    bool QueryItems(int32_t mode, int32_t option) override { return false; }
};
} // namespace Brelloq
