/*
 * Keeps a sorted array of the keys reported so far and passes a message on only when its key is
 * not in it.
 */
#include "Runtime/Logging/LogMessageOnce.h"

#include <algorithm>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
struct LogOnceKey
{
    core::string message;
    int mode;
    int instanceID;

    // Compares the integers first, so texts are compared only when instance id and mode are equal.
    bool operator<(const LogOnceKey& other) const
    {
        if (instanceID != other.instanceID)
            return instanceID < other.instanceID;
        if (mode != other.mode)
            return mode < other.mode;
        return message < other.message;
    }
};

// Kept sorted by key, so lookups are binary searches.
struct LogOnceSet
{
    dynamic_array<LogOnceKey> keys{kMemUtility};
};

constinit RegisteredStatic<LogOnceSet> s_LogMessages(kMemUtility);
const bool s_LogMessagesRegistered = (s_LogMessages.Init("LogMessages", "", kRegisteredStaticCreateAtInitialize, 0), true);
} // namespace

void ReportLogMessageOnce(const core::string& message, int mode, int instanceID)
{
    if (LogOnceSet* set = s_LogMessages.Get())
    {
        LogOnceKey key{core::string(message, kMemUtility), mode, instanceID};
        LogOnceKey* position = std::lower_bound(set->keys.begin(), set->keys.end(), key);
        // lower_bound gives the first key not less than this one; if this one is not less either,
        // they are equal.
        if (position != set->keys.end() && !(key < *position))
            return;
        // Inserting at the lower bound keeps the order. The key is stored before the report, so a
        // log callback repeating the message finds it.
        set->keys.insert(position, key);
    }
    ReportLogMessage(message.c_str(), 0, "", 0, mode, instanceID, 0, nullptr);
}

void ClearLogMessageOnceSet()
{
    if (LogOnceSet* set = s_LogMessages.Get())
        set->keys.clear();
}
