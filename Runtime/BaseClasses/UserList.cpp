/*
 * Each list stores plain pointers to its peers. AddUser, RemoveUser and Clear edit both arrays
 * together, so a list that is destroyed leaves no pointer to itself behind. SendMessage walks a
 * temporary copy of the links and checks each one against the live array before delivery.
 */
#include "Runtime/BaseClasses/UserList.h"

#include "Runtime/BaseClasses/MessageHandler.h"

// Compares addresses only and reads nothing from other, which lets SendMessage ask about a
// receiver that may be gone.
bool UserList::IsLinkedWith(const UserList& other) const
{
    for (const UserList* link : m_Links)
    {
        if (link == &other)
            return true;
    }
    return false;
}

void UserList::AddUser(UserList& other)
{
    if (&other == this || IsLinkedWith(other))
        return;
    m_Links.push_back(&other);
    other.m_Links.push_back(this);
}

// The last link fills the gap, so order is not kept: removing A from [A, B, C] leaves [C, B]. One
// match is enough, as AddUser refuses duplicates.
void UserList::RemoveLinkTo(const UserList& other)
{
    for (size_t i = 0; i < m_Links.size(); ++i)
    {
        if (m_Links[i] == &other)
        {
            m_Links[i] = m_Links.back();
            m_Links.pop_back();
            return;
        }
    }
}

void UserList::RemoveUser(UserList& other)
{
    RemoveLinkTo(other);
    other.RemoveLinkTo(*this);
}

void UserList::Clear()
{
    while (!m_Links.empty())
    {
        UserList* other = m_Links.back();
        m_Links.pop_back();
        other->RemoveLinkTo(*this);
    }
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    SendMessage(message, nullptr);
}

void UserList::SendMessage(const MessageIdentifier& message, Object* sender)
{
    // Receivers may link or unlink while they handle the message.
    dynamic_array<UserList*> receivers(m_Links, kMemTempAlloc);
    for (UserList* receiver : receivers)
    {
        // One that was unlinked meanwhile (perhaps destroyed) receives nothing.
        if (!IsLinkedWith(*receiver))
            continue;
        Object* owner = receiver->GetOwner();
        if (owner == nullptr)
            continue;
        MessageData data;
        if (sender != nullptr)
        {
            data.type = sender->GetType();
            data.pointerValue = sender;
        }
        SendMessageToObject(*owner, message, data);
    }
}
