// Intrusive circular doubly linked lists: a node lives inside its owner, a list head owns nothing.
// Used by the active game-object lists and the behaviour update lists. Not thread-safe; whoever
// owns the list decides which thread may touch it.
#pragma once

#include <cstddef>

class ListElement
{
public:
    ListElement() = default;
    ~ListElement() { RemoveFromList(); }
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    // Unlinks the element from whatever list holds it; an unlinked element has both links null.
    void RemoveFromList()
    {
        if (m_Prev == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    ListElement* GetPrev() const { return m_Prev; }
    ListElement* GetNext() const { return m_Next; }

protected:
    friend class ListBase;
    ListElement* m_Prev = nullptr;
    ListElement* m_Next = nullptr;
};

template <class T>
class ListNode : public ListElement
{
public:
    explicit ListNode(T* owner = nullptr) : m_Owner(owner) {}
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }

private:
    T* m_Owner;
};

// The head: a sentinel element whose links point at itself when the list is empty.
class ListBase
{
public:
    ListBase() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~ListBase() { clear(); }
    ListBase(const ListBase&) = delete;
    ListBase& operator=(const ListBase&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    size_t size_slow() const
    {
        size_t n = 0;
        for (const ListElement* e = m_Root.m_Next; e != &m_Root; e = e->m_Next)
            ++n;
        return n;
    }
    const ListElement* root() const { return &m_Root; }

    // Unlinks every element.
    void clear()
    {
        ListElement* e = m_Root.m_Next;
        while (e != &m_Root)
        {
            ListElement* next = e->m_Next;
            e->m_Prev = e->m_Next = nullptr;
            e = next;
        }
        m_Root.m_Prev = m_Root.m_Next = &m_Root;
    }
    // Moves every element of `other` to the end of this list, keeping their order.
    void splice_back(ListBase& other)
    {
        if (other.empty())
            return;
        ListElement* first = other.m_Root.m_Next;
        ListElement* last = other.m_Root.m_Prev;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
        ListElement* tail = m_Root.m_Prev;
        tail->m_Next = first;
        first->m_Prev = tail;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
    }

    // Moves the first element of this (non-empty) list to the end of `other`.
    void MoveFrontToBack(ListBase& other)
    {
        ListElement* e = m_Root.m_Next;
        m_Root.m_Next = e->m_Next;
        e->m_Next->m_Prev = &m_Root;
        ListElement* tail = other.m_Root.m_Prev;
        e->m_Prev = tail;
        e->m_Next = &other.m_Root;
        tail->m_Next = e;
        other.m_Root.m_Prev = e;
    }

protected:
    void InsertBefore(ListElement& element, ListElement& position)
    {
        element.RemoveFromList();
        element.m_Prev = position.m_Prev;
        element.m_Next = &position;
        position.m_Prev->m_Next = &element;
        position.m_Prev = &element;
    }
    void InsertAfter(ListElement& element, ListElement& position) { InsertBefore(element, *position.m_Next); }

    ListElement m_Root;
};

template <class T>
class List : public ListBase
{
public:
    using Node = ListNode<T>;

    // Both unlink the node from any list first.
    void push_back(Node& node) { InsertBefore(node, m_Root); }
    void push_front(Node& node) { InsertAfter(node, m_Root); }

    Node* front() const { return empty() ? nullptr : static_cast<Node*>(m_Root.GetNext()); }
    Node* back() const { return empty() ? nullptr : static_cast<Node*>(m_Root.GetPrev()); }
    // Neighbours of a node inside this list; null at the ends.
    Node* next(const Node& node) const { return node.GetNext() == &m_Root ? nullptr : static_cast<Node*>(node.GetNext()); }
    Node* prev(const Node& node) const { return node.GetPrev() == &m_Root ? nullptr : static_cast<Node*>(node.GetPrev()); }
};
