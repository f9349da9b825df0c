/*
 * Fills the progress record and its version record with starting values and registers both
 * classes. Class set-up makes the shared record, and its constructor asks for the configuration
 * singleton, so the configuration is first consulted here at that moment.
 */
#include "Game/Progress/ProgressRecord.h"

#include "Game/Config/GameConfig.h"
#include "Game/Util/GameUtil.h"

namespace Brelloq
{
mr::String VersionInfo::ToString()
{
    return GameUtil::EmptyText();
}

void ProgressRecord::cctor()
{
    StaticsStorage().current = mr::New<ProgressRecord>();
}

void ProgressRecord::ctor()
{
    Base::ctor();
    storePageId = mr::String::FromUtf16(kDefaultStorePageId.data(), kDefaultStorePageId.size());
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    // A copy taken once: a later change to the configuration does not reach a record already made.
    // Without a configuration the delay is 10.
    reviewDelaySeconds = config ? config->reviewDelaySeconds : kFallbackReviewDelay;
    // A new record has a version object from the start, though its version text is still unset.
    versionInfo = mr::New<VersionInfo>();
}

mr::String ProgressRecord::ToString()
{
    return GameUtil::EmptyText();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::VersionInfo, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "VersionInfo");
    MR_FIELD(c, latestVersion, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetLatestVersion, mr::Public);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ProgressRecord, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProgressRecord");
    MR_FIELD(c, storePageId, mr::Public);
    MR_FIELD(c, reviewDelaySeconds, mr::Public);
    MR_FIELD(c, versionInfo, mr::Public);
    MR_STATIC_FIELD(c, current, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Current);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
