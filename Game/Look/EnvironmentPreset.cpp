/*
 * Puts a preset's look on the current scene: background colour and picture, environment colour,
 * material tints and ambient light. Apply runs Init first when it has not run yet or when an
 * object it found has since gone, so the scene references are looked up again after a scene
 * change. With applyAmbient off, the ambient part runs the other way and copies the scene's values
 * into the preset.
 */
#include "Game/Look/EnvironmentPreset.h"

#include <string>

#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/RenderSettings.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

namespace Brelloq
{
namespace
{
mr::String Text(const char16_t* text)
{
    return mr::String::FromUtf16(text, std::char_traits<char16_t>::length(text));
}
} // namespace

void EnvironmentPreset::Init()
{
    mr::Ref<OndrelEngine::GameObject> background = OndrelEngine::GameObject::Find(Text(kBackgroundObjectName));
    if (IsLive(background))
        backgroundGraphic = background->GetComponent<OndrelEngine::UI::UiGraphic>();
    else
    {
        backgroundGraphic = nullptr;
        OndrelEngine::Debug::LogError(u"EnvironmentPreset: the scene has no object named Background; its colour and picture are not set"_ms,
            OndrelEngine::LogContextRef(this));
    }
    mr::Ref<OndrelEngine::GameObject> environment = OndrelEngine::GameObject::Find(Text(kEnvironmentObjectName));
    environmentObject = GameUtil::CheckAssigned(environment) ? environment->GetComponent<OndrelEngine::Renderer>() : nullptr;
    // Set even when an object was not found, so Apply does not search and log again each time;
    // calling Init directly does.
    initialized = true;
}

// Tells a reference that was never found, which is null, from one that was found and has since
// died. The null tests keep a scene without a background from running Init on every Apply.
bool EnvironmentPreset::LookupsStale()
{
    // A reference that was set but no longer lives: the scene it came from has gone.
    return (backgroundGraphic.ObjectStart() != nullptr && !IsLive(backgroundGraphic)) ||
        (environmentObject.ObjectStart() != nullptr && !IsLive(environmentObject));
}

void EnvironmentPreset::ApplyTint(MaterialTint& tint)
{
    if (!tint.materials || tint.materials->get_Count() == 0)
        return;
    // The entry takes the name of its first material; a dead first material leaves the name as it
    // was.
    mr::Ref<OndrelEngine::Material> first = tint.materials->get_Item(0);
    if (IsLive(first))
        tint.name = first->get_name();
    const mr::String amountName = Text(kAmountPropertyName);
    const int32_t count = tint.materials->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<OndrelEngine::Material> material = tint.materials->get_Item(i);
        if (!IsLive(material))
            continue;
        if (material->get_color() != tint.color)
            material->set_color(tint.color);
        // An amount of exactly 1 writes nothing, so the material keeps the value it has; a
        // material without the property is passed over.
        if (tint.amount != 1.0f && material->HasProperty(amountName))
            material->SetFloat(amountName, tint.amount);
    }
}

void EnvironmentPreset::Apply()
{
    if (!initialized || LookupsStale())
        Init();
    if (IsLive(backgroundGraphic))
    {
        backgroundGraphic->set_color(backgroundColor);
        // The picture needs a SpriteGraphic; another kind of graphic gets the colour alone, and
        // without a live sprite the current picture stays.
        if (IsLive(backgroundSprite))
            if (mr::Ref<OndrelEngine::UI::SpriteGraphic> image = mr::As<OndrelEngine::UI::SpriteGraphic>(backgroundGraphic))
                image->set_sprite(backgroundSprite);
    }
    if (applyEnvironmentColor && GameUtil::CheckAssigned(environmentObject))
    {
        mr::Ref<OndrelEngine::Material> shared = environmentObject->get_sharedMaterial();
        // A renderer without a live material is left alone.
        if (IsLive(shared))
            shared->set_color(environmentColor);
    }
    if (materialTints)
    {
        const int32_t count = materialTints->get_Count();
        // Null entries are skipped. The tint is passed by reference, so the name ApplyTint writes
        // stays in the list's entry.
        for (int32_t i = 0; i < count; ++i)
            if (mr::Ref<MaterialTint> tint = materialTints->get_Item(i))
                ApplyTint(*tint);
    }
    using OndrelEngine::RenderSettings;
    if (applyAmbient)
    {
        RenderSettings::set_ambientIntensity(ambientIntensity);
        RenderSettings::set_ambientMode(static_cast<OndrelEngine::Rendering::AmbientMode>(ambientMode));
        RenderSettings::set_ambientSkyColor(ambientSkyColor);
        RenderSettings::set_ambientEquatorColor(ambientEquatorColor);
        RenderSettings::set_ambientGroundColor(ambientGroundColor);
    }
    else
    {
        // Captures the scene's light, overwriting the preset's own ambient fields; turning
        // applyAmbient on afterwards makes the next Apply write back what was captured last.
        ambientIntensity = RenderSettings::get_ambientIntensity();
        ambientMode = static_cast<int32_t>(RenderSettings::get_ambientMode());
        ambientSkyColor = RenderSettings::get_ambientSkyColor();
        ambientEquatorColor = RenderSettings::get_ambientEquatorColor();
        ambientGroundColor = RenderSettings::get_ambientGroundColor();
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MaterialTint, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MaterialTint").Serializable();
    MR_FIELD(c, name, mr::Public);
    MR_FIELD(c, color, mr::Public);
    MR_FIELD(c, amount, mr::Public);
    MR_FIELD(c, materials, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EnvironmentPreset, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EnvironmentPreset");
    MR_FIELD(c, backgroundSprite, mr::Public);
    MR_FIELD(c, backgroundColor, mr::Public);
    MR_FIELD(c, applyAmbient, mr::Public);
    MR_FIELD(c, ambientIntensity, mr::Public);
    MR_FIELD(c, ambientMode, mr::Public);
    MR_FIELD(c, ambientSkyColor, mr::Public);
    MR_FIELD(c, ambientEquatorColor, mr::Public);
    MR_FIELD(c, ambientGroundColor, mr::Public);
    MR_FIELD(c, materialTints, mr::Public);
    MR_FIELD(c, applyEnvironmentColor, mr::Public);
    MR_FIELD(c, environmentColor, mr::Public);
    // The two lookups and their flag stay out of the serialized data: they belong to the scene of
    // the moment, and Init finds the objects again by name.
    MR_FIELD(c, backgroundGraphic, mr::Public).NonSerialized();
    MR_FIELD(c, environmentObject, mr::Public).NonSerialized();
    MR_FIELD(c, initialized, mr::Public).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Init, mr::Public);
    MR_METHOD(c, Apply, mr::Public);
}
