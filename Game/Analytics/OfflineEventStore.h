// OfflineEventStore: where analytics batches wait while the service is unavailable: one text file
// in the application's persistent data folder, one batch a line ("Design [{…}]": the kind's
// name, a space, the JSON body as prepared for sending), UTF-8 without a byte-order mark, capped
// at the configuration's maxOfflineBytes (counted as two bytes per character). TakeAll gives the
// stored events back, stamped with the current time, and deletes the file once it was read to its
// end; unreadable lines are skipped. File failures are logged and never leave the store.
// Main thread.
#pragma once

#include <string_view>

#include "Game/Analytics/EventQueue.h"
#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class OfflineEventStore : public mr::Object
{
    MR_CLASS(OfflineEventStore, mr::Object)
public:
    static constexpr std::u16string_view kFileName = u"analytics.offline";
    static constexpr std::u16string_view kPathSeparator = u"/";
    mr::String fileName;

    void ctor();
    // The file's full path; null without a data folder (then nothing is stored).
    mr::String FilePath();
    // Appends one line when the cap allows; false when the line was dropped (the cap, or a file
    // failure, both logged).
    bool Append(mr::String body, EventKind kind);
    // The stored events; the file is deleted after it was read to its end.
    mr::Ref<EventQueue::EventList> TakeAll();
};
} // namespace Brelloq
