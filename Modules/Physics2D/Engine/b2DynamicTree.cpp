/*
 * Stores a binary tree of boxes in one pool array whose nodes refer to each other by index, with
 * unused nodes chained through next. Creating or moving a proxy fattens its box and sends the leaf
 * through InsertLeaf, which picks a sibling by perimeter cost and splices in a new parent;
 * RemoveLeaf undoes this by putting the sibling in the parent's place. Both leave the ancestors to
 * Refit, which rebalances and recomputes them up to the root. Growing the pool moves the array, so
 * node pointers and references do not survive an allocation, while indices do.
 */
#include "Modules/Physics2D/Engine/b2DynamicTree.h"

#include <cfloat>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace physics2d
{
namespace b2DynamicTreeDetail
{
// The box that overlaps nothing and leaves every union unchanged: what a non-finite box becomes.
b2AABB EmptyBox()
{
    b2AABB box;
    box.lowerBound.Set(FLT_MAX, FLT_MAX);
    box.upperBound.Set(-FLT_MAX, -FLT_MAX);
    return box;
}

// The margin is what lets MoveProxy return early. With a margin of 0.1, a box from 0 to 1 is
// stored as -0.1 to 1.1, and a shift of 0.05 still fits inside it.
b2AABB FattenOrEmpty(const b2AABB& aabb, const char* operation)
{
    b2Vec2 r(b2_aabbExtension, b2_aabbExtension);
    b2AABB fat;
    fat.lowerBound = aabb.lowerBound - r;
    fat.upperBound = aabb.upperBound + r;
    if (fat.IsValid())
        return fat;
    ErrorString(core::string(operation) += ": the box is not finite or inverted; the proxy is kept out of all queries");
    return EmptyBox();
}
} // namespace b2DynamicTreeDetail

b2DynamicTree::b2DynamicTree()
{
    m_root = b2_nullNode;
    m_nodeCapacity = kInitialCapacity;
    m_nodeCount = 0;
    m_nodes = static_cast<b2TreeNode*>(b2Alloc(static_cast<size_t>(m_nodeCapacity) * sizeof(b2TreeNode)));
    std::memset(static_cast<void*>(m_nodes), 0, static_cast<size_t>(m_nodeCapacity) * sizeof(b2TreeNode));
    // Chains the whole pool in index order, 0 to 1 and so on up to 15, which ends the list. Height
    // -1 marks each node as free.
    for (int32 i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].next = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
}

b2DynamicTree::~b2DynamicTree()
{
    // Releases the nodes only; whatever the userData pointers refer to is left alone.
    b2Free(m_nodes);
}

int32 b2DynamicTree::AllocateNode()
{
    if (m_freeList == b2_nullNode)
    {
        // Callers reserve room first, so growth cannot overflow here.
        b2TreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<b2TreeNode*>(b2Alloc(static_cast<size_t>(m_nodeCapacity) * sizeof(b2TreeNode)));
        // The free list runs empty only when every node is in use, so m_nodeCount equals the old
        // capacity and the copy covers the entire old array.
        std::memcpy(static_cast<void*>(m_nodes), oldNodes, static_cast<size_t>(m_nodeCount) * sizeof(b2TreeNode));
        b2Free(oldNodes);

        for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].next = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        // Growing from 16 to 32 chains nodes 16 to 31 and makes 16 the first free one.
        m_freeList = m_nodeCount;
    }

    int32 nodeId = m_freeList;
    m_freeList = m_nodes[nodeId].next;
    m_nodes[nodeId].parent = b2_nullNode;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = b2_nullNode;
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

// The caller must already have unlinked the node. It goes to the front of the list, so the next
// allocation hands out this same index.
void b2DynamicTree::FreeNode(int32 nodeId)
{
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int32 b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    // A leaf and its new parent: the pool must be able to hold both.
    if (m_nodeCount > m_nodeCapacity - 2 && m_nodeCapacity > INT32_MAX / 2)
    {
        // Reached only when fewer than two nodes are free and doubling the capacity would overflow
        // int32.
        ErrorString("b2DynamicTree::CreateProxy: the node pool cannot grow further");
        return b2_nullNode;
    }
    int32 proxyId = AllocateNode();
    m_nodes[proxyId].aabb = b2DynamicTreeDetail::FattenOrEmpty(aabb, "b2DynamicTree::CreateProxy");
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int32 proxyId)
{
    // The range tests come first because the others index the pool. A freed leaf still has a null
    // child1 and would pass IsLeaf, so its height of -1 is what exposes it.
    if (proxyId < 0 || proxyId >= m_nodeCapacity || !m_nodes[proxyId].IsLeaf() || m_nodes[proxyId].height != 0)
    {
        ErrorString("b2DynamicTree::DestroyProxy: not a live proxy");
        return;
    }
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool b2DynamicTree::MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    if (proxyId < 0 || proxyId >= m_nodeCapacity || !m_nodes[proxyId].IsLeaf() || m_nodes[proxyId].height != 0)
    {
        ErrorString("b2DynamicTree::MoveProxy: not a live proxy");
        return false;
    }
    // An empty box contains no finite box, so a proxy stored as empty returns to the queries once
    // it is moved to a valid box.
    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;

    // Unlinking frees the old parent, which InsertLeaf then takes back from the free list, so a
    // move never grows the pool. The proxy keeps its id.
    RemoveLeaf(proxyId);

    b2AABB b = b2DynamicTreeDetail::FattenOrEmpty(aabb, "b2DynamicTree::MoveProxy");
    // Stretches only the side being moved towards. A displacement of (1, -0.5) with a multiplier
    // of 2 raises the upper x by 2 and lowers the lower y by 1.
    b2Vec2 d = b2_aabbMultiplier * displacement;
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;
    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;
    // NaN fails both sign tests above and ends up in the upper bound, where this check finds it. A
    // box that was already empty is inverted, so it lands here too and is reset to exactly empty.
    if (!b.IsValid())
    {
        ErrorString("b2DynamicTree::MoveProxy: the displacement is not finite; the proxy is kept out of all queries");
        b = b2DynamicTreeDetail::EmptyBox();
    }

    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId);
    return true;
}

