// AssetSingleton<T>: a configuration asset (a ScriptableObject) of which the game loads one, from
// the resources under T's full type name. SingletonInstance loads it on first use; a missing asset
// is reported on every call (no creation, no lock). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
namespace SingletonDetail
{
void LogMissingAsset(mr::Ref<System::Type> type);
} // namespace SingletonDetail

template <class T>
class AssetSingleton : public OndrelEngine::ScriptableObject
{
    MR_CLASS(AssetSingleton, OndrelEngine::ScriptableObject)
public:
    struct Statics
    {
        mr::Ref<T> instance;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // The loaded asset, or empty with an error naming T.
    static mr::Ref<T> SingletonInstance()
    {
        if (!S().instance)
            LoadInstance();
        if (!S().instance)
            SingletonDetail::LogMissingAsset(mr::TypeOf<T>());
        return S().instance;
    }
    // The asset of type T at T's full type name, whatever the result (empty clears it).
    static void LoadInstance() { S().instance = GameUtil::LoadResource<T>(mr::TypeOf<T>()->get_FullName()); }
};
} // namespace Brelloq

MR_DESCRIBE_TEMPLATE((class T), Brelloq::AssetSingleton<T>, c)
{
    using A = Brelloq::AssetSingleton<T>;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AssetSingleton`1").GenericInstance({mr::ClassOf<T>()});
    c.StaticField("instance", &A::StaticsStorage().instance, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, SingletonInstance, mr::Public);
    MR_STATIC_METHOD(c, LoadInstance, mr::Public);
}
