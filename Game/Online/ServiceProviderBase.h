// ServiceProviderBase<T>: the component base of the game's online-service providers. T names the
// provider itself (class GameCenterProvider : public ServiceProviderBase<GameCenterProvider>), so
// each provider class keeps its own instance and achievement definitions. Instance finds the one
// provider among the loaded objects (destroying any further ones) or makes it on a hidden object
// that survives scene loads; every update it counts down CloudService::AutoInterval seconds and
// then has the cloud storage load and merge the cloud copy. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Online/GameAchievement.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
using AchievementDefinitions = System::Collections::Generic::Dictionary<mr::String, mr::Ref<GameAchievement>>;

namespace ServiceProviderDetail
{
// The non-generic steps: the provider's hidden holder, the definitions by reflection, the
// automatic cloud load's interval and its load.
mr::Ref<OndrelEngine::Component> CreateHolder(mr::Ref<System::Type> type);
mr::Ref<AchievementDefinitions> BuildDefinitions();
int32_t AutoInterval();
void AutoLoad();
float DeltaTime();
void KeepAcrossScenes(mr::Ref<OndrelEngine::MonoBehaviour> provider);
} // namespace ServiceProviderDetail

template <class T>
class ServiceProviderBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ServiceProviderBase, OndrelEngine::MonoBehaviour)
public:
    struct Statics
    {
        mr::Ref<T> instance;
        mr::Ref<AchievementDefinitions> definitions;
    };
    MR_STATICS(Statics)
public:
    float autoLoadTimer = 0.0f; // seconds to the next automatic cloud load
    mr::String serviceName;

    static void cctor() { StaticsStorage().definitions = ServiceProviderDetail::BuildDefinitions(); }
    void ctor() { ctor(mr::String::Empty()); }
    void ctor(mr::String name)
    {
        Base::ctor();
        serviceName = name;
    }

    mr::String get_ServiceName() { return serviceName; }
    void set_ServiceName(mr::String name) { serviceName = name; }

    // The provider: the stored one (a destroyed one still counts until its destroy message
    // cleared it), else the first loaded T (the others are destroyed), else a new one.
    static mr::Ref<T> Instance()
    {
        Statics& s = S();
        if (s.instance.ObjectStart() != nullptr)
            return s.instance;
        mr::Array<mr::Ref<T>> found = OndrelEngine::Object::FindObjectsOfType<T>();
        if (found.get_Length() > 0)
        {
            s.instance = found[0].Get();
            for (int32_t i = 1; i < found.get_Length(); ++i)
                OndrelEngine::Object::Destroy(mr::Ref<OndrelEngine::Object>(found[i].Get()));
        }
        if (s.instance.ObjectStart() == nullptr)
            s.instance = mr::Cast<T>(mr::Ref<mr::Object>(ServiceProviderDetail::CreateHolder(mr::TypeOf<T>())));
        return s.instance;
    }

    // The achievement definitions, in the registry's order.
    static mr::Array<mr::Ref<GameAchievement>> GetAllDefinitions()
    {
        mr::Ref<AchievementDefinitions> definitions = S().definitions;
        mr::Array<mr::Ref<GameAchievement>> all = mr::Array<mr::Ref<GameAchievement>>::New(definitions->get_Count());
        int32_t index = 0;
        for (auto entry : *definitions.operator->())
            all[index++] = entry.value;
        return all;
    }

    virtual void OnAwake() {}
    virtual void OnDestroyed() {}

    void Awake()
    {
        ServiceProviderDetail::KeepAcrossScenes(mr::Ref<OndrelEngine::MonoBehaviour>(this));
        OnAwake();
    }
    void Start() { autoLoadTimer = static_cast<float>(ServiceProviderDetail::AutoInterval()); }
    void Update()
    {
        const int32_t interval = ServiceProviderDetail::AutoInterval();
        if (interval == 0)
            return;
        if (autoLoadTimer > 0.0f)
        {
            autoLoadTimer -= ServiceProviderDetail::DeltaTime();
            return;
        }
        ServiceProviderDetail::AutoLoad();
        autoLoadTimer = static_cast<float>(interval);
    }
    void OnDestroy()
    {
        S().instance = nullptr;
        OnDestroyed();
    }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::ServiceProviderBase<T>, c)
{
    using B = Brelloq::ServiceProviderBase<T>;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ServiceProviderBase`1").GenericInstance({mr::ClassOf<T>()});
    c.StaticField("instance", &B::StaticsStorage().instance, mr::Private);
    c.StaticField("definitions", &B::StaticsStorage().definitions, mr::Private);
    MR_FIELD(c, autoLoadTimer, mr::Private);
    MR_FIELD(c, serviceName, mr::Private);
    c.template Method<static_cast<void (B::*)()>(&B::ctor)>(".ctor", mr::Public);
    c.template Method<static_cast<void (B::*)(mr::String)>(&B::ctor)>(".ctor", mr::Public);
    MR_PROPERTY(c, ServiceName);
    MR_STATIC_METHOD(c, Instance, mr::Public);
    MR_STATIC_METHOD(c, GetAllDefinitions, mr::Public);
    MR_METHOD(c, OnAwake, mr::Protected).Virtual();
    MR_METHOD(c, OnDestroyed, mr::Protected).Virtual();
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}
