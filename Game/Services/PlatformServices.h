// PlatformServices: the game's platform-dependent services (store review, external links), one
// object made on first use and never replaced. Here the least the start-up and the screens need:
// the service object with its start-up and its review-availability answer (true on both the
// default and the device services); links and the review request come with the platform services'
// own work. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class IPlatformServices : public virtual mr::Interface
{
public:
    virtual void Initialize() = 0;
    virtual bool IsReviewAvailable() = 0;
};

class DefaultPlatformServices : public mr::Object, public IPlatformServices
{
    MR_CLASS(DefaultPlatformServices, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // Recorded until the platform services are built.
    void Initialize() override;
    bool IsReviewAvailable() override { return true; }
};

class IosPlatformServices : public DefaultPlatformServices
{
    MR_CLASS(IosPlatformServices, DefaultPlatformServices)
public:
    void ctor() { Base::ctor(); }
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
    // The service object, made on first use.
    static mr::Ref<IPlatformServices> get_Instance();
};
} // namespace Brelloq
