#!/usr/bin/python3
"""The poses of a humanoid avatar's clip worked out from a data-folder description with scipy's
rotations, for the humanoid retarget test: the avatar's objects (positions and rotations), its
bones, joint axes and limits, and the clip's muscle poses, read from the description's text.

Usage: HumanoidReference.py <description> <avatar> <clip>

Each pose: every mapped bone's local rotation is pre * swing * twist * post^-1 (the twist about
the joint's x axis, the swing about the axis (0, tan(y/2), tan(z/2)) of its half-angle tangents),
its angles the muscles times the limit on their side, with the joint's signs. The chain from the
hips gives the body; the body's centre of mass (the bones' mass points and default masses) and
its orientation (from the arms and legs) then place it, so that the centre lies on the origin
and the body faces +z. Prints one line per bone and pose: "<pose> <bone> x y z qx qy qz qw" of
its global position and rotation.
"""
import shlex
import sys

import numpy as np
from scipy.spatial.transform import Rotation

BONES = ["Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
         "Chest", "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm",
         "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw"]
MASSES = [12, 10, 10, 4, 4, 0.8, 0.8, 2.5, 12, 12, 1, 4, 0.5, 0.5, 2, 2, 1.5, 1.5, 0.5, 0.5, 0.2, 0.2, 0, 0, 0]
MUSCLES = ["Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
           "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
           "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
           "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out",
           "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
           "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
           "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
           "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out",
           "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up",
           "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out",
           "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
           "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
           "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
           "Right Hand In-Out"]
# Each bone's muscles about its joint's x, y and z axes (the twist first), None for none.
AXIS_MUSCLES = {
    "LeftUpperLeg": (23, 22, 21), "RightUpperLeg": (31, 30, 29), "LeftLowerLeg": (25, None, 24),
    "RightLowerLeg": (33, None, 32), "LeftFoot": (None, 27, 26), "RightFoot": (None, 35, 34), "Spine": (2, 1, 0),
    "Chest": (5, 4, 3), "UpperChest": (8, 7, 6), "Neck": (11, 10, 9), "Head": (14, 13, 12),
    "LeftShoulder": (None, 38, 37), "RightShoulder": (None, 47, 46), "LeftUpperArm": (41, 40, 39),
    "RightUpperArm": (50, 49, 48), "LeftLowerArm": (43, None, 42), "RightLowerArm": (52, None, 51),
    "LeftHand": (None, 45, 44), "RightHand": (None, 54, 53), "LeftToes": (None, None, 28),
    "RightToes": (None, None, 36), "LeftEye": (None, 16, 15), "RightEye": (None, 18, 17), "Jaw": (None, 20, 19)}


def read(path, avatar_name, clip_name):
    objects, bones, poses = {}, {}, []
    block, current = None, None
    for line in open(path, encoding="utf-8"):
        words = shlex.split(line, comments=True)
        if not words:
            continue
        if not line[0].isspace():
            block = (words[0], words[1] if len(words) > 1 else "")
            if words[0] == "object":
                current = {"parent": words[3] if len(words) == 4 else None, "t": np.zeros(3), "q": np.array([0, 0, 0, 1.0])}
                objects[words[1]] = current
            continue
        numbers = lambda first: [float(w) for w in words[first:]]
        if block[0] == "object" and words[0] == "position":
            current["t"] = np.array(numbers(1))
        elif block[0] == "object" and words[0] == "rotation":
            current["q"] = np.array(numbers(1))
        elif block == ("avatar", avatar_name) and words[0] == "bone":
            bones[words[1]] = {"object": words[2], "type": 1, "pre": [0, 0, 0, 1.0], "post": [0, 0, 0, 1.0],
                               "sign": [1.0] * 3, "min": [-60.0] * 3, "max": [60.0] * 3}
        elif block == ("avatar", avatar_name) and words[0] == "limit":
            values = numbers(2)
            bones[words[1]]["min"], bones[words[1]]["max"] = values[:3], values[3:]
        elif block == ("avatar", avatar_name) and words[0] == "axes":
            values = numbers(2)
            bone = bones[words[1]]
            bone["type"], bone["pre"], bone["post"], bone["sign"] = int(values[0]), values[1:5], values[5:9], values[9:]
        elif block == ("clip", clip_name) and words[0] == "pose":
            pose = {MUSCLES.index(words[i]): float(words[i + 1]) for i in range(2, len(words), 2)}
            poses.append((float(words[1]), pose))
    return objects, bones, poses


