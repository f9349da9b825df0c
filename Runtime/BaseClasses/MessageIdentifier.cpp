/*
 * Collects static message declarations at start-up and turns them into dense numeric ids. A
 * MessageIdentifier constructor only queues AppendToRegistry for the initialisation pass, where it
 * runs at order 0, after the order -1 step has created g_Registry.
 * MessageIdentifierRegistry::Resolve then reports conflicting duplicates, sorts the pointers and
 * writes every messageID, so ids are usable only after it has run. The free functions near the end
 * give an empty, null or zero answer while there is no registry.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<MessageIdentifierRegistry> g_Registry(kMemPermanent);

struct RegistryRegistration
{
    RegistryRegistration() { g_Registry.Init("", "", kRegisteredStaticCreateAtInitialize, -1); }
} g_RegistryRegistration;

void AppendToRegistry(void* userData)
{
    MessageIdentifierRegistry* registry = g_Registry.Get();
    // The declaration is dropped here and its messageID stays -1, an id for which
    // MessageHandler::HasMessageCallback returns false.
    if (registry == nullptr)
    {
        ErrorString(core::string("The message registry does not exist; the message is not declared: ") +
            static_cast<MessageIdentifier*>(userData)->name);
        return;
    }
    registry->Add(static_cast<MessageIdentifier*>(userData));
}

bool SameText(const char* a, const char* b)
{
    // Two null texts count as equal, while null and "" differ; strcmp may not be given a null
    // pointer.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
} // namespace

// The texts are kept as pointers, not copied, so they have to outlive the identifier; string
// literals do.
MessageIdentifier::MessageIdentifier(const char* name_, int32_t options_, const TypeRecord* parameterType_,
    const char* scriptParameterTypeName_, StartupRegistration registration)
    : name(name_), scriptParameterTypeName(scriptParameterTypeName_), parameterType(parameterType_), options(options_), messageID(-1)
{
    // The address of this object is what gets registered, so the identifier must still be alive
    // when the initialisation pass runs.
    if (registration == kRegisterAtStartup)
        RegisterRuntimeInitializeAndCleanup::Register(&AppendToRegistry, nullptr, 0, this);
}

void MessageIdentifierRegistry::Resolve()
{
    // Names seen so far, kept sorted for a binary search.
    typedef std::pair<const char*, MessageIdentifier*> NamedIdentifier;
    dynamic_array<NamedIdentifier> seen(kMemTempAlloc);
    seen.reserve(m_Identifiers.size());
    auto byName = [](const NamedIdentifier& entry, const char* name) { return std::strcmp(entry.first, name) < 0; };
    for (MessageIdentifier* identifier : m_Identifiers)
    {
        // The result is either the entry with this name or the place where it belongs, so
        // inserting there keeps the array sorted.
        NamedIdentifier* found = std::lower_bound(seen.begin(), seen.end(), identifier->name, byName);
        if (found == seen.end() || std::strcmp(found->first, identifier->name) != 0)
        {
            seen.insert(found, NamedIdentifier(identifier->name, identifier));
            continue;
        }
        // Every repeat is compared with the first declaration of its name. A conflict is only
        // reported: both declarations stay in the list and both get an id.
        const MessageIdentifier& first = *found->second;
        if (first.parameterType != identifier->parameterType || !SameText(first.scriptParameterTypeName, identifier->scriptParameterTypeName))
            ErrorString(core::string("There are conflicting definitions of the message: ") + identifier->name +
                ". The parameter of one message has to be the same across all definitions of that message.");
        if (first.options != identifier->options)
            ErrorString(core::string("There are conflicting options of the message: ") + identifier->name);
    }

    // Mask messages first so that their ids fit the 32-bit per-game-object mask; stable, so
    // repeated declarations keep their registration order.
    std::stable_sort(m_Identifiers.begin(), m_Identifiers.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        // With a mask message "OnC" and plain messages "OnB" and "OnA", the order becomes OnC,
        // OnA, OnB and the ids 0, 1, 2.
        const bool maskA = a->HasOption(MessageIdentifier::kUseNotificationMask);
        const bool maskB = b->HasOption(MessageIdentifier::kUseNotificationMask);
        if (maskA != maskB)
            return maskA;
        return std::strcmp(a->name, b->name) < 0;
    });
    // Counted afresh, so a second Resolve after further Add calls does not count the earlier
    // messages twice.
    m_SupportedCount = 0;
    for (size_t i = 0; i < m_Identifiers.size(); ++i)
    {
        // The id is the position after sorting, so two declarations of one name still get two
        // different ids.
        m_Identifiers[i]->messageID = static_cast<int32_t>(i);
        if (m_Identifiers[i]->HasOption(MessageIdentifier::kUseNotificationMask))
            ++m_SupportedCount;
    }
    // This reports and carries on: with 33 mask messages the last one has id 32, one past the
    // highest bit of the mask.
    if (m_SupportedCount > kMaxSupportedMessages)
        ErrorString(Format("Too many messages use the supported-message mask: %d are declared, the mask holds %d.",
            m_SupportedCount, kMaxSupportedMessages));
}

const MessageIdentifier* MessageIdentifierRegistry::GetIdentifierFromID(int messageID) const
{
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_Identifiers.size())
        return nullptr;
    // Indexing by id is right because Resolve numbered the identifiers in this order; an Add after
    // it leaves the new entry at -1 until the next Resolve.
    return m_Identifiers[messageID];
}

MessageIdentifierRegistry* GetMessageIdentifierRegistry()
{
    return g_Registry.Get();
}

dynamic_array<MessageIdentifier*>& GetMessageIdentifiers()
{
    // Static because the function returns a reference, which has to stay valid after the call.
    static dynamic_array<MessageIdentifier*> s_Empty(kMemDynamicArray);
    return g_Registry.Get() != nullptr ? g_Registry->GetIdentifiers() : s_Empty;
}

const MessageIdentifier* GetMessageIdentifierFromID(int messageID)
{
    return g_Registry.Get() != nullptr ? g_Registry->GetIdentifierFromID(messageID) : nullptr;
}

int GetSupportedMessageCount()
{
    return g_Registry.Get() != nullptr ? g_Registry->GetSupportedMessageCount() : 0;
}

// The position in this list does not decide the ids; the options and names do, once Resolve sorts.
MessageIdentifier kLayersChanged("OnLayersChanged");
MessageIdentifier kCullSceneChanged("OnCullSceneChanged");
// Only the address of the type record is stored, so the record need not be filled in yet when this
// static initialiser runs.
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, &ClassType::Component);
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNoOptions, &ClassType::Component);
