// The stored form of the sub-emitter module in every transfer kind, with the conversion of the
// older fixed fields. Included by the particle system's transfer (and by tests that transfer the
// module on its own).
#pragma once

#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

template<class TransferFunction>
void ParticleSubEmitterEntry::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    PPtr<ParticleSystem> system(emitter);
    transfer.Transfer(system, "emitter");
    emitter = system.GetInstanceID();
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        if (transfer.IsVersionSmallerOrEqual(1))
            properties &= ~int32_t(kParticleSubEmitterInheritLifetime); // older elements had no lifetime bit
}

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    TransferEnabled(transfer);
    transfer.Transfer(subEmitters, "subEmitters");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        if (!transfer.IsVersionSmallerOrEqual(1))
            return;
        // The oldest data kept two references per trigger type.
        subEmitters.clear();
        static const char* const kNames[6] = {"subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1",
            "subEmitterDeath", "subEmitterDeath1"};
        for (int i = 0; i < 6; ++i)
        {
            PPtr<ParticleSystem> system;
            transfer.Transfer(system, kNames[i]);
            if (system.GetInstanceID() != 0)
                subEmitters.push_back(ParticleSubEmitterEntry{system.GetInstanceID(), int32_t(i / 2), 0});
        }
        if (subEmitters.empty())
            subEmitters.push_back(ParticleSubEmitterEntry{0, kParticleSubEmitterBirth, 0});
    }
}
