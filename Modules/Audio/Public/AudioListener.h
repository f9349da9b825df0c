// AudioListener: the component that places the scene's ears. Each update it gives the kit the
// position, velocity and orientation of its game object as 3D listener 0, and it routes the
// script filters of its game object into the manager's listener effect group, so that they
// process everything the sources send through the FX groups. Several listeners may be enabled;
// the manager keeps them in the order they were enabled, and the last is the active one that
// sources measure against. A listener that moves with a rigid body (on its object or an
// ancestor) follows the fixed step, any other the frame update; this is decided at the first
// update and kept. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class GameObject;

/// A value a spatializer extension attaches to a listener or a source.
struct AudioExtensionProperty
{
    int32_t extensionName;
    int32_t propertyName;
    float value;
};

/// The extension values of a listener or source, with their range-checked reads.
class AudioExtensionProperties
{
public:
    int GetCount() const { return static_cast<int>(m_Properties.size()); }
    /// 0 for an index outside 0..count-1.
    int ReadExtensionName(int index) const { return InRange(index) ? m_Properties[index].extensionName : 0; }
    int ReadPropertyName(int index) const { return InRange(index) ? m_Properties[index].propertyName : 0; }
    float ReadPropertyValue(int index) const { return InRange(index) ? m_Properties[index].value : 0.0f; }
    /// Removes every record of the extension, from the last to the first, each replaced by the
    /// current last (the others' order is not kept).
    void Clear(int extensionName);
    void Add(const AudioExtensionProperty& property) { m_Properties.push_back(property); }
    void Reset() { m_Properties.clear_and_free(); }

private:
    bool InRange(int index) const { return index >= 0 && index < GetCount(); }
    dynamic_array<AudioExtensionProperty> m_Properties{kMemAudio};
};

/// Whether the game object or one of its ancestors moves with a rigid body (through the physics
/// module's interface; false without one). Listeners and sources follow the fixed step then.
bool AudioFollowsRigidbody(const GameObject& gameObject);

class AudioListener : public AudioBehaviour
{
public:
    enum UpdateMode : int32_t
    {
        kUpdateModeUndecided = 0,
        kUpdateModeFixedStep = 1,
        kUpdateModeFrame = 2,
    };

    explicit AudioListener(MemLabelId label);
    ~AudioListener() override;

    const TypeRecord* GetType() const override;
    void Reset() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void AudioUpdate() override;
    void AudioFixedUpdate() override;
    void ReleaseFilterDSPs() override;
    void RouteScriptFilters() override;

    UpdateMode GetUpdateMode() const { return m_UpdateMode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetPreviousPosition() const { return m_PreviousPosition; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    AudioExtensionProperties& GetExtensionProperties() { return m_ExtensionProperties; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();

    /// The up and forward directions the kit is given for a local-to-world matrix: the local
    /// axes in world space (scale included), normalised, or zero when shorter than 0.00001.
    static void ListenerAxes(const Matrix4x4f& localToWorld, Vector3f& forward, Vector3f& up);

private:
    void DecideUpdateMode();
    void UpdateKitListener();

    Vector3f m_PreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    UpdateMode m_UpdateMode = kUpdateModeUndecided;
    Matrix4x4f m_WorldToLocal;
    AudioExtensionProperties m_ExtensionProperties;
};
