#include "Runtime/Camera/AssetUserList.h"

void AssetUserNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

AssetUserList::AssetUserList()
{
    m_Head.previous = m_Head.next = &m_Head;
}

AssetUserList::~AssetUserList()
{
    UnlinkAll();
    // The head points at itself; clear it so that its own destructor has nothing to unlink.
    m_Head.previous = m_Head.next = nullptr;
}

void AssetUserList::PushFront(AssetUserNode& node)
{
    node.Unlink();
    node.previous = &m_Head;
    node.next = m_Head.next;
    m_Head.next->previous = &node;
    m_Head.next = &node;
}

void AssetUserList::Notify(int kind)
{
    if (kind != kCleared && kind != kChanged)
        return;
    for (AssetUserNode* node = m_Head.next; node != &m_Head;)
    {
        // Read the successor first: the user may unlink (or destroy) its own node.
        AssetUserNode* following = node->next;
        if (node->user != nullptr)
        {
            if (kind == kChanged)
                node->user->OnAssetChanged();
            else
                node->user->OnAssetCleared();
        }
        node = following;
    }
}

void AssetUserList::NotifyAndClear(int kind)
{
    Notify(kind);
    UnlinkAll();
}

void AssetUserList::UnlinkAll()
{
    for (AssetUserNode* node = m_Head.next; node != &m_Head;)
    {
        AssetUserNode* following = node->next;
        node->previous = node->next = nullptr;
        node = following;
    }
    m_Head.previous = m_Head.next = &m_Head;
}
