/*
 * Builds the one review counter, shared class-wide, under the key from the header; a changed key
 * would no longer find the counts already stored.
 */
#include "Game/Behaviours/ProgressCounters.h"

#include "Game/Prefs/PrefsUtil.h"

namespace Brelloq
{
void ProgressCounters::cctor()
{
    StaticsStorage().reviewAgreements =
        PrefsUtil::CreateIntPreference(mr::String::FromUtf16(kReviewAgreementsKey.data(), kReviewAgreementsKey.size()), 0, true);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ProgressCounters, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProgressCounters");
    MR_STATIC_FIELD(c, reviewAgreements, mr::Public);
    MR_CTOR(c, ctor);
}
