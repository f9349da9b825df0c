/*
 * Collects the optional user attributes into one event and hands it to the queue. The two shorter
 * Report forms only arrange their arguments and pass them to the one that takes all the texts, so
 * the rules for leaving values out stand in one place.
 */
#include "Game/Analytics/UserEventBuilder.h"

#include <string>

#include "Game/Analytics/EventKeys.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/EventReporter.h"
#include "Game/Services/AppServiceRoot.h"

namespace Brelloq
{
namespace
{
mr::String UserEventDecimal(int32_t value)
{
    return mr::String::FromUtf8(std::to_string(value).c_str());
}
} // namespace

void UserEventBuilder::Report(int32_t gender, Number first, Number second)
{
    Report(gender, first, second, Texts{});
}

void UserEventBuilder::Report(int32_t gender, Number first, Number second, mr::String t1, mr::String t2, mr::String t3, mr::String t4,
    mr::String t5, mr::String t6, mr::String t7, mr::String t15)
{
    // Value initialisation leaves every slot null, so texts 8 to 14 (slots 7 to 13) are left out
    // of the event.
    Texts texts{};
    texts[0] = t1;
    texts[1] = t2;
    texts[2] = t3;
    texts[3] = t4;
    texts[4] = t5;
    texts[5] = t6;
    texts[6] = t7;
    texts[14] = t15;
    Report(gender, first, second, texts);
}

void UserEventBuilder::Report(int32_t gender, Number first, Number second, const Texts& texts)
{
    mr::Ref<EventData> data = mr::New<EventData>();
    if (gender == 1)
        EventReporter::Put(data, EventKeys::kGender, u"M"_ms);
    else if (gender == 2)
        EventReporter::Put(data, EventKeys::kGender, u"F"_ms);
    // A first number of 0 is treated like a missing one, while a second number of 0 is sent as
    // "0".
    if (first.hasValue && first.value != 0)
        EventReporter::Put(data, EventKeys::kFirstNumber, UserEventDecimal(first.value));
    if (second.hasValue)
        EventReporter::Put(data, EventKeys::kSecondNumber, UserEventDecimal(second.value));
    // Only the first fourteen texts have consecutive keys: slot 13 goes under 22 + 13 = 35. The
    // fifteenth has a key of its own outside that run, so it is handled after the loop.
    for (int32_t i = 0; i < kTextCount - 1; ++i)
        if (texts[static_cast<size_t>(i)])
            EventReporter::Put(data, EventKeys::kFirstText + i, texts[static_cast<size_t>(i)]);
    if (texts[kTextCount - 1])
        EventReporter::Put(data, EventKeys::kLastText, texts[kTextCount - 1]);
    if (data->get_Count() == 0)
    {
        AppServiceRoot::DebugLog(u"UserEventBuilder: an empty user event is not sent"_ms);
        return;
    }
    EventQueue::Enqueue(data, EventKind::User);
}
} // namespace Brelloq

// The Report overloads are not described here; they take the C++ types Number and Texts.
MR_DESCRIBE(Brelloq::UserEventBuilder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UserEventBuilder");
    MR_CTOR(c, ctor);
}