void b2DynamicTree::InsertLeaf(int32 leaf)
{
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    // Find the best sibling: every step goes one level down, so the descent ends whatever the
    // costs are (NaN included).
    b2AABB leafAABB = m_nodes[leaf].aabb;
    int32 index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;

        float area = m_nodes[index].aabb.GetPerimeter();
        b2AABB combined;
        combined.Combine(m_nodes[index].aabb, leafAABB);
        float combinedArea = combined.GetPerimeter();

        // Cost of a new parent for this node and the leaf; pushing the leaf further down costs at
        // least the growth of this node.
        float cost = 2.0f * combinedArea;
        // Example: this node grows from 8 to 10, so stopping here costs 20 and going down inherits
        // 4. A leaf child whose union is 9 costs 13; an inner child growing from 6 to 10 costs 8,
        // so the descent takes the inner child.
        float inheritanceCost = 2.0f * (combinedArea - area);

        float cost1;
        {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child1].aabb);
            // A leaf child would need a new parent, so the full union perimeter counts; an inner
            // child already exists and adds only its growth.
            if (m_nodes[child1].IsLeaf())
                cost1 = aabb.GetPerimeter() + inheritanceCost;
            else
                cost1 = (aabb.GetPerimeter() - m_nodes[child1].aabb.GetPerimeter()) + inheritanceCost;
        }
        float cost2;
        {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child2].aabb);
            if (m_nodes[child2].IsLeaf())
                cost2 = aabb.GetPerimeter() + inheritanceCost;
            else
                cost2 = (aabb.GetPerimeter() - m_nodes[child2].aabb.GetPerimeter()) + inheritanceCost;
        }

        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? child1 : child2;
    }

    int32 sibling = index;
    int32 oldParent = m_nodes[sibling].parent;
    // May reallocate the pool. The leaf box was copied by value and the links are held as indices,
    // so both remain usable afterwards.
    int32 newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    // Must be set before Refit, because Balance reads this height before Refit recomputes it.
    m_nodes[newParent].height = m_nodes[sibling].height + 1;

    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    Refit(m_nodes[leaf].parent);
}

// Detaches the leaf but does not free it: DestroyProxy does that afterwards, while MoveProxy
// inserts it again.
void b2DynamicTree::RemoveLeaf(int32 leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }

    int32 parent = m_nodes[leaf].parent;
    int32 grandParent = m_nodes[parent].parent;
    int32 sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent != b2_nullNode)
    {
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parent = grandParent;
        FreeNode(parent);
        Refit(grandParent);
    }
    else
    {
        // The sibling becomes the root with its own box and height unchanged, and no ancestor is
        // left to refit.
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
    }
}

void b2DynamicTree::Refit(int32 index)
{
    while (index != b2_nullNode)
    {
        // Balancing comes first because a rotation puts another node at the top of this subtree,
        // and the walk has to continue from that one. The children below already have their final
        // heights, which Balance relies on.
        index = Balance(index);
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;
        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
        index = m_nodes[index].parent;
    }
}

