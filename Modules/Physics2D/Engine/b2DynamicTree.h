// Dynamic box tree of the 2D rigid-body engine: leaves hold fat boxes of proxies, inner nodes the
// union of their children; insertion minimises perimeter and rotations keep it height-balanced.
// Answers box queries and ray casts. One owner, one thread; queries may run concurrently only
// while nothing changes the tree.
#pragma once

#include "Modules/Physics2D/Engine/b2GrowableStack.h"
#include "Modules/Physics2D/Engine/b2Math.h"

namespace physics2d
{
constexpr int32 b2_nullNode = -1;

struct b2TreeNode
{
    bool IsLeaf() const { return child1 == b2_nullNode; }

    /// Fat box.
    b2AABB aabb;
    void* userData;
    /// While the node is free, the next free node.
    union
    {
        int32 parent;
        int32 next;
    };
    int32 child1;
    int32 child2;
    /// 0 for a leaf, -1 for a free node.
    int32 height;
};

class b2DynamicTree
{
public:
    static constexpr int32 kInitialCapacity = 16;
    static constexpr int32 kQueryStackSize = 256;

    b2DynamicTree();
    ~b2DynamicTree();
    b2DynamicTree(const b2DynamicTree&) = delete;
    b2DynamicTree& operator=(const b2DynamicTree&) = delete;

    /// A leaf whose fat box is aabb grown by the margin; b2_nullNode when the pool cannot grow.
    /// A non-finite box is logged and stored empty, so that no query reports it.
    int32 CreateProxy(const b2AABB& aabb, void* userData);
    void DestroyProxy(int32 proxyId);
    /// False (nothing changes) when the fat box still contains aabb; else the leaf is re-inserted
    /// with a box grown by the margin and stretched by twice the displacement.
    bool MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement);

    void* GetUserData(int32 proxyId) const { return m_nodes[proxyId].userData; }
    const b2AABB& GetFatAABB(int32 proxyId) const { return m_nodes[proxyId].aabb; }

    /// Calls callback->QueryCallback(proxyId) for every leaf whose fat box overlaps aabb until it
    /// returns false.
    template <typename T>
    void Query(T* callback, const b2AABB& aabb) const;
    /// Calls callback->RayCastCallback(input, proxyId) for leaves the ray may hit: 0 ends the cast,
    /// a positive value becomes the new maximum fraction, a negative one leaves it.
    template <typename T>
    void RayCast(T* callback, const b2RayCastInput& input) const;

    /// Height of the root (0 for an empty tree).
    int32 GetHeight() const;
    int32 GetNodeCount() const { return m_nodeCount; }
    int32 GetNodeCapacity() const { return m_nodeCapacity; }
    /// Checks links, heights, boxes and the free list; logs and returns false on a fault.
    bool Validate() const;

private:
    int32 AllocateNode();
    void FreeNode(int32 node);
    void InsertLeaf(int32 leaf);
    void RemoveLeaf(int32 leaf);
    int32 Balance(int32 index);
    // Recomputes heights and boxes from index up to the root, balancing on the way.
    void Refit(int32 index);
    bool ValidateNode(int32 index, int32* leafCount) const;

    int32 m_root;
    b2TreeNode* m_nodes;
    int32 m_nodeCount;
    int32 m_nodeCapacity;
    int32 m_freeList;
};

template <typename T>
inline void b2DynamicTree::Query(T* callback, const b2AABB& aabb) const
{
    b2GrowableStack<int32, kQueryStackSize> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, aabb))
            continue;
        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
                return;
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

template <typename T>
inline void b2DynamicTree::RayCast(T* callback, const b2RayCastInput& input) const
{
    b2Vec2 p1 = input.p1;
    b2Vec2 p2 = input.p2;
    b2Vec2 r = p2 - p1;
    r.Normalize();

    // v is perpendicular to the segment.
    b2Vec2 v = b2Cross(1.0f, r);
    b2Vec2 absV = b2Abs(v);

    float maxFraction = input.maxFraction;
    b2AABB segmentAABB;
    {
        b2Vec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = b2Min(p1, t);
        segmentAABB.upperBound = b2Max(p1, t);
    }

    b2GrowableStack<int32, kQueryStackSize> stack;
    stack.Push(m_root);
    while (stack.GetCount() > 0)
    {
        int32 nodeId = stack.Pop();
        if (nodeId == b2_nullNode)
            continue;
        const b2TreeNode* node = m_nodes + nodeId;
        if (!b2TestOverlap(node->aabb, segmentAABB))
            continue;

        // Separating axis of the segment: |dot(v, p1 - c)| > dot(|v|, h).
        b2Vec2 c = node->aabb.GetCenter();
        b2Vec2 h = node->aabb.GetExtents();
        float separation = b2Abs(b2Dot(v, p1 - c)) - b2Dot(absV, h);
        if (separation > 0.0f)
            continue;

        if (node->IsLeaf())
        {
            b2RayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;
            float value = callback->RayCastCallback(subInput, nodeId);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                b2Vec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = b2Min(p1, t);
                segmentAABB.upperBound = b2Max(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}
} // namespace physics2d
