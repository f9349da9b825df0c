/*
 * Makes messages to an ownership node visible as lines of the ScriptFixture record, and describes
 * the node and the candidate walker to the runtime.
 */
#include "Tests/Support/Managed/GameFixture/WorldFixture.h"

#include <string>

#include "Tests/Support/Managed/GameFixture/GameFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
// Nothing is forwarded to the parent or the children, and message and source are ignored, so one
// call gives one line: a node named "root" that receives kind 3 records "root.Receive 3".
void LinkNode::Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source)
{
    ScriptFixture::Record((name.ToUtf8() + ".Receive " + std::to_string(kind)).c_str());
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::LinkNode, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "LinkNode");
    c.Implements<Brelloq::IParentLink>();
    MR_FIELD(c, name, mr::Public);
    MR_FIELD(c, parent, mr::Public);
    MR_FIELD(c, children, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::CandidateWalker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "CandidateWalker");
    MR_FIELD(c, candidates, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetCandidates, mr::Public).Virtual();
}
