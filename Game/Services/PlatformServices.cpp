/*
 * Implements the review request, the store page and the opening of links behind one shared service
 * object. RequestReview in the default class drives the flow and calls two virtual operations,
 * which the iOS class replaces. Its store page goes through PlatformServices::OpenUrl, so the
 * restricted mode check covers it as well. The shared object is made by get_Instance, which does
 * not call Initialize on it.
 */
#include "Game/Services/PlatformServices.h"

#include "Game/Config/GameConfig.h"
#include "Game/Online/RequestStoreReview.h"
#include "Game/Progress/ProgressRecord.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void DefaultPlatformServices::Initialize()
{
    CallRecord::Add(u"PlatformServices.Initialize");
}

void DefaultPlatformServices::RequestReview()
{
    // The call is virtual: on the iOS object a false from RequestStoreReview leads to the iOS
    // store page, on the default object the answer is false and the error is logged.
    if (!TryNativeReview())
        OpenStorePage();
}

void DefaultPlatformServices::OpenStorePage()
{
    OndrelEngine::Debug::LogError(mr::String::Format(u"PlatformServices: this platform has no store page to open; platform {0}"_ms, GameUtil::GetPlatform()));
}

void IosPlatformServices::OpenStorePage()
{
    mr::Ref<ProgressRecord> record = ProgressRecord::get_Current();
    // Without a record or page id the link would be the bare prefix, so nothing is opened and no
    // error is logged.
    if (!record || mr::String::IsNullOrEmpty(record->storePageId))
        return;
    PlatformServices::OpenUrl(mr::String::Concat(mr::String::FromUtf16(kStorePagePrefix.data(), kStorePagePrefix.size()), record->storePageId));
}

bool IosPlatformServices::TryNativeReview()
{
    return RequestStoreReview::Request();
}

mr::Ref<IPlatformServices> PlatformServices::get_Instance()
{
    Statics& statics = S();
    if (!statics.instance)
    {
        // The default object first, replaced at once by the device's: the slot ends up holding the
        // device's services.
        statics.instance = mr::Ref<IPlatformServices>(mr::New<DefaultPlatformServices>());
        // Both assignments finish before the return, so the caller receives the iOS object and the
        // default one is not handed out.
        statics.instance = mr::Ref<IPlatformServices>(mr::New<IosPlatformServices>());
    }
    return statics.instance;
}

void PlatformServices::OpenUrl(mr::String url)
{
    // Only a null URL is caught here; an empty one goes on to the checks below.
    if (!url)
    {
        OndrelEngine::Debug::LogError(u"PlatformServices: no link to open"_ms);
        return;
    }
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    // A missing configuration counts as unrestricted, so links still open without one.
    if (config && config->restrictedMode)
    {
        OndrelEngine::Debug::LogError(u"PlatformServices: links are not opened in restricted mode"_ms);
        return;
    }
    OndrelEngine::Application::OpenURL(GameUtil::ApplyUrlSubstitutions(url));
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IPlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IPlatformServices");
    MR_METHOD(c, Initialize, mr::Public).Virtual();
    MR_METHOD(c, RequestReview, mr::Public).Virtual();
    MR_METHOD(c, OpenStorePage, mr::Public).Virtual();
    MR_METHOD(c, IsReviewAvailable, mr::Public).Virtual();
    MR_METHOD(c, TryNativeReview, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::DefaultPlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DefaultPlatformServices").Implements<Brelloq::IPlatformServices>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialize, mr::Public).Virtual();
    MR_METHOD(c, RequestReview, mr::Public).Virtual();
    MR_METHOD(c, OpenStorePage, mr::Public).Virtual();
    MR_METHOD(c, IsReviewAvailable, mr::Public).Virtual();
    MR_METHOD(c, TryNativeReview, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::IosPlatformServices, c)
{
    // Only the overrides are listed; Initialize, RequestReview and IsReviewAvailable are inherited
    // from DefaultPlatformServices.
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IosPlatformServices");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OpenStorePage, mr::Public).Virtual();
    MR_METHOD(c, TryNativeReview, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::PlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlatformServices");
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_PROPERTY_GET(c, Instance);
    MR_STATIC_METHOD(c, OpenUrl, mr::Public);
}
