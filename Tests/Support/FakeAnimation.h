#pragma once
// An animation module interface for tests of modules that use it: records the bindings registered
// with it and maps bone name hashes through a table the test fills (a hash missing from the table
// matches no skeleton node). Published while it lives; the previous interface comes back after.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

class FakeAnimation final : public IAnimation
{
public:
    struct Registration
    {
        const TypeRecord* type;
        int customType;
        IAnimationBinding* binding;
    };

    FakeAnimation() : m_Previous(GetIAnimation()) { SetIAnimation(this); }
    ~FakeAnimation() override { SetIAnimation(m_Previous); }

    bool MapBonesToAvatarSkeleton(IAnimatorSkeletonSource*, const uint32_t* boneHashes, int count, int16_t* indices) override
    {
        for (int i = 0; i < count; ++i)
        {
            const auto found = skeleton.find(boneHashes[i]);
            indices[i] = found != skeleton.end() ? found->second : int16_t(-1);
            if (found == skeleton.end())
                return false;
        }
        return true;
    }
    void RegisterAnimationBinding(const TypeRecord* type, int customType, IAnimationBinding* binding) override
    {
        registrations.push_back({type, customType, binding});
    }
    JobFence* GetAnimatorPoseFence(IAnimatorSkeletonSource*) override { return nullptr; }

    std::map<uint32_t, int16_t> skeleton; // bone name hash -> skeleton node
    std::vector<Registration> registrations;

private:
    IAnimation* m_Previous;
};
