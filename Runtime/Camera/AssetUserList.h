// The users of an asset (a mesh, a canvas): objects that draw from it and must hear when its
// data changes or goes. An intrusive circular doubly linked list: each user owns its node, the
// asset owns the head, and a node unlinks itself when its user goes. Main thread.
#pragma once

#include <cstdint>

class AssetUser
{
public:
    virtual ~AssetUser() {}
    /// The asset's data was cleared or the asset is going.
    virtual void OnAssetCleared() = 0;
    /// The asset's data changed.
    virtual void OnAssetChanged() = 0;
};

struct AssetUserNode
{
    AssetUserNode* previous = nullptr;
    AssetUserNode* next = nullptr;
    AssetUser* user = nullptr;

    explicit AssetUserNode(AssetUser* owner = nullptr) : user(owner) {}
    ~AssetUserNode() { Unlink(); }
    AssetUserNode(const AssetUserNode&) = delete;
    AssetUserNode& operator=(const AssetUserNode&) = delete;

    bool IsLinked() const { return next != nullptr; }
    /// Leaves whatever list holds the node (nothing when in none).
    void Unlink();
};

class AssetUserList
{
public:
    enum NotifyKind : int
    {
        kCleared = 0,
        kChanged = 1,
    };

    AssetUserList();
    /// Unlinks every node (their users hear nothing).
    ~AssetUserList();
    AssetUserList(const AssetUserList&) = delete;
    AssetUserList& operator=(const AssetUserList&) = delete;

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    /// Links the node at the head (it leaves any list it was in first).
    void PushFront(AssetUserNode& node);
    /// Kind 1 sends OnAssetChanged to every user in list order, kind 0 OnAssetCleared; any other
    /// kind sends nothing. A user may unlink itself while it is told.
    void Notify(int kind);
    /// Notify, then unlinks every node.
    void NotifyAndClear(int kind);

private:
    void UnlinkAll();
    AssetUserNode m_Head;
};
