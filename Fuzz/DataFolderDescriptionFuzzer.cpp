// Feeds arbitrary text to the data-folder writer's description reader, then checks what it
// returned: success exactly when no line was refused; every message names the source and a line
// of the text; every object's parent is an object of its scene named before it; every field
// belongs to a component or script of its object and names a line after that component's; every
// human bone and muscle pose it kept is one the writer can build.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Animation/Quorrel/HumanNames.h"
#include "Tools/OndrelDataFolderWriter/DataFolderDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t lines = 0;
    for (size_t i = 0; i < size; ++i)
        lines += text[i] == '\n';
    if (size > 0 && text.back() != '\n')
        ++lines;

    DataFolderDescription description;
    std::vector<std::string> errors;
    const bool parsed = ParseDataFolderDescription(text, "fuzz.txt", description, errors);
    if (parsed != errors.empty())
        std::abort();
    for (const std::string& error : errors)
    {
        if (error.rfind("fuzz.txt:", 0) != 0)
            std::abort();
        const unsigned long line = std::strtoul(error.c_str() + 9, nullptr, 10);
        if (line < 1 || line > lines)
            std::abort();
    }
    for (const DescribedScene& scene : description.scenes)
    {
        for (size_t i = 0; i < scene.objects.size(); ++i)
        {
            const DescribedObject& object = scene.objects[i];
            bool parentKnown = object.parent.empty();
            for (size_t j = 0; j < i && !parentKnown; ++j)
                parentKnown = scene.objects[j].name == object.parent;
            if (!parentKnown)
                std::abort();
            for (const DescribedComponent& component : object.components)
            {
                if (component.className.empty() || component.line < 1 || static_cast<size_t>(component.line) > lines)
                    std::abort();
                for (const StoredFieldValue& field : component.fields)
                    if (field.path.empty() || field.line <= component.line || static_cast<size_t>(field.line) > lines)
                        std::abort();
            }
        }
        // A humanoid avatar maps each bone once, with limits around 0 and unit rotations; a
        // clip's poses name body muscles at values of -1 to 1, later each than the one before.
        for (const DescribedAvatar& avatar : scene.avatars)
            for (size_t i = 0; i < avatar.bones.size(); ++i)
            {
                const DescribedHumanBone& bone = avatar.bones[i];
                if (bone.bone < 0 || bone.bone >= quorrel::kHumanBoneCount || bone.type > 3)
                    std::abort();
                for (size_t j = 0; j < i; ++j)
                    if (avatar.bones[j].bone == bone.bone || avatar.bones[j].object == bone.object)
                        std::abort();
                for (int a = 0; a < 3; ++a)
                    if (!(bone.min[a] >= -180.0f && bone.min[a] <= 0.0f && bone.max[a] >= 0.0f && bone.max[a] <= 180.0f) ||
                        (bone.sign[a] != 1.0f && bone.sign[a] != -1.0f))
                        std::abort();
                for (const float* q : {bone.pre, bone.post})
                    if (!(std::fabs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1.0f) < 1e-4f))
                        std::abort();
            }
        // A skinned mesh names its root and has one finite size above 0.
        for (const DescribedStoredAsset& asset : scene.storedAssets)
            if (asset.kind == "skinnedmesh" &&
                (asset.root.empty() || asset.source.empty() || asset.numbers.size() != 1 || !std::isfinite(asset.numbers[0]) || !(asset.numbers[0] > 0.0f)))
                std::abort();
        for (const DescribedClip& clip : scene.clips)
            for (size_t i = 0; i < clip.poses.size(); ++i)
            {
                const DescribedMusclePose& pose = clip.poses[i];
                if (!(pose.time >= 0.0f) || !std::isfinite(pose.time) || (i > 0 && !(pose.time > clip.poses[i - 1].time)))
                    std::abort();
                for (const std::pair<int, float>& muscle : pose.muscles)
                    if (muscle.first < 0 || muscle.first >= quorrel::kHumanMuscleCount || !(muscle.second >= -1.0f && muscle.second <= 1.0f))
                        std::abort();
            }
    }
    return 0;
}
