// EnvironmentPreset: a data asset holding the look of a scene (the background picture and colour,
// the main colour of the environment model's shared material, colour tints for sets of materials,
// the ambient lighting) and pushing it into the running scene. With applyAmbient clear, applying
// captures the scene's ambient lighting into the preset instead. MaterialTint is one tint. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class MaterialTint : public mr::Object
{
    MR_CLASS(MaterialTint, mr::Object)
public:
    using MaterialList = System::Collections::Generic::List<mr::Ref<OndrelEngine::Material>>;

    mr::String name; // the first material's name once applied; a label for authoring
    OndrelEngine::Color color;
    float amount; // 1 leaves the amount property alone
    mr::Ref<MaterialList> materials;

    void ctor()
    {
        color = OndrelEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        amount = 1.0f;
        materials = mr::New<MaterialList>();
        Base::ctor();
    }
};

class EnvironmentPreset : public OndrelEngine::ScriptableObject
{
    MR_CLASS(EnvironmentPreset, OndrelEngine::ScriptableObject)
public:
    using TintList = System::Collections::Generic::List<mr::Ref<MaterialTint>>;

    // The scene objects a preset looks for, and the tints' amount property.
    static constexpr const char16_t* kBackgroundObjectName = u"Background";
    static constexpr const char16_t* kEnvironmentObjectName = u"Environment";
    static constexpr const char16_t* kAmountPropertyName = u"_Amount";

    mr::Ref<OndrelEngine::Sprite> backgroundSprite;
    OndrelEngine::Color backgroundColor;
    bool applyAmbient;
    float ambientIntensity;
    int32_t ambientMode;
    OndrelEngine::Color ambientSkyColor;
    OndrelEngine::Color ambientEquatorColor;
    OndrelEngine::Color ambientGroundColor;
    mr::Ref<TintList> materialTints;
    bool applyEnvironmentColor;
    OndrelEngine::Color environmentColor;
    // Found by Init, not saved.
    mr::Ref<OndrelEngine::UI::UiGraphic> backgroundGraphic;
    mr::Ref<OndrelEngine::Renderer> environmentObject;
    bool initialized;

    void ctor()
    {
        const OndrelEngine::Color white(1.0f, 1.0f, 1.0f, 1.0f);
        backgroundColor = white;
        ambientSkyColor = white;
        ambientEquatorColor = white;
        ambientGroundColor = white;
        environmentColor = white;
        materialTints = mr::New<TintList>();
        Base::ctor();
    }

    // Finds the background graphic and the environment model's renderer by their object names.
    void Init();
    // Background, environment colour, tints, then the ambient lighting (written or captured).
    void Apply();

private:
    // A look-up that found an object whose object has gone since (its scene was unloaded).
    bool LookupsStale();
    void ApplyTint(MaterialTint& tint);
};
} // namespace Brelloq
