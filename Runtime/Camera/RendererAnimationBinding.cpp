/*
 * Lets animation clips drive a renderer's material slots, its material properties and its
 * receive-shadows flag. Each curve passes through three stages: ResolveAttribute packs the
 * attribute text into one word, BindTarget turns that word into the bound target word, and the
 * read and write methods decode it at each call. Material slots are changed on the renderer
 * itself, while property values are written to its own sheet and read from there first, then from
 * its materials. The three binding objects are held in file-level pointers from registration until
 * unregistration.
 */
#include "Runtime/Camera/RendererAnimationBinding.h"

#include <cstring>
#include <limits>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace RendererAnimationBindingDetail
{
constexpr char kMaterialsPrefix[] = "m_Materials.Array.data[";
constexpr char kMaterialPropertyPrefix[] = "material.";
// All 28 name bits set, so the marker passes through MakeAttribute and NameBits unchanged and can
// stand in the place of a property id.
constexpr uint32_t kUnboundName = 0x0FFFFFFFu;

// Set together on registration and cleared together on unregistration, so testing the first one
// answers for all three.
RendererAnimationBinding* g_ReferenceBinding = nullptr;
RendererMaterialAnimationBinding* g_MaterialBinding = nullptr;
GenericPropertyBinding* g_ReceiveShadowsBinding = nullptr;

// Null both for a null target and for an object of another type, so callers need a single test
// before they use the result.
Renderer* AsRenderer(Object* target)
{
    return target != nullptr && target->IsDerivedFrom(&ClassType::Renderer) ? static_cast<Renderer*>(target) : nullptr;
}

// The digits of a material index up to the closing bracket; false for anything else, and for a
// number past the largest index (data can hold any length of digits, and an int32 would wrap).
bool ParseMaterialIndex(const char* text, size_t length, int32_t& index)
{
    size_t i = 0;
    int64_t value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9')
    {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit value stays small enough for the next
        // multiplication. "2147483647]" passes, "2147483648]" is refused at its last digit.
        if (value > std::numeric_limits<int32_t>::max())
            return false;
        ++i;
    }
    // Refuses text with no digits, text that ends before the bracket, and a sign, space or letter.
    // "12]" stops at position 2 with value 12 and passes.
    if (i == 0 || i >= length || text[i] != ']')
        return false;
    index = static_cast<int32_t>(value);
    return true;
}

// Null when the slot's id leads to no object or to one that is not a material. Callers skip such a
// slot and go on to the next.
Material* MaterialAt(const Renderer& renderer, int index)
{
    // Loaded from its file when it is not in memory yet.
    const int32_t id = renderer.GetMaterial(index);
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        object = Object::IDToPointerLoad(id);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

float VectorComponent(const Vector4f& v, uint32_t component)
{
    // The component comes from a two-bit field, so the last case is reached only by 3.
    return component == 0 ? v.x : component == 1 ? v.y : component == 2 ? v.z : v.w;
}

float ColorComponent(const ColorRGBAf& c, uint32_t component)
{
    return component == 0 ? c.r : component == 1 ? c.g : component == 2 ? c.b : c.a;
}

float GetReceiveShadows(Object* target)
{
    Renderer* renderer = AsRenderer(target);
    return renderer != nullptr && renderer->GetReceiveShadows() ? 1.0f : 0.0f;
}

void SetReceiveShadows(Object* target, float value)
{
    // The flag travels as a float, with a small dead zone around zero: 0.0005 turns shadows off,
    // while 1 and -1 both turn them on.
    if (Renderer* renderer = AsRenderer(target))
        renderer->SetReceiveShadows(value < -0.001f || value > 0.001f);
}
} // namespace RendererAnimationBindingDetail

using namespace RendererAnimationBindingDetail;

// ---- material references ----

bool RendererAnimationBinding::ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const
{
    constexpr size_t prefixLength = sizeof(kMaterialsPrefix) - 1;
    // The length must exceed the prefix, so at least one character is left for the index parser.
    if (!isObjectReference || attribute.size() <= prefixLength || std::strncmp(attribute.c_str(), kMaterialsPrefix, prefixLength) != 0)
        return false;
    int32_t index = -1;
    if (!ParseMaterialIndex(attribute.c_str() + prefixLength, attribute.size() - prefixLength, index))
        return false;
    binding.attribute = static_cast<uint32_t>(index);
    return true;
}

const TypeRecord* RendererAnimationBinding::BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const
{
    if (AsRenderer(target) == nullptr)
        return nullptr;
    // The index is not compared with the material count here. Reads and writes test it each time,
    // because the list can change size after binding.
    bound.targetWord = binding.attribute;
    return &ClassType::Material;
}

int32_t RendererAnimationBinding::ReadReference(const BoundProperty& bound) const
{
    const Renderer* renderer = AsRenderer(bound.targetObject);
    const uint64_t index = bound.targetWord;
    // With two materials, index 2 reads as 0, and a write to it is dropped rather than growing the
    // list.
    if (renderer == nullptr || index >= static_cast<uint64_t>(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterial(static_cast<int>(index));
}

void RendererAnimationBinding::WriteReference(const BoundProperty& bound, int32_t instanceID) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    const uint64_t index = bound.targetWord;
    if (renderer != nullptr && index < static_cast<uint64_t>(renderer->GetMaterialCount()))
        renderer->SetMaterial(instanceID, static_cast<int>(index));
}

// ---- material properties ----

bool RendererMaterialAnimationBinding::ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const
{
    constexpr size_t prefixLength = sizeof(kMaterialPropertyPrefix) - 1;
    if (isObjectReference || attribute.size() <= prefixLength || std::strncmp(attribute.c_str(), kMaterialPropertyPrefix, prefixLength) != 0)
        return false;
    core::string name(attribute.c_str() + prefixLength, attribute.size() - prefixLength);
    uint32_t kind = kFloat;
    uint32_t component = 0;
    // The last dot separates the component; a name without one stays a plain float.
    const size_t dot = name.rfind('.');
    if (dot != core::string::npos)
    {
        // Exactly one letter after the last dot.
        if (dot + 2 != name.size())
            return false;
        static constexpr char kComponents[] = "rgbaxyzw";
        const char* found = std::strchr(kComponents, name[dot + 1]);
        // strchr also matches the terminating zero of the set, so an embedded zero character has
        // to be refused separately.
        if (found == nullptr || name[dot + 1] == '\0')
            return false;
        // The first four letters are colour components, the rest vector components. "g" is at 1,
        // giving colour component 1; "z" is at 6, giving vector component 2.
        const int at = static_cast<int>(found - kComponents);
        kind = at < 4 ? kColorComponent : kVectorComponent;
        component = static_cast<uint32_t>(at % 4);
        name.resize(dot);
    }
    // Catches text such as "material..r", where nothing is left once the component is cut off.
    if (name.empty())
        return false;
    // Registered so that binding later finds the name from its hash.
    FastPropertyName property;
    property.Init(name.c_str());
    binding.attribute = MakeAttribute(ComputePropertyNameHash(name.c_str()), component, kind);
    return true;
}

const TypeRecord* RendererMaterialAnimationBinding::BindTarget(Object* target, const GenericBinding& binding, BoundProperty& bound) const
{
    if (binding.isObjectReference || AsRenderer(target) == nullptr)
        return nullptr;
    FastPropertyName property;
    property.FindByNameHash(NameBits(binding.attribute));
    // A name that finds no registered property still binds, but with the marker: it then reads as
    // 0 and its writes do nothing.
    const uint32_t id = property.IsValid() && property.IsRegistered() ? static_cast<uint32_t>(property.index) & kUnboundName : kUnboundName;
    // Component and kind are carried over unchanged; only the name bits change, from hash to
    // property id.
    bound.targetWord = MakeAttribute(id, Component(binding.attribute), KindOf(binding.attribute));
    return &MessageParameterType::Float;
}

float RendererMaterialAnimationBinding::ReadFloat(const BoundProperty& bound) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    const uint32_t word = static_cast<uint32_t>(bound.targetWord);
    const uint32_t kind = KindOf(word);
    if (renderer == nullptr || NameBits(word) == kUnboundName || kind == kNone)
        return 0.0f;
    const FastPropertyName name(static_cast<int32_t>(NameBits(word)));
    const uint32_t component = Component(word);
    if (const ShaderPropertySheet* sheet = renderer->GetCustomPropertiesPeek())
    {
        // Colours and vectors share one sheet type, so both kinds are looked up as vectors.
        const int index = sheet->FindPropertyIndex(name, kind == kFloat ? kShaderPropFloat : kShaderPropVector);
        if (index >= 0)
            return kind == kFloat ? sheet->GetFloat(index) : VectorComponent(sheet->GetVector(index), component);
    }
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = MaterialAt(*renderer, i);
        if (material == nullptr || !material->HasProperty(name))
            continue;
        // The first material that has the property decides. Vectors are read through the colour
        // getter too, with r, g, b, a standing for x, y, z, w.
        return kind == kFloat ? material->GetFloat(name) : ColorComponent(material->GetColor(name), component);
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::WriteFloat(const BoundProperty& bound, float value) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    const uint32_t word = static_cast<uint32_t>(bound.targetWord);
    const uint32_t kind = KindOf(word);
    if (renderer == nullptr || NameBits(word) == kUnboundName || kind == kNone)
        return;
    const FastPropertyName name(static_cast<int32_t>(NameBits(word)));
    // Fetched only after the checks above, since this call creates the sheet on first use and an
    // unbound curve should not cause that.
    ShaderPropertySheet& sheet = renderer->GetCustomProperties();
    if (kind == kFloat)
        sheet.SetFloat(name, value, 0);
    else
    {
        // A component animated alone starts from the value the materials give the property.
        Vector4f start(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < renderer->GetMaterialCount(); ++i)
        {
            Material* material = MaterialAt(*renderer, i);
            if (material != nullptr && material->HasProperty(name))
            {
                const ColorRGBAf c = material->GetColor(name);
                start = Vector4f(c.r, c.g, c.b, c.a);
                break;
            }
        }
        // Only the animated component is passed as the new value; the colour flag is set for r, g,
        // b, a curves and left out for x, y, z, w.
        sheet.SetVectorComponent(name, static_cast<int>(Component(word)), start, kind == kColorComponent ? kShaderPropFlagColor : 0u, value);
    }
    // Comes after both branches so that the hash covers the value just written.
    sheet.ComputeHash();
}

// ---- registration ----

void RegisterRendererAnimationBindings()
{
    IAnimation* animation = GetIAnimation();
    // A second call returns here, which keeps the existing objects from being replaced and leaked.
    if (animation == nullptr || g_ReferenceBinding != nullptr)
        return;
    g_ReferenceBinding = ONDREL_NEW(RendererAnimationBinding, kMemAnimation)();
    g_MaterialBinding = ONDREL_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    g_ReceiveShadowsBinding = ONDREL_NEW(GenericPropertyBinding, kMemAnimation)();
    g_ReceiveShadowsBinding->RegisterProperty("m_ReceiveShadows", &MessageParameterType::Float, &GetReceiveShadows, &SetReceiveShadows);
    animation->RegisterAnimationBinding(&ClassType::Renderer, kRendererMaterialReferenceBindingType, g_ReferenceBinding);
    animation->RegisterAnimationBinding(&ClassType::Renderer, kRendererMaterialPropertyBindingType, g_MaterialBinding);
    animation->RegisterAnimationBinding(&ClassType::Renderer, kRendererReceiveShadowsBindingType, g_ReceiveShadowsBinding);
}

void UnregisterRendererAnimationBindings()
{
    ONDREL_DELETE(g_ReferenceBinding, kMemAnimation);
    ONDREL_DELETE(g_MaterialBinding, kMemAnimation);
    ONDREL_DELETE(g_ReceiveShadowsBinding, kMemAnimation);
    // Clearing the pointers lets a later registration create the bindings again.
    g_ReferenceBinding = nullptr;
    g_MaterialBinding = nullptr;
    g_ReceiveShadowsBinding = nullptr;
}
