// PiecePathFinder: a shortest chain of linked pieces between two pieces, each step to a piece that
// the current one reports as linked (through the finder's link filter) at cost 1, by a
// breadth-first search in levels that stops at the first level reaching the goal; among equally
// short chains the one found first in list order wins. The node table of the last search stays
// for inspection until the next search clears it. Link queries run without refresh, so a search
// over fresh link stamps makes no physics query. Main thread.
#pragma once

#include "Game/Pieces/ConnectablePiece.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
// The search state of one piece.
class PathNode : public mr::Object
{
    MR_CLASS(PathNode, mr::Object)
public:
    // Steps from the start.
    float distance;
    // The piece this one was reached from; null for the start.
    mr::Ref<ConnectablePiece> previous;
    // The node has been expanded.
    bool visited;

    void ctor(float steps, mr::Ref<ConnectablePiece> from)
    {
        Base::ctor();
        distance = steps;
        previous = from;
    }
};

class PiecePathFinder : public mr::Object
{
    MR_CLASS(PiecePathFinder, mr::Object)
public:
    using PieceList = ConnectablePiece::PieceList;
    using NodeTable = System::Collections::Generic::Dictionary<mr::Ref<ConnectablePiece>, mr::Ref<PathNode>>;

    mr::Ref<NodeTable> nodes;
    // The start piece heads the path too.
    bool includeStart;
    // Passed to every link query; null walks every link.
    mr::Ref<LinkFilter> linkFilter;

    void ctor(mr::Ref<LinkFilter> filter)
    {
        Base::ctor();
        linkFilter = filter;
        nodes = mr::New<NodeTable>();
    }

    // The chain from the first piece after the start to the goal; false with a null path when
    // the goal cannot be reached (or a piece is missing, which is logged).
    bool FindPath(mr::Ref<ConnectablePiece> start, mr::Ref<ConnectablePiece> goal, mr::Ref<PieceList>& path);
    // The path to the goal from the node table; false with an empty path for a piece without a
    // node (or a table whose previous links loop, which is logged).
    bool BuildPath(mr::Ref<ConnectablePiece> goal, mr::Ref<PieceList>& path);
    mr::Ref<NodeTable> get_Nodes() { return nodes; }
    void set_Nodes(mr::Ref<NodeTable> value) { nodes = value; }
};
} // namespace Brelloq
