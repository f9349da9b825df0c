/*
 * Logs failed assertions and keeps their count and last description in process-wide state behind
 * one handler object. Both report methods log first and then record, and control returns to the
 * caller.
 */
#include "Platform/Foundation/NSAssertionHandler.h"

#include <atomic>
#include <mutex>
#include <string>

#include "Platform/Foundation/NSLog.h"

namespace
{
std::mutex g_AssertionMutex;
std::atomic<int> g_AssertionFailures{0};
std::string g_LastAssertionDescription;

void RecordAssertionFailure(const char* description)
{
    // The mutex guards the string; the count is atomic so that FailureCount can read it without
    // locking.
    std::lock_guard<std::mutex> lock(g_AssertionMutex);
    // A null description is stored as empty text, since a std::string cannot be built from null.
    g_LastAssertionDescription = description ? description : "";
    g_AssertionFailures.fetch_add(1, std::memory_order_relaxed);
}
}

NSAssertionHandler& NSAssertionHandler::CurrentHandler()
{
    static NSAssertionHandler handler;
    return handler;
}

void NSAssertionHandler::HandleFailureInMethod(const char* method, const void* object, const char* file, int line, const char* description)
{
    NSLog("*** Assertion failure in %s (object %p), %s:%d", method, object, file, line);
    NSLog("%s", description ? description : "");
    RecordAssertionFailure(description);
}

void NSAssertionHandler::HandleFailureInFunction(const char* function, const char* file, int line, const char* description)
{
    NSLog("*** Assertion failure in %s(), %s:%d", function, file, line);
    NSLog("%s", description ? description : "");
    RecordAssertionFailure(description);
}

int NSAssertionHandler::FailureCount() const
{
    return g_AssertionFailures.load(std::memory_order_relaxed);
}

std::string NSAssertionHandler::LastDescription() const
{
    // Returns a copy made under the lock, so a later failure cannot change it in the caller's
    // hands.
    std::lock_guard<std::mutex> lock(g_AssertionMutex);
    return g_LastAssertionDescription;
}
