/*
 * Pins the table of built-in messages: each identifier's name, option bits and parameter type, and
 * the ids that registration hands out. The first test compares the global identifiers with the
 * expected rows and looks each one up in the startup queue. The second feeds the same identifiers
 * to a private registry, resolves it and walks the ids in order. Since the identifiers are shared
 * globals, that test saves their ids first and writes them back at the end.
 */
#include "Runtime/BaseClasses/BuiltinMessages.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
namespace MP = MessageParameterType;

struct BuiltinMessageRow
{
    MessageIdentifier* identifier;
    const char* name;
    int32_t options;
    // Null for a message that carries no parameter. Types are compared by address.
    const TypeRecord* parameter;
};

// In definition order.
const BuiltinMessageRow kBuiltinMessages[] = {
    {&kAnimatorMove, "OnAnimatorMove", 13, nullptr},
    {&kAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 0, &MP::RootMotionData},
    {&kAnimatorIK, "OnAnimatorIK", 13, &MP::Int},
    {&kParticleCollisionEvent, "OnParticleCollision", 1, &ClassType::GameObject},
    {&kParticleTriggerEvent, "OnParticleTrigger", 1, nullptr},
    {&kParticleSystemStopped, "OnParticleSystemStopped", 1, nullptr},
    {&kEnterTrigger, "OnTriggerEnter", 1, &ClassType::Collider},
    {&kExitTrigger, "OnTriggerExit", 1, &ClassType::Collider},
    {&kStayTrigger, "OnTriggerStay", 9, &ClassType::Collider},
    {&kEnterContact, "OnCollisionEnter", 9, &MP::Collision},
    {&kExitContact, "OnCollisionExit", 9, &MP::Collision},
    {&kStayContact, "OnCollisionStay", 9, &MP::Collision},
    {&kJointBreak, "OnJointBreak", 1, &MP::Float},
    {&kDidVelocityChange, "OnDidVelocityChange", 12, &MP::Vector3f},
    {&kPlayerPause, "OnApplicationPause", 1, &MP::Bool},
    {&kPlayerFocus, "OnApplicationFocus", 1, &MP::Bool},
    {&kPlayerQuit, "OnApplicationQuit", 1, nullptr},
};

// Scans the startup records linearly. The record must carry this very identifier as its user data,
// have order 0 and hold an initialize callback; a match on the pointer alone is not enough.
bool IsQueuedForStartup(const MessageIdentifier* identifier)
{
    const RuntimeInitializeAndCleanupRegistry& registry = GetRuntimeInitializeAndCleanupRegistry();
    for (uint32_t i = 0; i < registry.GetCount(); ++i)
    {
        const InitCleanupRecord& record = registry.GetRecord(i);
        if (record.userData == identifier && record.order == 0 && record.initialize != nullptr)
            return true;
    }
    return false;
}
} // namespace

TEST(BuiltinMessages, NamesOptionsAndParametersAreQueuedForStartupRegistration)
{
    for (const BuiltinMessageRow& row : kBuiltinMessages)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.identifier->name, row.name);
        EXPECT_EQ(row.identifier->options, row.options);
        EXPECT_EQ(row.identifier->parameterType, row.parameter);
        EXPECT_EQ(row.identifier->scriptParameterTypeName, nullptr);
        EXPECT_TRUE(IsQueuedForStartup(row.identifier));
    }
    // Who reaches scripts, and whether a disabled script still hears it.
    EXPECT_FALSE(kEnterTrigger.HasOption(MessageIdentifier::kDontSendToDisabled));
    // Options 9 lacks this flag, while the 13 of OnAnimatorIK has it.
    EXPECT_FALSE(kEnterContact.HasOption(MessageIdentifier::kDontSendToDisabled));
    EXPECT_TRUE(kAnimatorIK.HasOption(MessageIdentifier::kDontSendToDisabled));
    EXPECT_FALSE(kDidVelocityChange.HasOption(MessageIdentifier::kSendToScripts));
    EXPECT_FALSE(kAnimatorMoveBuiltin.HasOption(MessageIdentifier::kSendToScripts));
}

TEST(BuiltinMessages, RegistrationPutsMaskMessagesFirstEachGroupInByteOrder)
{
    // A registry of these messages alone; the identifiers' process-wide ids are put back after.
    std::vector<int32_t> saved;
    MessageIdentifierRegistry registry;
    for (const BuiltinMessageRow& row : kBuiltinMessages)
    {
        // Kept in table order, so the index used for the restore matches the row. The id then
        // becomes -1 before Add, so a value from startup cannot pass for one given by this
        // registry.
        saved.push_back(row.identifier->messageID);
        row.identifier->messageID = -1;
        registry.Add(row.identifier);
    }
    registry.Resolve();

    const char* const kExpectedOrder[] = {"OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionExit",
        "OnCollisionStay", "OnDidVelocityChange", "OnTriggerStay", "OnAnimatorMoveBuiltin", "OnApplicationFocus",
        "OnApplicationPause", "OnApplicationQuit", "OnJointBreak", "OnParticleCollision", "OnParticleSystemStopped",
        "OnParticleTrigger", "OnTriggerEnter", "OnTriggerExit"};
    // These are the rows with options 9, 12 or 13. They take ids 0 to 6, and the ten rows with 0
    // or 1 follow from 7 to 16, where the alphabet starts again at OnAnimatorMoveBuiltin.
    EXPECT_EQ(registry.GetSupportedMessageCount(), 7);
    for (int id = 0; id < 17; ++id)
    {
        ASSERT_NE(registry.GetIdentifierFromID(id), nullptr);
        EXPECT_STREQ(registry.GetIdentifierFromID(id)->name, kExpectedOrder[id]);
        EXPECT_EQ(registry.GetIdentifierFromID(id)->messageID, id);
    }
    for (size_t i = 0; i < saved.size(); ++i)
        kBuiltinMessages[i].identifier->messageID = saved[i];
}
