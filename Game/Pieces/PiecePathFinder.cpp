/*
 * FindPath grows the node table outward from the start piece, one level at a time, and calls
 * BuildPath as soon as the goal is met. BuildPath follows the previous links back from the goal
 * and reverses what it gathered. The table is all that passes between them, so BuildPath can also
 * run alone on the table a search left behind.
 */
#include "Game/Pieces/PiecePathFinder.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
bool PiecePathFinder::FindPath(mr::Ref<ConnectablePiece> start, mr::Ref<ConnectablePiece> goal, mr::Ref<PieceList>& path)
{
    path = nullptr;
    if (!nodes)
        nodes = mr::New<NodeTable>();
    nodes->Clear();
    if (!IsLive(start) || !IsLive(goal))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"PiecePathFinder: a path needs a start piece and a goal piece"_ms));
        return false;
    }
    // Distance 0 and a null previous mark the start; the null is what ends the walk in BuildPath.
    nodes->Add(start, mr::New<PathNode>(0.0f, nullptr));
    mr::Ref<PieceList> current = mr::New<PieceList>();
    current->Add(start);
    mr::Ref<PieceList> next = mr::New<PieceList>();
    while (current->get_Count() > 0)
    {
        const int32_t levelCount = current->get_Count();
        for (int32_t i = 0; i < levelCount; ++i)
        {
            mr::Ref<ConnectablePiece> piece = current->get_Item(i);
            mr::Ref<PathNode> node = nodes->get_Item(piece);
            // A piece can stand twice in a level, when two pieces of the level before link to it;
            // only its first entry is expanded.
            if (node->visited)
                continue;
            mr::Ref<PieceList> linked = piece->GetLinkedPieces(linkFilter, false);
            const int32_t linkedCount = linked->get_Count();
            for (int32_t l = 0; l < linkedCount; ++l)
            {
                mr::Ref<ConnectablePiece> reached = linked->get_Item(l);
                if (!reached)
                    continue;
                const float steps = node->distance + 1.0f;
                mr::Ref<PathNode> reachedNode;
                if (nodes->TryGetValue(reached, reachedNode))
                {
                    // A tie keeps the earlier link: a piece reached in 2 steps from two pieces
                    // stays attached to the first.
                    if (steps < reachedNode->distance)
                    {
                        reachedNode->distance = steps;
                        reachedNode->previous = piece;
                    }
                }
                else
                {
                    reachedNode = mr::New<PathNode>(steps, piece);
                    nodes->Add(reached, reachedNode);
                }
                if (!reachedNode->visited)
                    next->Add(reached);
                if (reached == goal)
                    return BuildPath(goal, path);
            }
            node->visited = true;
        }
        // The filled list becomes the current one, so next needs a new object; clearing it would
        // empty current as well.
        current = next;
        next = mr::New<PieceList>();
    }
    return false;
}

bool PiecePathFinder::BuildPath(mr::Ref<ConnectablePiece> goal, mr::Ref<PieceList>& path)
{
    path = mr::New<PieceList>();
    mr::Ref<PathNode> node;
    if (!nodes || !goal || !nodes->TryGetValue(goal, node))
        return false;
    // A table the search made walks back to the start; one set from outside may loop.
    const int32_t limit = nodes->get_Count();
    // With 3 nodes a chain without loops ends within 3 passes, so a walk still going after 4 is
    // looping.
    for (int32_t steps = 0; steps <= limit; ++steps)
    {
        // Only a start has no previous piece. For A, B, C the list gathers C, B and, with
        // includeStart, A, before it is reversed.
        if (node->previous || includeStart)
            path->Add(goal);
        goal = node->previous;
        if (!goal)
        {
            path->Reverse();
            return true;
        }
        if (!nodes->TryGetValue(goal, node))
            break;
    }
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"PiecePathFinder: the node table does not lead back to a start"_ms));
    path = mr::New<PieceList>();
    return false;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PathNode, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PathNode");
    MR_FIELD(c, distance, mr::Public);
    MR_FIELD(c, previous, mr::Public);
    MR_FIELD(c, visited, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::PiecePathFinder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PiecePathFinder");
    MR_FIELD(c, nodes, mr::Private);
    MR_FIELD(c, includeStart, mr::Public);
    MR_FIELD(c, linkFilter, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, Nodes);
}
