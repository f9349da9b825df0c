// A behaviour sender a test fills by hand: always valid and enabled, with the behaviours and the
// description the test pushes into it.
#pragma once

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

namespace TestSupport
{
class StateMachineBehaviourSender final : public IStateMachineBehaviourSender
{
public:
    bool IsValid() const override { return true; }
    bool IsBehaviourSenderEnabled() const override { return true; }
    const StateMachineBehaviourVector* GetStateMachineBehaviours() const override { return &behaviours; }
    const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const override { return &description; }

    StateMachineBehaviourVector behaviours;
    quorrel::StateMachineBehaviourDescription description;
};
} // namespace TestSupport
