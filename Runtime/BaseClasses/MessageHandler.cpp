/*
 * Turns per-class handler registrations into a table that tells which class handles which message.
 * Initialize has to run first, since it resolves the message ids and sets the root type that
 * registrations are checked against; ResolveCallbacks follows once the handlers are registered,
 * passing them down to derived classes and filling the bit tables. Forwarders are indexed by
 * runtime type index and their slots by message id. Queries then start at class level and, for
 * script messages without a direct handler, end by asking the receiver itself.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace MessageHandlerDetail
{
RegisteredStatic<MessageHandler> g_Holder(kMemPermanent);

MessageHandler& CreateMessageHandler()
{
    RegisteredStatic<MessageHandler>::Create(&g_Holder);
    return *g_Holder;
}
} // namespace MessageHandlerDetail

namespace
{
struct MessageHandlerRegistration
{
    MessageHandlerRegistration() { MessageHandlerDetail::g_Holder.Init("", "", kRegisteredStaticCreateAtInitialize, 0); }
} g_MessageHandlerRegistration;

const char* TypeName(const TypeRecord* type)
{
    return type != nullptr ? type->className : "null";
}
} // namespace

MessageHandler::MessageHandler() : m_SupportedBits(kMemPermanent), m_HandledMessages(kMemPermanent), m_Forwarders(kMemPermanent)
{
}

void MessageHandler::Initialize(const TypeRecord* rootType, MessageIdentifierRegistry* registry, const RuntimeTypeTable* types)
{
    m_RootType = rootType;
    m_Registry = registry;
    m_Types = types != nullptr ? types : &GetProcessRuntimeTypeTable();
    if (m_Registry == nullptr)
    {
        ErrorString("The message registry does not exist; no message can be resolved.");
        return;
    }
    m_Registry->Resolve();
}

// The table is sized for the whole class tree at once: with the root at index 0 and
// descendantCount 10, asking for type 3 gives 10 entries. The returned pointer holds until a later
// call has to grow the table.
MessageForwarder* MessageHandler::ForwarderFor(const TypeRecord* type)
{
    if (type == nullptr || type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned || m_RootType == nullptr)
    {
        ErrorString(Format("A message handler was registered for the class %s, which has no place in the class tree.", TypeName(type)));
        return nullptr;
    }
    size_t needed = type->runtimeTypeIndex;
    const size_t lastOfTree = m_RootType->runtimeTypeIndex + m_RootType->descendantCount - 1;
    if (lastOfTree > needed)
        needed = lastOfTree;
    if (m_Forwarders.size() < needed + 1)
        m_Forwarders.resize(needed + 1);
    return &m_Forwarders[type->runtimeTypeIndex];
}

void MessageHandler::RegisterMessageCallback(const TypeRecord* type, const MessageIdentifier& message, MessageCallback handler,
    const TypeRecord* parameterType)
{
    // A negative id means unresolved; cast to size_t it would become a huge slot number.
    if (message.messageID < 0)
    {
        ErrorString(Format("The message %s was registered for a handler before the messages were resolved.", message.name));
        return;
    }
    MessageForwarder* forwarder = ForwarderFor(type);
    if (forwarder == nullptr)
        return;
    const size_t id = static_cast<size_t>(message.messageID);
    // handlers and parameterTypes grow together so that one id indexes both. Id 7 on an empty
    // forwarder makes 8 slots, with 0 to 6 null.
    if (forwarder->handlers.size() <= id)
    {
        forwarder->handlers.resize(id + 1, nullptr);
        forwarder->parameterTypes.resize(id + 1, nullptr);
    }
    forwarder->handlers[id] = handler;
    forwarder->parameterTypes[id] = parameterType;
}

void MessageHandler::SetGeneralMessage(const TypeRecord* type, MessageCallback handler, CanHandleMessageCallback canHandle)
{
    MessageForwarder* forwarder = ForwarderFor(type);
    if (forwarder == nullptr)
        return;
    forwarder->generalHandler = handler;
    forwarder->canHandleQuery = canHandle;
}

void MessageHandler::ResolveCallbacks()
{
    // Inheritance: a class takes every handler it lacks from its ancestors, nearest first.
    for (size_t index = 0; index < m_Forwarders.size(); ++index)
    {
        if (m_Types == nullptr || index >= m_Types->count || m_Types->types[index] == nullptr)
            continue;
        MessageForwarder& forwarder = m_Forwarders[index];
        for (const TypeRecord* ancestor = m_Types->types[index]->base; ancestor != nullptr; ancestor = ancestor->base)
        {
            if (ancestor->runtimeTypeIndex >= m_Forwarders.size())
                continue;
            const MessageForwarder& inherited = m_Forwarders[ancestor->runtimeTypeIndex];
            if (forwarder.handlers.size() < inherited.handlers.size())
            {
                forwarder.handlers.resize(inherited.handlers.size(), nullptr);
                forwarder.parameterTypes.resize(inherited.handlers.size(), nullptr);
            }
            // Filled slots are left alone, which is what lets the nearest class win: own handler,
            // then the base's, then that of the base's base.
            for (size_t k = 0; k < inherited.handlers.size(); ++k)
            {
                if (forwarder.handlers[k] == nullptr)
                {
                    forwarder.handlers[k] = inherited.handlers[k];
                    forwarder.parameterTypes[k] = inherited.parameterTypes[k];
                }
            }
            // Handler and query are taken as a pair, so one ancestor's query is not combined with
            // another's handler.
            if (forwarder.generalHandler == nullptr)
            {
                forwarder.generalHandler = inherited.generalHandler;
                forwarder.canHandleQuery = inherited.canHandleQuery;
            }
        }
    }

    // Without a registry the message count is 0, so identifiers is not dereferenced in the loops
    // below.
    const dynamic_array<MessageIdentifier*>* identifiers = m_Registry != nullptr ? &m_Registry->GetIdentifiers() : nullptr;
    m_ClassCount = static_cast<uint32_t>(m_Forwarders.size());
    m_MessageCount = identifiers != nullptr ? static_cast<int>(identifiers->size()) : 0;
    // Emptied first because resize gives the fill value to added elements only; bits from an
    // earlier run would otherwise survive.
    m_SupportedBits.resize(0);
    m_SupportedBits.resize(static_cast<size_t>(m_ClassCount) * m_MessageCount, false);
    m_HandledMessages.resize(0);
    m_HandledMessages.resize(static_cast<size_t>(m_MessageCount), false);

    for (uint32_t j = 0; j < m_ClassCount; ++j)
    {
        const MessageForwarder& forwarder = m_Forwarders[j];
        for (int k = 0; k < m_MessageCount; ++k)
        {
            const MessageIdentifier& message = *(*identifiers)[k];
            bool handles = HasMessageCallback(forwarder, message);
            const MessageCallback own = forwarder.GetHandler(k);
            // Only a directly stored handler, own or inherited, has a parameter type to compare. A
            // mismatch clears the bit for this class and message, even when a general handler
            // exists.
            if (handles && own != nullptr && forwarder.parameterTypes[k] != message.parameterType)
            {
                ErrorString(Format("The message: %s in the class with type index: %d uses a parameter type that is different from the message's parameter type: %s != %s.",
                    message.name, static_cast<int>(j), TypeName(forwarder.parameterTypes[k]), TypeName(message.parameterType)));
                handles = false;
            }
            // One block of m_ClassCount bits per message: with 4 classes, class 1 and message 2
            // land at 1 + 2 * 4 = 9.
            m_SupportedBits.set(j + static_cast<size_t>(k) * m_ClassCount, handles);
            if (handles)
                m_HandledMessages.set(static_cast<size_t>(k), true);
        }
    }
}

void MessageHandler::Cleanup()
{
    // With no root type, ForwarderFor refuses registrations until Initialize runs again.
    m_RootType = nullptr;
    m_SupportedBits.resize(0);
    m_HandledMessages.resize(0);
    m_Forwarders.clear_and_free();
    m_ClassCount = 0;
    m_MessageCount = 0;
}

// Class-level answer: a general handler counts for every kSendToScripts message, without asking
// any receiver.
bool MessageHandler::HasMessageCallback(const MessageForwarder& forwarder, const MessageIdentifier& message) const
{
    if (forwarder.GetHandler(message.messageID) != nullptr)
        return true;
    return forwarder.generalHandler != nullptr && message.HasOption(MessageIdentifier::kSendToScripts);
}

bool MessageHandler::WillHandleMessage(const MessageForwarder& forwarder, Object* receiver, const MessageIdentifier& message) const
{
    if (forwarder.GetHandler(message.messageID) != nullptr)
        return true;
    if (forwarder.generalHandler != nullptr && message.HasOption(MessageIdentifier::kSendToScripts))
    {
        // Without a query nothing can vouch for this receiver, so the answer is no although the
        // class-level check says yes.
        if (forwarder.canHandleQuery == nullptr)
            return false;
        MessageData empty;
        return forwarder.canHandleQuery(receiver, message.messageID, empty);
    }
    return false;
}

bool MessageHandler::WillHandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message) const
{
    // Checked first, so m_Forwarders is indexed and the receiver queried only for a class that
    // handles the message.
    if (!HasMessageCallback(classIndex, message.messageID))
        return false;
    return WillHandleMessage(m_Forwarders[classIndex], receiver, message);
}

