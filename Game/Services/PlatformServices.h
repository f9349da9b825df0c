// PlatformServices: the game's way to the few services that depend on the device (the store's
// rating dialog, the app's store page, a capability query), through one service object made on
// first use and kept for the life of the process. DefaultPlatformServices answers for platforms
// without such services and builds its review request from two of its own overridable operations;
// IosPlatformServices, the one the game keeps, overrides exactly those two. Every external link of
// the game goes through PlatformServices::OpenUrl, which refuses links in restricted mode. Main
// thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class IPlatformServices : public virtual mr::Interface
{
public:
    // The application start-up's call.
    virtual void Initialize() = 0;
    // The native rating dialog where there is one, else the app's store page.
    virtual void RequestReview() = 0;
    virtual void OpenStorePage() = 0;
    virtual bool IsReviewAvailable() = 0;
    // Asks the system's own rating dialog; false where there is none (nothing happened).
    virtual bool TryNativeReview() = 0;
};

class DefaultPlatformServices : public mr::Object, public IPlatformServices
{
    MR_CLASS(DefaultPlatformServices, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // Nothing to set up (noted in the call record, so the start-up's order can be checked).
    void Initialize() override;
    // TryNativeReview, and OpenStorePage when it answers false (both through the overrides).
    void RequestReview() override;
    // No store here: an error naming the platform number.
    void OpenStorePage() override;
    bool IsReviewAvailable() override { return true; }
    bool TryNativeReview() override { return false; }
};

class IosPlatformServices : public DefaultPlatformServices
{
    MR_CLASS(IosPlatformServices, DefaultPlatformServices)
public:
    // The store's page of an app: this prefix and the current progress record's storePageId.
    static constexpr std::u16string_view kStorePagePrefix = u"itms-apps://apps.apple.com/app/";

    void ctor() { Base::ctor(); }
    // The app's store page through OpenUrl; nothing when the record names no page.
    void OpenStorePage() override;
    // The store's review request: true on systems that have the rating dialog (10.3 and later).
    bool TryNativeReview() override;
};

class PlatformServices : public mr::Object
{
    MR_CLASS(PlatformServices, mr::Object)
public:
    struct Statics
    {
        mr::Ref<IPlatformServices> instance;
    };
    MR_STATICS(Statics)
public:
    // The service object, made on first use (the default one, at once replaced by the device's)
    // and never replaced afterwards.
    static mr::Ref<IPlatformServices> get_Instance();
    // Opens the URL after the URL substitutions with the engine's URL opener; in restricted mode
    // (or for a missing URL) an error and nothing opens.
    static void OpenUrl(mr::String url);
};
} // namespace Brelloq
