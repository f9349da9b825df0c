// Fixture classes of "GameFixture.dll" for the ownership-tree tests: a plain ownership node that
// records what it receives, and a walker whose candidates the test sets.
#pragma once

#include "Game/Walkers/WaypointWalker.h"
#include "Game/World/IParentLink.h"

namespace GameFixture
{
// Records "<name>.Receive <kind>" for each message.
class LinkNode : public mr::Object, public Brelloq::IParentLink
{
    MR_CLASS(LinkNode, mr::Object)
public:
    mr::String name;
    mr::Ref<Brelloq::IParentLink> parent;
    mr::Ref<ChildList> children;

    void ctor(mr::String nodeName)
    {
        Base::ctor();
        name = nodeName;
    }
    mr::Ref<Brelloq::IParentLink> get_Parent() override { return parent; }
    void set_Parent(mr::Ref<Brelloq::IParentLink> value) override { parent = value; }
    mr::Ref<ChildList> get_Children() override { return children; }
    void set_Children(mr::Ref<ChildList> value) override { children = value; }
    void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) override;
    bool QueryItems(int32_t mode, int32_t option) override { return false; }
};

class CandidateWalker : public Brelloq::WaypointWalker
{
    MR_CLASS(CandidateWalker, Brelloq::WaypointWalker)
public:
    mr::Ref<CandidateList> candidates;
    void ctor()
    {
        candidates = mr::New<CandidateList>();
        Base::ctor();
    }
    mr::Ref<CandidateList> GetCandidates() override { return candidates; }
};
} // namespace GameFixture
