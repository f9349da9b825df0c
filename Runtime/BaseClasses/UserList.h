// Two-way user links between objects: an object's list holds links to the lists of the
// objects that use it (or that it uses), every link is kept on both sides, and clearing a list
// removes its links from the other side too. Main thread.
#pragma once

#include <cstddef>

#include "Runtime/Core/DynamicArray.h"

class Object;
class MessageIdentifier;

class UserList
{
public:
    explicit UserList(Object* owner) : m_Owner(owner) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    /// Links this list and other both ways (once; a repeated link changes nothing).
    void AddUser(UserList& other);
    /// Removes the link between this list and other from both sides.
    void RemoveUser(UserList& other);
    /// Removes every link from both sides.
    void Clear();
    /// Sends the message to the owner of every linked list (links made or removed meanwhile
    /// do not change who receives it).
    void SendMessage(const MessageIdentifier& message);
    /// The same with `sender` as every delivery's object payload.
    void SendMessage(const MessageIdentifier& message, Object* sender);
    void Reserve(size_t count) { m_Links.reserve(count); }

    Object* GetOwner() const { return m_Owner; }
    /// For a list that is part of a record made before its owner is known (set before linking).
    void SetOwner(Object* owner) { m_Owner = owner; }
    size_t Size() const { return m_Links.size(); }
    UserList* GetLink(size_t index) const { return m_Links[index]; }
    bool IsLinkedWith(const UserList& other) const;

private:
    void RemoveLinkTo(const UserList& other);

    Object* m_Owner;
    dynamic_array<UserList*> m_Links{kMemDynamicArray};
};
