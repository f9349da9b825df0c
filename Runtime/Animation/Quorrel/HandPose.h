#pragma once
// The hand pose helpers: the finger, phalanx and finger-muscle names the humanoid names are made
// of, the copy of a hand pose's finger values, and the rotations of a hand's fifteen finger bones
// from a hand pose. Read-only tables and allocation-free functions; any thread.
#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/HumanPose.h"

namespace quorrel
{
constexpr int kFingerCount = 5;
constexpr int kPhalangeCount = 3;
constexpr int kFingerMuscleCount = 4;

/// "Thumb", "Index", "Middle", "Ring", "Little"; "" outside 0..4.
const char* GetFingerName(int finger);
/// "Proximal", "Intermediate", "Distal"; "" outside 0..2.
const char* GetPhalangeName(int phalange);
/// "1 Stretched", "Spread", "2 Stretched", "3 Stretched"; "" outside 0..3.
const char* GetFingerMuscleName(int muscle);

/// The 20 finger values only; the grab transform and the four scalars stay.
void CopyHandPoseDoF(const HandPose& source, HandPose& destination);
/// The local rotations of the mapped finger bones (bone f × 3 + p) from the finger values: the
/// proximal phalanx from its stretch and the spread, the others from their own stretch.
void HandPoseToSkeletonPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& pose);
}
