// ProgressRecord: the app-wide values that the prompts read (the review prompt's minimum play
// time, the app's store page identifier, the latest version information), with one current record
// held class-wide and made at class set-up. VersionInfo holds the latest version text that the
// update prompt compares with. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class VersionInfo : public mr::Object
{
    MR_CLASS(VersionInfo, mr::Object)
public:
    mr::String latestVersion; // none in a new record

    void ctor() { Base::ctor(); }
    mr::String GetLatestVersion() { return latestVersion; }
    // The empty text.
    mr::String ToString() override;
};

class ProgressRecord : public mr::Object
{
    MR_CLASS(ProgressRecord, mr::Object)
public:
    static constexpr std::u16string_view kDefaultStorePageId = u"id1000000000";
    // The play time a record keeps when no configuration asset loads.
    static constexpr int32_t kFallbackReviewDelay = 10;

    mr::String storePageId;
    // Seconds of play before the review prompt may come; copied from the configuration.
    int32_t reviewDelaySeconds;
    mr::Ref<VersionInfo> versionInfo;

    struct Statics
    {
        mr::Ref<ProgressRecord> current;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    // The fixed store page, the configuration's review delay and a new version record.
    void ctor();

    static mr::Ref<ProgressRecord> get_Current() { return S().current; }
    // The empty text.
    mr::String ToString() override;
};
} // namespace Brelloq
