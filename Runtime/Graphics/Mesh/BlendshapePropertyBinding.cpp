/*
 * Connects animation curves to blend-shape weights in three steps. ResolveAttribute turns the
 * attribute text into a name hash, BindTarget looks that hash up in the renderer's current mesh
 * and stores the channel index in the bound property, and ReadFloat and WriteFloat then use the
 * index directly. Two further methods translate between serialized property paths and attributes.
 * The single instance is held in g_Binding between initialisation and cleanup.
 */
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Mesh/BlendShapes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/Format.h"

namespace
{
constexpr char kAttributePrefix[] = "blendShape.";
// sizeof counts the terminating zero, which must not take part in the prefix comparison.
constexpr size_t kAttributePrefixLength = sizeof(kAttributePrefix) - 1;
constexpr char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";
constexpr size_t kPathPrefixLength = sizeof(kPathPrefix) - 1;

BlendshapePropertyBinding* g_Binding = nullptr;

// Compares the exact type record, so null and objects of any other type, derived ones included,
// give null. The callers then fall back to 0, no write, no binding or an empty string.
SkinnedMeshRenderer* AsRenderer(Object* object)
{
    return object != nullptr && object->GetType() == &ClassType::SkinnedMeshRenderer ? static_cast<SkinnedMeshRenderer*>(object) : nullptr;
}
} // namespace

float BlendshapePropertyBinding::ReadFloat(const BoundProperty& bound) const
{
    SkinnedMeshRenderer* renderer = AsRenderer(bound.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(static_cast<uint32_t>(bound.targetWord)) : 0.0f;
}

void BlendshapePropertyBinding::WriteFloat(const BoundProperty& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = AsRenderer(bound.targetObject))
        renderer->SetBlendShapeWeight(static_cast<uint32_t>(bound.targetWord), value);
}

bool BlendshapePropertyBinding::ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const
{
    if (isObjectReference || attribute.size() < kAttributePrefixLength ||
        std::strncmp(attribute.c_str(), kAttributePrefix, kAttributePrefixLength) != 0)
        return false;
    // Only the part after the prefix is hashed: "blendShape.Smile" yields the hash of "Smile", the
    // form in which channels store their names.
    binding.attribute = CalculateBlendShapeNameHash(attribute.c_str() + kAttributePrefixLength);
    return true;
}

const TypeRecord* BlendshapePropertyBinding::BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const
{
    SkinnedMeshRenderer* renderer = AsRenderer(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return nullptr;
    // The name is resolved once, here. The index stays in the bound property, so a mesh with a
    // different channel order needs a new binding. If two channels share a hash, the first is
    // bound.
    const int index = mesh->GetBlendShapeData().GetChannelIndex(binding.attribute);
    if (index < 0)
        return nullptr;
    bound.targetWord = static_cast<uint64_t>(index);
    return &MessageParameterType::Float;
}

core::string BlendshapePropertyBinding::AttributeFromPropertyPath(Object* target, const core::string& propertyPath) const
{
    SkinnedMeshRenderer* renderer = AsRenderer(target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr || propertyPath.size() < kPathPrefixLength || std::strncmp(propertyPath.c_str(), kPathPrefix, kPathPrefixLength) != 0)
        return core::string(kMemString);
    // Parsing stops at the closing bracket: "m_BlendShapeWeights.Array.data[3]" gives 3, and the
    // attribute becomes the prefix plus the name of channel 3.
    const long index = std::strtol(propertyPath.c_str() + kPathPrefixLength, nullptr, 10);
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    // A path past the channels names none; a negative index gives the prefix alone.
    if (index >= 0 && static_cast<uint64_t>(index) >= shapes.GetChannelCount())
        return core::string(kMemString);
    core::string attribute(kAttributePrefix, kMemString);
    attribute += shapes.GetChannelName(static_cast<int>(index));
    return attribute;
}

core::string BlendshapePropertyBinding::PropertyPathFromBinding(const BoundProperty& bound) const
{
    // Builds the path form that AttributeFromPropertyPath parses; index 3 ends in "data[3]".
    return Format("%s%u]", kPathPrefix, static_cast<uint32_t>(bound.targetWord));
}

void InitializeBlendshapePropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    // Without the animation module nothing is created, and a repeated call keeps the existing
    // instance.
    if (animation == nullptr || g_Binding != nullptr)
        return;
    g_Binding = ONDREL_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(&ClassType::SkinnedMeshRenderer, BlendshapePropertyBinding::kCustomBindingType, g_Binding);
}

void CleanupBlendshapePropertyBinding()
{
    ONDREL_DELETE(g_Binding, kMemAnimation);
    // Cleared so that a later initialisation creates and registers a new instance.
    g_Binding = nullptr;
}