// Performs at most one rotation when the children's heights differ by more than one, and returns
// the index of the node now heading the subtree. Nothing is allocated here, so the raw node
// pointers stay valid throughout.
int32 b2DynamicTree::Balance(int32 iA)
{
    b2TreeNode* A = m_nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;

    int32 iB = A->child1;
    int32 iC = A->child2;
    b2TreeNode* B = m_nodes + iB;
    b2TreeNode* C = m_nodes + iC;
    int32 balance = C->height - B->height;

    // Rotate C up.
    if (balance > 1)
    {
        int32 iF = C->child1;
        int32 iG = C->child2;
        b2TreeNode* F = m_nodes + iF;
        b2TreeNode* G = m_nodes + iG;

        C->child1 = iA;
        // C has to take over A's parent before the next line overwrites it. The old parent, or
        // m_root, is then redirected from A to C.
        C->parent = A->parent;
        A->parent = iC;
        if (C->parent != b2_nullNode)
        {
            if (m_nodes[C->parent].child1 == iA)
                m_nodes[C->parent].child1 = iC;
            else
                m_nodes[C->parent].child2 = iC;
        }
        else
        {
            m_root = iC;
        }

        // The taller child stays with C and the shorter one goes to A. With B 0, F 1 and G 0, A
        // becomes 1 and C becomes 2, down from 3; giving F to A would leave the height at 3.
        if (F->height > G->height)
        {
            C->child2 = iF;
            A->child2 = iG;
            G->parent = iA;
            // A is now a child of C, so its box and height have to be computed before those of C.
            A->aabb.Combine(B->aabb, G->aabb);
            C->aabb.Combine(A->aabb, F->aabb);
            A->height = 1 + b2Max(B->height, G->height);
            C->height = 1 + b2Max(A->height, F->height);
        }
        else
        {
            C->child2 = iG;
            A->child2 = iF;
            F->parent = iA;
            A->aabb.Combine(B->aabb, F->aabb);
            C->aabb.Combine(A->aabb, G->aabb);
            A->height = 1 + b2Max(B->height, F->height);
            C->height = 1 + b2Max(A->height, G->height);
        }
        return iC;
    }

    // Rotate B up.
    if (balance < -1)
    {
        int32 iD = B->child1;
        int32 iE = B->child2;
        b2TreeNode* D = m_nodes + iD;
        b2TreeNode* E = m_nodes + iE;

        B->child1 = iA;
        B->parent = A->parent;
        A->parent = iB;
        if (B->parent != b2_nullNode)
        {
            if (m_nodes[B->parent].child1 == iA)
                m_nodes[B->parent].child1 = iB;
            else
                m_nodes[B->parent].child2 = iB;
        }
        else
        {
            m_root = iB;
        }

        // Mirror of the case above: B keeps its taller child, and the other fills the child1 slot
        // that B left in A. On equal heights D moves to A.
        if (D->height > E->height)
        {
            B->child2 = iD;
            A->child1 = iE;
            E->parent = iA;
            A->aabb.Combine(C->aabb, E->aabb);
            B->aabb.Combine(A->aabb, D->aabb);
            A->height = 1 + b2Max(C->height, E->height);
            B->height = 1 + b2Max(A->height, D->height);
        }
        else
        {
            B->child2 = iE;
            A->child1 = iD;
            D->parent = iA;
            A->aabb.Combine(C->aabb, D->aabb);
            B->aabb.Combine(A->aabb, E->aabb);
            A->height = 1 + b2Max(C->height, D->height);
            B->height = 1 + b2Max(A->height, E->height);
        }
        return iB;
    }

    return iA;
}

int32 b2DynamicTree::GetHeight() const
{
    return m_root == b2_nullNode ? 0 : m_nodes[m_root].height;
}

// Checks the subtree below index and adds its leaves to leafCount. The child indices are
// range-checked before they are used to read the pool.
bool b2DynamicTree::ValidateNode(int32 index, int32* leafCount) const
{
    const b2TreeNode& node = m_nodes[index];
    if (node.IsLeaf())
    {
        ++*leafCount;
        return node.height == 0 && node.child2 == b2_nullNode;
    }
    int32 child1 = node.child1;
    int32 child2 = node.child2;
    if (child1 < 0 || child1 >= m_nodeCapacity || child2 < 0 || child2 >= m_nodeCapacity)
        return false;
    if (m_nodes[child1].parent != index || m_nodes[child2].parent != index)
        return false;
    // Each child must be lower than its parent, so links that form a cycle fail here instead of
    // recursing without end.
    if (node.height != 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height))
        return false;
    b2AABB combined;
    combined.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
    // Exact comparison is fine because a union only selects existing coordinates by minimum and
    // maximum and does no rounding.
    if (combined.lowerBound != node.aabb.lowerBound || combined.upperBound != node.aabb.upperBound)
        return false;
    return ValidateNode(child1, leafCount) && ValidateNode(child2, leafCount);
}

bool b2DynamicTree::Validate() const
{
    int32 leafCount = 0;
    bool valid = true;
    if (m_root != b2_nullNode)
        valid = m_nodes[m_root].parent == b2_nullNode && ValidateNode(m_root, &leafCount);

    int32 freeCount = 0;
    for (int32 index = m_freeList; valid && index != b2_nullNode; index = m_nodes[index].next)
    {
        if (index < 0 || index >= m_nodeCapacity || ++freeCount > m_nodeCapacity)
            valid = false;
    }
    // Every node must be either counted as in use or found on the free list; a node lost from both
    // breaks the sum.
    if (valid && m_nodeCount + freeCount != m_nodeCapacity)
        valid = false;
    // Each inner node has exactly two children, so 5 leaves need 4 inner nodes, 9 in all. An empty
    // tree is skipped, since the formula would give -1.
    if (valid && m_root != b2_nullNode && m_nodeCount != 2 * leafCount - 1)
        valid = false;
    if (!valid)
        ErrorString("b2DynamicTree::Validate: the tree is inconsistent");
    return valid;
}
} // namespace physics2d
