/*
 * Answers index questions about the human model from constant tables: what a bone or muscle is
 * called, which bone carries a translation offset, and which muscles drive a bone. Each lookup
 * checks its range before it reads a table, so a bad index yields an empty name or -1 instead of a
 * read past the end. Nothing ties the tables together except the shared order of their entries, so
 * a change to one order has to be carried through the others.
 */
#include "Runtime/Animation/Quorrel/HumanNames.h"

#include "Runtime/Logging/LogAssert.h"

namespace quorrel
{
namespace HumanNamesFile
{
// Entries follow the HumanBone enum, so kSpine (7) finds "Spine" at index 7.
const char* const kBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest", "UpperChest", "Neck", "Head",
    "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes",
    "RightToes", "LeftEye", "RightEye", "Jaw"};

const char* const kMuscleNames[kHumanMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right",
    "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out",
    "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up",
    "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back",
    "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out",
    "Right Hand Down-Up", "Right Hand In-Out"};

// Spine to head fill 0..4, then left leg 5..8, right leg 9..12, left arm 13..16 and right arm
// 17..20; MirrorHumanPose swaps offsets by these ranges. Hips, eyes and jaw have no entry.
const int32_t kTDoFBones[kHumanTDoFCount] = {kSpine,        kChest,        kUpperChest,  kNeck,          kHead,         kLeftUpperLeg,  kLeftLowerLeg,
                                             kLeftFoot,     kLeftToes,     kRightUpperLeg, kRightLowerLeg, kRightFoot,  kRightToes,     kLeftShoulder,
                                             kLeftUpperArm, kLeftLowerArm, kLeftHand,    kRightShoulder, kRightUpperArm, kRightLowerArm, kRightHand};

// (first, second, third) muscle of each bone, -1 for none.
const int32_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {21, 22, 23}, {29, 30, 31}, {24, -1, 25}, {32, -1, 33}, {26, 27, -1}, {34, 35, -1}, {0, 1, 2},   {3, 4, 5},
    {6, 7, 8},    {9, 10, 11},  {12, 13, 14}, {37, 38, -1}, {46, 47, -1}, {39, 40, 41}, {48, 49, 50}, {42, -1, 43}, {51, -1, 52},
    {44, 45, -1}, {53, 54, -1}, {28, -1, -1}, {36, -1, -1}, {15, 16, -1}, {17, 18, -1}, {19, 20, -1}};
}

const char* GetHumanBoneName(int index)
{
    // The cast folds both range checks into one: -1 becomes a huge unsigned value and fails the
    // comparison just as 25 does.
    const bool inside = static_cast<unsigned>(index) < static_cast<unsigned>(kHumanBoneCount);
#if !defined(__OPTIMIZE__)
    AssertMsg(inside, "human bone index out of range");
#endif
    return inside ? HumanNamesFile::kBoneNames[index] : "";
}

const char* GetMuscleName(int index)
{
    const bool inside = static_cast<unsigned>(index) < static_cast<unsigned>(kHumanMuscleCount);
#if !defined(__OPTIMIZE__)
    AssertMsg(inside, "muscle index out of range");
#endif
    return inside ? HumanNamesFile::kMuscleNames[index] : "";
}

int32_t GetTDoFBone(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kHumanTDoFCount) ? HumanNamesFile::kTDoFBones[index] : -1;
}

// kLeftLowerLeg (3) gives 24, -1 and 25 for slots 0, 1 and 2, so a caller has to test each slot
// and not stop at the first -1.
int32_t GetBoneMuscle(int bone, int slot)
{
    if (static_cast<unsigned>(bone) >= static_cast<unsigned>(kHumanBoneCount) || static_cast<unsigned>(slot) >= 3u)
        return -1;
    return HumanNamesFile::kBoneMuscles[bone][slot];
}
}
