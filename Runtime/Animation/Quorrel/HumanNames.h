#pragma once
// The constant tables of the human model: the 25 bone names, the 55 body muscle names, the
// bones of the 21 translation offsets and the bone-to-muscle map. Read-only data; any thread.
#include <cstdint>

namespace quorrel
{
constexpr int kHumanBoneCount = 25;
constexpr int kHumanMuscleCount = 55;
constexpr int kHumanTDoFCount = 21;
constexpr int kHumanGoalCount = 4;
constexpr int kHandMuscleCount = 20;

enum HumanBone
{
    kHips = 0, kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kSpine, kChest, kUpperChest, kNeck, kHead,
    kLeftShoulder, kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand, kLeftToes, kRightToes,
    kLeftEye, kRightEye, kJaw
};

/// The bone's name; out-of-range indices give "" (and assert in debug builds).
const char* GetHumanBoneName(int index);
/// The body muscle's name; out-of-range indices give "" (and assert in debug builds).
const char* GetMuscleName(int index);
/// The human bone of translation offset index, -1 outside 0..20.
int32_t GetTDoFBone(int index);
/// Muscle slot (0 first, 1 second, 2 third) of a bone, -1 for none or out-of-range arguments.
int32_t GetBoneMuscle(int bone, int slot);
}