def joint_rotation(bone, muscles):
    angles = np.zeros(3)
    for axis, muscle in enumerate(AXIS_MUSCLES.get(bone["name"], (None, None, None))):
        m = muscles.get(muscle, 0.0) if muscle is not None else 0.0
        limit = bone["min"][axis] if m < 0 else bone["max"][axis]
        angles[axis] = np.radians(abs(limit) * m) * bone["sign"][axis]
    assert bone["type"] == 1, "the reference knows joints of type 1 (swing after twist)"
    twist = Rotation.from_rotvec([angles[0], 0, 0])
    tangents = np.array([0, np.tan(angles[1] / 2), np.tan(angles[2] / 2)])
    length = np.linalg.norm(tangents)
    swing = Rotation.from_rotvec(tangents / length * 2 * np.arctan(length)) if length > 0 else Rotation.identity()
    return Rotation.from_quat(bone["pre"]) * swing * twist * Rotation.from_quat(bone["post"]).inv()


def main():
    objects, bones, poses = read(sys.argv[1], sys.argv[2], sys.argv[3])
    for name, bone in bones.items():
        bone["name"] = name
    node_bone = {bone["object"]: name for name, bone in bones.items()}
    for index, (_, muscles) in enumerate(poses):
        position, rotation = {}, {}

        def place(name):
            if name in position:
                return
            obj = objects[name]
            local = Rotation.from_quat(obj["q"])
            if name in node_bone and node_bone[name] != "Hips":
                local = joint_rotation(bones[node_bone[name]], muscles)
            parent = obj["parent"]
            if parent not in node_bone:
                # The hips (and whatever is above them) start at their own place; the body is
                # placed from its centre afterwards.
                position[name], rotation[name] = obj["t"], local
                return
            place(parent)
            position[name] = position[parent] + rotation[parent].apply(obj["t"])
            rotation[name] = rotation[parent] * local

        for name in node_bone:
            place(name)
        pos = {bone: position[bones[bone]["object"]] for bone in bones}
        mid = lambda a, b: (pos[a] + pos[b]) * 0.5
        points = {
            "Hips": (pos["LeftUpperLeg"] + pos["RightUpperLeg"] + pos["Spine"]) / 3,
            "LeftUpperLeg": mid("LeftUpperLeg", "LeftLowerLeg"), "RightUpperLeg": mid("RightUpperLeg", "RightLowerLeg"),
            "LeftLowerLeg": mid("LeftLowerLeg", "LeftFoot"), "RightLowerLeg": mid("RightLowerLeg", "RightFoot"),
            "Spine": mid("Spine", "Chest"), "Chest": mid("Chest", "UpperChest"),
            "UpperChest": (pos["UpperChest"] + pos["Neck"] + pos["LeftShoulder"] + pos["RightShoulder"]) / 4,
            "Neck": mid("Neck", "Head"), "LeftShoulder": mid("LeftShoulder", "LeftUpperArm"),
            "RightShoulder": mid("RightShoulder", "RightUpperArm"), "LeftUpperArm": mid("LeftUpperArm", "LeftLowerArm"),
            "RightUpperArm": mid("RightUpperArm", "RightLowerArm"), "LeftLowerArm": mid("LeftUpperArm", "LeftHand"),
            "RightLowerArm": mid("RightLowerArm", "RightHand")}
        centre = sum(MASSES[i] * points.get(b, pos[b]) for i, b in enumerate(BONES)) / sum(MASSES)
        up = mid("LeftUpperArm", "RightUpperArm") - mid("LeftUpperLeg", "RightUpperLeg")
        up /= np.linalg.norm(up)
        right = (pos["RightUpperLeg"] - pos["LeftUpperLeg"]) + (pos["RightUpperArm"] - pos["LeftUpperArm"])
        right /= np.linalg.norm(right)
        forward = np.cross(right, up)
        body = Rotation.from_matrix(np.column_stack([np.cross(up, forward), up, forward]))
        for bone in BONES:
            name = bones[bone]["object"]
            p = body.inv().apply(position[name] - centre)
            q = (body.inv() * rotation[name]).as_quat()
            print(index, bone, *("%.9f" % v for v in list(p) + list(q)))


main()
