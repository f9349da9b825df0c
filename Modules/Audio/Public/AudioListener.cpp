/*
 * Feeds one game object's pose to the audio kit and routes that object's script filters into the
 * listener effect group. Enabling links the listener into the manager, claims the filters and
 * sends a first pose; after that the frame or the fixed-step callback sends it, never both. Each
 * pose update derives velocity from the position stored by the previous one. A filter's m_Listener
 * field records which listener holds it, and disabling clears that field where it still names this
 * listener.
 */
#include "Modules/Audio/Public/AudioListener.h"

#include <cmath>

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReporting.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"

namespace AudioListenerDetail
{
// Initialising this constant is what performs the class registration, so it happens during static
// initialisation and the value itself carries no other information.
const bool kAttached = AttachClassImplementation(ClassType::AudioListener,
    ClassImplementation{&AudioListener::Produce, static_cast<int32_t>(sizeof(AudioListener)), &AudioListener::InitializeClass, nullptr, nullptr});

void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->RouteScriptFilters();
}

AudioKitVector ToKit(const Vector3f& v)
{
    return AudioKitVector{v.x, v.y, v.z};
}

// Dividing by a length near zero would give huge or NaN components, so short axes become the zero
// vector. An axis of (0, 0, 2) gives (0, 0, 1).
Vector3f AxisOrZero(const Vector3f& axis)
{
    const float length = Magnitude(axis);
    return length > 0.00001f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace AudioListenerDetail

void AudioExtensionProperties::Clear(int extensionName)
{
    // Walking backwards means the record moved into slot i has already been checked. Clearing 5
    // from the names 5, 7, 5 drops the last, keeps 7, then moves 7 into slot 0, leaving just 7.
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        if (m_Properties[i].extensionName != extensionName)
            continue;
        m_Properties[i] = m_Properties.back();
        m_Properties.pop_back();
    }
}

bool AudioFollowsRigidbody(const GameObject& gameObject)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return false;
    // Filled by the physics query but not used here; only whether a body was found matters.
    Vector3f velocity;
    // The walk starts at the object itself and stops at the first body found on the way to the
    // root.
    for (Transform* transform = gameObject.QueryTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner != nullptr && physics->GetGameObjectRigidbodyVelocity(*owner, velocity))
            return true;
    }
    // An object without a transform can still carry a body of its own.
    return gameObject.QueryTransform() == nullptr && physics->GetGameObjectRigidbodyVelocity(const_cast<GameObject&>(gameObject), velocity);
}

AudioListener::AudioListener(MemLabelId label) : AudioBehaviour(label)
{
    // Readers of GetWorldToLocalMatrix get the identity until the first pose update replaces it.
    m_WorldToLocal.SetIdentity();
}

AudioListener::~AudioListener()
{
}

Object* AudioListener::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(AudioListener, label, 16)(label);
}

const TypeRecord* AudioListener::GetType() const
{
    return &ClassType::AudioListener;
}

void AudioListener::InitializeClass()
{
    // Registered for the listener type, which is what lets the handler cast its receiver without a
    // check. A script added later then has its filter routed too.
    GetMessageHandler().RegisterMessageCallback(&ClassType::AudioListener, kDidAddComponent, &AudioListenerDetail::OnDidAddComponent,
        &ClassType::Component);
}

void AudioListener::Reset()
{
    AudioBehaviour::Reset();
    m_ExtensionProperties.Reset();
}

void AudioListener::AddToManager()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return;
    // Taking the present position first makes the velocity of the first update zero instead of a
    // leap from the old or initial position.
    if (Transform* transform = GetGameObjectRef().QueryTransform())
        m_PreviousPosition = transform->GetPosition();
    manager->AddListener(*this);
    RouteScriptFilters();
    UpdateKitListener();
}

void AudioListener::RemoveFromManager()
{
    // Without a manager the node must still be unlinked, or a list could keep pointing at this
    // listener.
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager != nullptr)
        manager->RemoveListener(*this);
    else
        m_ManagerNode.RemoveFromList();
    // The filters this listener took are free again (a source of the object may play them).
    GameObject* gameObject = GetGameObject();
    if (manager == nullptr || gameObject == nullptr)
        return;
    // The callback receives its state through a void pointer, so what it needs is bundled here;
    // the struct lives on the stack for the length of the walk.
    struct Release
    {
        AudioListener* listener;
        AudioKitCalls* kit;
    } release{this, &manager->GetKit()};
    ForEachScriptBehaviour(
        *gameObject,
        [](MonoBehaviour& behaviour, void* context) {
            const Release& r = *static_cast<Release*>(context);
            // Comparing with this listener leaves alone a filter that another listener has claimed
            // in the meantime.
            if (AudioCustomFilter* filter = GetCustomFilterOfDSP(*r.kit, behaviour.GetAudioDSP()); filter != nullptr && filter->m_Listener == r.listener)
                filter->m_Listener = nullptr;
        },
        &release);
}

