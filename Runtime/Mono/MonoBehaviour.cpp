/*
 * Connects a native component to its managed script instance: it finds the script's methods by
 * slot in a table from the script cache and calls them as the component loads, is enabled,
 * updated, drawn, disabled and destroyed. AddToManager enrols the behaviour in the lists its
 * script has methods for, and RemoveFromManager undoes that. Awake and Start each run once,
 * guarded by m_DidAwake and m_DidStart, with Start run by whichever pass reaches the behaviour
 * first. Script code may destroy its own object, so the link between instance and behaviour is
 * checked again after managed calls before more work is done.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ICameraImageFilters.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferNameConversions.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace
{
// The initialiser is what matters: it hands the factory, the size and the class set-up and
// clean-up functions to the class registry during static initialisation.
const bool kMonoBehaviourAttached = AttachClassImplementation(ClassType::MonoBehaviour,
    ClassImplementation{&MonoBehaviour::Produce, static_cast<int32_t>(sizeof(MonoBehaviour)), &MonoBehaviour::InitializeClass, nullptr,
        &MonoBehaviour::CleanupClass});

// The delayed start may run in the fixed-step, per-frame or start-up pass, whichever comes first,
// and is due at once.
constexpr int32_t kDelayedStartMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate |
                                      DelayedCallManager::kRunStartupFrame;
constexpr float kDelayedStartTime = -10.0f;
} // namespace

MonoBehaviour::MonoBehaviour(MemLabelId label)
    : Behaviour(label), m_Name(kMemString), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_RenderObjectNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    if (m_GUIState != nullptr)
        ONDREL_DELETE(m_GUIState, kMemDefault);
    // Only forgets the list head. The records themselves are stopped in CleanupOnMainThread, which
    // has to run before the destructor.
    m_ActiveCoroutines = nullptr;
}

const TypeRecord* MonoBehaviour::GetType() const
{
    return &ClassType::MonoBehaviour;
}

Object* MonoBehaviour::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(MonoBehaviour, label)(label);
}

void MonoBehaviour::InitializeClass()
{
    GetMessageHandler().SetGeneralMessage(&ClassType::MonoBehaviour, &MonoBehaviour::HandleNotifications, &MonoBehaviour::CanHandleNotification);
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    MonoBehaviourPropertyBinding::InitializeClass();
    Coroutine::RegisterHooks();
}

void MonoBehaviour::CleanupClass()
{
    MonoBehaviourPropertyBinding::CleanupClass();
    // Takes away the delayed-call hook that Coroutine::RegisterHooks installed in InitializeClass.
    SetDelayedCallFramePassHook(nullptr);
}

void MonoBehaviour::CleanupOnMainThread()
{
    // Coroutine records point at this behaviour: none may outlive it.
    StopAllCoroutines();
    // Leaving the lists comes before the script cache is released below, so no list still holds
    // this behaviour when its method table is gone.
    UnlinkAllNodes();
    if (m_AudioCustomFilter != nullptr)
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyCustomFilter(m_AudioCustomFilter);
        // Cleared even when there is no audio module to destroy the filter, so nothing later uses
        // the old pointer.
        m_AudioCustomFilter = nullptr;
    }
    // The lists are left already: Behaviour's clean-up must not run the disable step again.
    m_IsActiveAndEnabled = 0;
    // Kept near the end because the slot table goes with the cache: from here on GetMethod answers
    // null for every slot.
    ReleaseScriptCache();
    Behaviour::CleanupOnMainThread();
}

void MonoBehaviour::ReleaseScriptCache()
{
    // The update nodes hold method pointers taken from this table, so they are cleared before the
    // cache is let go.
    ClearDirectCalls();
    m_Methods = nullptr;
    m_MethodCount = 0;
    ReleaseAndClear(m_ScriptCache);
}

// ---------------------------------------------------------------------------------------------
// The script

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : kScriptKindUnclassified;
}

bool MonoBehaviour::IsScriptableObjectScript() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->GetScriptType() == kScriptKindScriptableObject;
}

bool MonoBehaviour::IsStateMachine() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->IsStateMachine();
}

ScriptingObjectPtr MonoBehaviour::GetInstance() const
{
    return GetScriptingHandle().Resolve();
}

// An instance alone isn't enough: its stored native pointer must also lead back here. Callers use
// this after managed calls to see whether the script has destroyed the object.
bool MonoBehaviour::IsInstanceConnected() const
{
    ScriptingObjectPtr instance = GetInstance();
    return instance != nullptr && Scripting::GetNativePtrFromWrapper(instance) == this;
}

// Null means that the script has no such method, that the slot is out of range or that no script
// is loaded. With m_MethodCount 40, slots 0 to 39 are read and slot 40 gives null.
ScriptingMethodPtr MonoBehaviour::GetMethod(int slot) const
{
    return m_Methods != nullptr && slot >= 0 && slot < m_MethodCount ? m_Methods[slot] : nullptr;
}

const char* MonoBehaviour::GetName() const
{
    // On a game object the component has no name of its own. m_Name is used only without one, as
    // SetName does when writing.
    if (GameObject* gameObject = GetGameObject())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// ---------------------------------------------------------------------------------------------
// Invocation

void MonoBehaviour::CallMethod(ScriptingMethodPtr method)
{
    Scripting::InvokeWithoutArguments(method, GetInstance(), GetInstanceID());
}

// False only when the method threw. A true result doesn't mean the object is still there, so
// callers check IsInstanceConnected separately.
bool MonoBehaviour::CallMethodChecked(ScriptingMethodPtr method)
{
    ScriptingExceptionPtr exception = nullptr;
    Scripting::InvokeWithoutArguments(method, GetInstance(), GetInstanceID(), &exception);
    return exception == nullptr;
}

// Searches the class and its bases for an instance method without parameters. The answer tells
// whether a method was found and called; one that threw still gives true.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingMethodPtr method =
        Scripting::FindMethodUpHierarchy(GetClass(), name, Scripting::kMethodFilterInstanceOnly | Scripting::kMethodFilterNoParameters);
    if (method == nullptr || GetInstance() == nullptr)
        return false;
    CallMethodChecked(method);
    return true;
}

void MonoBehaviour::CallAwake()
{
    // Set before any script code runs, so that if Awake leads back into AddToManager or AfterLoad,
    // it isn't called a second time.
    m_DidAwake = 1;
    if (ScriptingMethodPtr internalAwake = GetMethod(kScriptSlotInternalAwake))
        CallMethodChecked(internalAwake);
    if (ScriptingMethodPtr awake = GetMethod(kScriptSlotAwake))
    {
        // A script whose Awake threw is disabled, and AddToManager then stops before the enable
        // method. Without the connection check, a behaviour that was destroyed in Awake would be
        // changed here.
        if (!CallMethodChecked(awake) && IsInstanceConnected())
            SetEnabled(false);
    }
}

// Runs Main and then Start, once in the behaviour's life. The delayed call, the update passes, the
// GUI, the render-object call and the image filter all come here first, so none of them reaches
// the script before Start.
void MonoBehaviour::CallLazyStart()
{
    if (m_DidStart != 0)
        return;
    // Set before the calls, so a pass that re-enters while Main or Start is running doesn't start
    // them again.
    m_DidStart = 1;
    if (ScriptingMethodPtr main = GetMethod(kScriptSlotMain))
        InvokeMethodOrCoroutineChecked(main, nullptr);
    if (ScriptingMethodPtr start = GetMethod(kScriptSlotStart))
    {
        // Main may have destroyed the object, in which case Start must not run.
        if (IsInstanceConnected())
            InvokeMethodOrCoroutineChecked(start, nullptr);
    }
}

// Does nothing when an update or a draw has already run Start, since CallLazyStart checks its
// flag.
int32_t MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallLazyStart();
    return 1;
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    // The first call after each enrolment comes here and makes every check. When the call needs
    // nothing but the instance and the method, the list's entry is given a direct call for the
    // passes that follow: Start has run (it runs once), the instance and the script stay as they
    // are until ClearDirectCalls, and an entry exists only while the behaviour is enabled and its
    // game object active. Only the instance's link to this behaviour is checked per call there.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || (m_ScriptCache != nullptr && m_ScriptCache->IsStateMachine()))
        return;
    if (m_DidStart == 0) [[unlikely]]
    {
        CallLazyStart();
        // Start may have destroyed the object or replaced the instance, so the pointer read before
        // it can't be used any more. The method is read after this point for the same reason.
        instance = GetInstance();
    }
    ScriptingMethodPtr method = m_Methods != nullptr && slot < m_MethodCount ? m_Methods[slot] : nullptr;
    if (method == nullptr || instance == nullptr)
        return;
    if (Scripting::GetNativePtrFromWrapper(instance) != this)
        return;
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Only the three update phases have an entry that can hold a direct call. Any other slot gives
    // null here and is simply called through the checks each time.
    BehaviourUpdateNode* node = slot == kScriptSlotUpdate        ? &m_UpdateNode
                                : slot == kScriptSlotFixedUpdate ? &m_FixedUpdateNode
                                : slot == kScriptSlotLateUpdate  ? &m_LateUpdateNode
                                                                 : nullptr;
    if (node != nullptr)
        node->SetDirectCall(&MonoBehaviour::CallUpdateMethodDirect, instance, method);
    CallUpdateMethodDirect(*this, instance, method);
}

// Must stay cheap, as it runs per behaviour and pass. It trusts that instance and method are
// current, which ClearDirectCalls guarantees by dropping the stored pair before either one
// changes.
void MonoBehaviour::CallUpdateMethodDirect(Behaviour& owner, void* instance, const void* method)
{
    void* native;
    std::memcpy(&native, static_cast<const char*>(instance) + Scripting::kCachedPtrOffset, sizeof(native));
    // The native pointer is untyped, so the owner is converted to its Object base first and the
    // two addresses are of the same kind. A mismatch means the instance no longer belongs to this
    // behaviour.
    if (native != static_cast<Object*>(&owner))
        return;
    // The script cache only fills the per-phase slots with methods without parameters; they get
    // the pointers of an empty argument list (all null). A script instance is a reference-type
    // object.
    static void* s_NoArguments[ScriptingArgumentList::kMaxArguments] = {};
    MirrakException* exception;
    mirrak_runtime_invoke_instance(static_cast<ScriptingMethodPtr>(method), static_cast<MirrakObject*>(instance), s_NoArguments, &exception);
    // The exception is logged against the owner and goes no further, so the remaining behaviours
    // of the pass still run.
    if (exception != nullptr) [[unlikely]]
        Scripting::LogException(exception, owner.GetInstanceID(), nullptr, true);
}

// Needed whenever the instance or the script's method table is about to change. The nodes stay in
// their lists, and the next call goes through the full checks of CallUpdateMethod again.
void MonoBehaviour::ClearDirectCalls()
{
    m_UpdateNode.ClearDirectCall();
    m_FixedUpdateNode.ClearDirectCall();
    m_LateUpdateNode.ClearDirectCall();
}

void MonoBehaviour::SetScriptingWrapper(ScriptingObjectPtr wrapper)
{
    // The entries hold the old wrapper's address, so they are dropped before the base class takes
    // the new one.
    ClearDirectCalls();
    Behaviour::SetScriptingWrapper(wrapper);
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kScriptSlotUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kScriptSlotFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kScriptSlotLateUpdate);
}

// ---------------------------------------------------------------------------------------------
// Enable, disable, load, destroy

void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsStateMachine())
        return;
    // Start is only scheduled here, while Awake and the enable method run further down in this
    // same call, which puts them ahead of it. After a later enabling the call is scheduled again
    // and finds m_DidStart already set.
    if (GetMethod(kScriptSlotStart) != nullptr || GetMethod(kScriptSlotMain) != nullptr)
        CallDelayed(&MonoBehaviour::DelayedStartCall, GetInstanceID(), nullptr, nullptr, kDelayedStartMode, kDelayedStartTime, 0.0f);
    const int order = m_ScriptCache->GetExecutionOrder();
    // The behaviour enters only the lists its script has a method for, so a script without Update
    // costs nothing in the per-frame pass. The execution order applies to the three update lists
    // alone.
    if (GetMethod(kScriptSlotUpdate) != nullptr && GetBehaviourManager() != nullptr)
        GetBehaviourManager()->AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kScriptSlotFixedUpdate) != nullptr && GetFixedBehaviourManager() != nullptr)
        GetFixedBehaviourManager()->AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kScriptSlotLateUpdate) != nullptr && GetLateBehaviourManager() != nullptr)
        GetLateBehaviourManager()->AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kScriptSlotRenderObject) != nullptr)
        GetRenderManager().AddRenderObjectBehaviour(m_RenderObjectNode);
    if (GetMethod(kScriptSlotGUI) != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
        {
            m_GUITargetDisplays = gui->GetGUITargetDisplayMask(GetClass());
            gui->AddGUIScript(m_GUINode);
        }
        else
            PrintfConsole("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }

    // Enrolment comes before Awake. If Awake disables or destroys the behaviour, the check below
    // ends the call, so that the enable method, the image effect and the audio filter are skipped.
    if (m_DidAwake == 0)
    {
        CallAwake();
        if (!IsInstanceConnected() || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kScriptSlotEnable))
    {
        // Awake may have deactivated the game object, so its state is read now and not at the top.
        GameObject* gameObject = GetGameObject();
        if (gameObject != nullptr && gameObject->IsActive())
            CallMethodChecked(onEnable);
        if (!IsInstanceConnected() || !GetEnabled())
            return;
    }
    // Reached only by a behaviour that is still connected and enabled after its own callbacks.
    AddImageEffect();
    SetAudioBypass(false);
}

void MonoBehaviour::UnlinkAllNodes()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void MonoBehaviour::CallDisableMethods()
{
    if (ScriptingMethodPtr onDisable = GetMethod(kScriptSlotDisable))
        CallMethodChecked(onDisable);
    // The first method may destroy the object; the internal one must then not be called on it.
    if (!IsInstanceConnected())
        return;
    if (ScriptingMethodPtr onDisableInternal = GetMethod(kScriptSlotDisableInternal))
        CallMethodChecked(onDisableInternal);
}

void MonoBehaviour::RemoveFromManager()
{
    // Unlinked before any script code runs, so a pass can't call the behaviour while it is being
    // disabled.
    UnlinkAllNodes();
    if (GetInstance() != nullptr)
        RemoveImageEffect();
    if (IsStateMachine() || GetInstance() == nullptr)
        return;
    // A behaviour that never had Awake gets no disable call either, which keeps the callbacks
    // paired.
    if (IsInstanceConnected() && m_DidAwake != 0)
        CallDisableMethods();
    if (IsInstanceConnected() && (GetMethod(kScriptSlotStart) != nullptr || GetMethod(kScriptSlotMain) != nullptr))
    {
        // The function, the instance ID and the null data must match those given to CallDelayed in
        // AddToManager, or a pending Start would stay scheduled on a disabled behaviour.
        if (DelayedCallManager* delayed = GetDelayedCallManager())
            delayed->CancelCallDelayed(GetInstanceID(), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    }
    // The filter is bypassed, not destroyed, so AddToManager can switch it on again.
    // CleanupOnMainThread destroys it.
    if (IsInstanceConnected())
        SetAudioBypass(true);
}

void MonoBehaviour::AfterLoad(int mode)
{
    GameObject* gameObject = GetGameObject();
    // Done before the instance check, so the game object's message mask is refreshed even when
    // this behaviour has no script instance and supports no messages.
    if (gameObject != nullptr)
        gameObject->UpdateSupportedMessages();
    if (GetInstance() == nullptr)
    {
        Behaviour::AfterLoad(mode);
        return;
    }
    const bool active = gameObject != nullptr && gameObject->IsActive();
    const bool stateMachine = IsStateMachine();
    if ((mode & 0x10) != 0 && active && !stateMachine)
    {
        if (ScriptingMethodPtr applied = GetMethod(kScriptSlotDidApplyAnimationProperties))
            CallMethodChecked(applied);
    }
    // For an enabled behaviour on an active game object no Awake is made here: AddToManager does
    // that as part of enrolling it.
    if (!stateMachine && GetEnabled() && active)
    {
        Behaviour::AfterLoad(mode);
        return;
    }
    // The conditions are worked out before CallAwake, which sets m_DidAwake. A disabled component
    // on an active game object meets activeCondition and gets Awake without the enable method. On
    // an inactive game object, a component meets none of the three, so its Awake waits. Scriptable
    // objects and qualifying state machines get both calls, as no manager list would make them.
    const bool notAwake = m_DidAwake == 0;
    const bool activeCondition = notAwake && !stateMachine && active;
    const bool scriptable = notAwake && m_ScriptCache != nullptr && !stateMachine && m_ScriptCache->GetScriptType() == kScriptKindScriptableObject;
    const bool stateMachineCondition =
        notAwake && stateMachine && (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent()) && GetEnabled();
    if (activeCondition || scriptable || stateMachineCondition)
    {
        CallAwake();
        if (!IsInstanceConnected())
            return;
    }
    if (scriptable || stateMachineCondition)
    {
        if (ScriptingMethodPtr onEnable = GetMethod(kScriptSlotEnable))
        {
            CallMethodChecked(onEnable);
            if (!IsInstanceConnected())
                return;
        }
    }
    Behaviour::AfterLoad(mode);
}

// The script's Reset method is a set-up step for editing, so it is left out while the world is
// playing.
void MonoBehaviour::ResetFromSiblings()
{
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodByName("Reset");
}

void MonoBehaviour::WillDestroyComponent()
{
    // The flag is never cleared here, so a destroy method that destroys its own object again ends
    // in this error instead of recursing.
    if (m_IsDestroying != 0)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", GetInstanceID());
        return;
    }
    m_IsDestroying = 1;
    if (GetInstance() == nullptr || m_DidAwake == 0)
        return;
    // A scriptable object gets its disable methods at this point, just before the destroy method.
    // They may break the link, hence the check that follows.
    if (GetScriptType() == kScriptKindScriptableObject)
        CallDisableMethods();
    if (IsInstanceConnected())
    {
        if (ScriptingMethodPtr onDestroy = GetMethod(kScriptSlotDestroy))
            CallMethodChecked(onDestroy);
    }
}

void MonoBehaviour::Deactivate(int deactivationMode)
{
    // Runs first, so no coroutine of this behaviour resumes once it has been deactivated.
    StopAllCoroutines();
    Behaviour::Deactivate(deactivationMode);
}

// Mirrors AfterLoad: the scriptable objects and state machines that were enabled there get their
// disable methods here. False means that the instance lost its link during those calls; without an
// instance there is nothing to do and the answer is true.
bool MonoBehaviour::PrepareForUnload()
{
    if (GetInstance() == nullptr)
        return true;
    const bool stateMachine = IsStateMachine();
    if ((!stateMachine && GetScriptType() == kScriptKindScriptableObject) ||
        (stateMachine && (m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent())))
        CallDisableMethods();
    return IsInstanceConnected();
}

uint32_t MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    uint32_t mask = 0;
    for (const MessageIdentifier* message : GetMessageIdentifiers())
    {
        if (message == nullptr || message->messageID < 0 || !message->HasOption(MessageIdentifier::kSendToScripts))
            continue;
        if (GetMethod(kScriptSlotFirstMessage + message->messageID) == nullptr)
            continue;
        // The bit is the message ID modulo 32, so ID 3 and ID 35 would both set bit 3.
        if (message->HasOption(MessageIdentifier::kUseNotificationMask))
            mask |= 1u << (message->messageID % 32);
    }
    return mask;
}

int MonoBehaviour::DoGUI(int32_t useLayout, int32_t skinMode, int32_t display)
{
    ScriptingMethodPtr onGUI = GetMethod(kScriptSlotGUI);
    IIMGUI* gui = GetIIMGUI();
    if (GetInstance() == nullptr || onGUI == nullptr || gui == nullptr)
        return 0;
    // Start must come before the first GUI call. It may destroy the object, so the connection is
    // checked before the GUI state is created.
    CallLazyStart();
    if (!IsInstanceConnected())
        return 0;
    return gui->DoGUI(display, GetOrCreateGUIState(), useLayout, skinMode, onGUI, GetInstanceID()) ? 1 : 0;
}

void MonoBehaviour::CallRenderObject()
{
    if (GetInstance() == nullptr)
        return;
    CallLazyStart();
    // The method and the game object are read after Start, which may have changed or destroyed
    // them.
    ScriptingMethodPtr method = GetMethod(kScriptSlotRenderObject);
    GameObject* gameObject = GetGameObject();
    if (method != nullptr && IsInstanceConnected() && gameObject != nullptr && gameObject->IsActive())
        CallMethod(method);
}

namespace MonoBehaviourImageEffect
{
bool HasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    // An attribute class the core module does not declare counts as absent.
    return attributeClass != nullptr && Scripting::MethodHasAttribute(method, attributeClass);
}

// Adding and removing both build their filter here, so the behaviour and function agree. The kind
// and the LDR flag are set only when adding, so removal can't depend on them.
ImageFilter MakeFilter(MonoBehaviour& behaviour)
{
    ImageFilter filter;
    filter.behaviour = &behaviour;
    filter.renderFunc = &MonoBehaviour::RenderImageFilter;
    return filter;
}
} // namespace MonoBehaviourImageEffect

void MonoBehaviour::AddImageEffect()
{
    ScriptingMethodPtr onRenderImage = GetMethod(kScriptSlotRenderImage);
    ICameraImageFilters* filters = GetICameraImageFilters();
    GameObject* gameObject = GetGameObject();
    if (onRenderImage == nullptr || filters == nullptr || gameObject == nullptr)
        return;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ImageFilter filter = MonoBehaviourImageEffect::MakeFilter(*this);
    filter.transformsToLDR = MonoBehaviourImageEffect::HasAttribute(onRenderImage, core.imageEffectTransformsToLDR);
    // The first match decides: a method with both attributes counts as opaque, not as after-scale.
    if (MonoBehaviourImageEffect::HasAttribute(onRenderImage, core.imageEffectOpaque))
        filter.kind = ImageFilter::kOpaque;
    else if (MonoBehaviourImageEffect::HasAttribute(onRenderImage, core.imageEffectAfterScale))
        filter.kind = ImageFilter::kAfterScale;
    else
        filter.kind = ImageFilter::kDefault;
    filters->AddImageFilter(*gameObject, filter);
}

void MonoBehaviour::RemoveImageEffect()
{
    ICameraImageFilters* filters = GetICameraImageFilters();
    GameObject* gameObject = GetGameObject();
    if (GetMethod(kScriptSlotRenderImage) != nullptr && filters != nullptr && gameObject != nullptr)
        filters->RemoveImageFilter(*gameObject, MonoBehaviourImageEffect::MakeFilter(*this));
}

// The callback stored in the image filter, static because it receives the behaviour as a plain
// Object. Start runs before the first image, and the method and link are looked up after it.
void MonoBehaviour::RenderImageFilter(Object* object, Texture* source, Texture* destination)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
    if (behaviour.IsStateMachine() || behaviour.GetInstance() == nullptr)
        return;
    behaviour.CallLazyStart();
    ScriptingMethodPtr onRenderImage = behaviour.GetMethod(kScriptSlotRenderImage);
    if (onRenderImage == nullptr || !behaviour.IsInstanceConnected())
        return;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(behaviour.GetInstance(), onRenderImage);
    call.AddObject(Scripting::GetOrCreateWrapperForObject(source));
    call.AddObject(Scripting::GetOrCreateWrapperForObject(destination));
    call.SetInstanceID(behaviour.GetInstanceID());
    call.Invoke();
}

// Created on first use, so scripts without a GUI method carry no state. The behaviour owns it and
// frees it in the destructor.
ScriptGUIState* MonoBehaviour::GetOrCreateGUIState()
{
    if (m_GUIState == nullptr)
        m_GUIState = ONDREL_NEW(ScriptGUIState, kMemDefault)();
    return m_GUIState;
}

AudioKitDSP* MonoBehaviour::GetOrCreateAudioDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    GameObject* gameObject = GetGameObject();
    // A filter is created only for a script with the audio method on an active game object. Once
    // it exists it is used whatever the object's state, so it can still be bypassed during
    // deactivation.
    if (m_AudioCustomFilter == nullptr && GetMethod(kScriptSlotAudioFilterRead) != nullptr && gameObject != nullptr && gameObject->IsActive())
        m_AudioCustomFilter = audio->CreateCustomFilter(*this);
    return m_AudioCustomFilter != nullptr ? audio->GetOrCreateCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

// Unlike GetOrCreateAudioDSP, this creates neither a filter nor a DSP.
AudioKitDSP* MonoBehaviour::GetAudioDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::SetAudioBypass(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    // Null for scripts without the audio method, which makes the calls from enabling and disabling
    // do nothing for them.
    if (AudioKitDSP* dsp = GetOrCreateAudioDSP())
        audio->SetDSPBypass(dsp, bypass);
}

// The order matters: native defaults first, then the script's own Reset, which may change them,
// then loading. Mode 4 doesn't contain bit 0x10, so AfterLoad skips the animation-properties
// callback.
void ResetAndAwakeNewObject(Object& object, bool awake)
{
    object.Reset();
    object.ResetFromSiblings();
    if (awake)
        object.AfterLoad(4);
}