void AudioListener::DecideUpdateMode()
{
    // Both callbacks come through here before testing the mode, so whichever runs first settles it
    // and exactly one of them sends poses from then on.
    if (m_UpdateMode == kUpdateModeUndecided)
        m_UpdateMode = AudioFollowsRigidbody(GetGameObjectRef()) ? kUpdateModeFixedStep : kUpdateModeFrame;
}

void AudioListener::AudioUpdate()
{
    DecideUpdateMode();
    if (m_UpdateMode == kUpdateModeFrame)
        UpdateKitListener();
}

void AudioListener::AudioFixedUpdate()
{
    DecideUpdateMode();
    if (m_UpdateMode == kUpdateModeFixedStep)
        UpdateKitListener();
}

void AudioListener::ListenerAxes(const Matrix4x4f& localToWorld, Vector3f& forward, Vector3f& up)
{
    // The columns of the matrix are the local axes in world space, scale included, so an axis
    // scaled to nothing gives no direction rather than a made-up one.
    up = AudioListenerDetail::AxisOrZero(localToWorld.GetAxisY());
    forward = AudioListenerDetail::AxisOrZero(localToWorld.GetAxisZ());
}

void AudioListener::UpdateKitListener()
{
    // Without a transform nothing is sent and the last velocity and matrix stay as they were.
    Transform* transform = GetGameObjectRef().QueryTransform();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManagerIfExists();
    const float inverseStep = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    // Distance since the last update times the inverse step: moving from x = 1 to x = 1.5 with an
    // inverse step of 50 gives 25 units per second. Without a time manager the velocity is zero.
    m_Velocity = (position - m_PreviousPosition) * inverseStep;
    Vector3f forward, up;
    ListenerAxes(transform->GetLocalToWorldMatrix(), forward, up);
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager != nullptr && manager->GetAudioKitSystem() != nullptr)
    {
        using AudioListenerDetail::ToKit;
        const AudioKitVector kitPosition = ToKit(position), kitVelocity = ToKit(m_Velocity), kitForward = ToKit(forward), kitUp = ToKit(up);
        AUDIOKIT_CHECKED(manager->GetKit().set3DListenerAttributes(manager->GetAudioKitSystem(), 0, &kitPosition, &kitVelocity, &kitForward, &kitUp));
    }
    // Stored last, since the velocity above needs the old value, and stored even when no kit is
    // running so that a later start sees no jump.
    m_PreviousPosition = position;
}

void AudioListener::ReleaseFilterDSPs()
{
    if (GameObject* gameObject = GetGameObject())
        ReleaseScriptFilterDSPs(*gameObject);
}

void AudioListener::RouteScriptFilters()
{
    AudioManager* manager = GetAudioManagerIfExists();
    GameObject* gameObject = GetGameObject();
    // Routing needs a running kit. When the kit is rebuilt, the manager calls this again for its
    // listeners.
    if (manager == nullptr || gameObject == nullptr || manager->GetAudioKitSystem() == nullptr)
        return;
    struct Routing
    {
        AudioListener* listener;
        AudioManager* manager;
    } routing{this, manager};
    ForEachScriptBehaviour(
        *gameObject,
        [](MonoBehaviour& behaviour, void* context) {
            const Routing& r = *static_cast<Routing*>(context);
            AudioKitCalls& kit = r.manager->GetKit();
            // Creates the script's unit if it has none yet, so this also rebuilds units released
            // when the kit was closed.
            AudioKitDSP* dsp = behaviour.GetOrCreateAudioDSP();
            AudioCustomFilter* filter = GetCustomFilterOfDSP(kit, dsp);
            // A filter a source of this object already plays stays with that source.
            if (filter == nullptr || filter->m_PlayingSource != nullptr)
                return;
            filter->m_Listener = r.listener;
            // The unit leaves its present chain before joining the new one, which lets this method
            // run repeatedly for the same filter. If the removal fails, the unit is not added a
            // second time.
            if (!ReportAudioKitCall(kit.remove(dsp), __FILE__, __LINE__, "dsp->remove()"))
                return;
            ReportAudioKitCall(kit.addDSP(r.manager->GetChannelGroup_FX_IgnoreVolume(), dsp, nullptr), __FILE__, __LINE__,
                "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
        },
        &routing);
}
