// Monitors: the managed lock statement (mr::Lock) and System.Threading.Monitor's Enter, Exit
// and TryEnter. A monitor is re-entrant and exclusive across threads. An uncontended monitor is
// held through one word of a side table keyed by the object's address (one compare-and-swap to
// enter, a store to leave); a contended monitor, or one whose word another held monitor occupies,
// takes a record in that table, held only while the monitor is owned or waited for, so the
// table does not grow with the objects ever locked. A held monitor keeps its object alive.
// Any thread may lock.
#pragma once

#include "Platform/ManagedRuntime/ManagedObject.h"

namespace mr {

class Monitor {
public:
    // Waits until this thread owns obj's monitor (once more when it already does).
    // ArgumentNullException for null.
    static void Enter(Ref<Object> obj);
    // Leaves once; SynchronizationLockException when this thread does not own the monitor.
    static void Exit(Ref<Object> obj);
    // Enter within the timeout (milliseconds; -1 waits for ever, 0 only tries); false when it
    // passed. A negative timeout other than -1 throws ArgumentOutOfRangeException.
    static bool TryEnter(Ref<Object> obj, int32_t millisecondsTimeout = 0);

    // Records in the side table now (monitors owned while contended or sharing a word, or waited
    // for); an uncontended held monitor has none.
    static size_t RecordCount();
    // Whether two objects' monitors share one word of the side table (each is still locked on
    // its own: the one that finds the word taken uses a record).
    static bool ShareSideTableWord(Ref<Object> a, Ref<Object> b);

    // Exit for a thread that is known to own the monitor (mr::Lock); never throws.
    static void ExitOwned(Object* obj) noexcept;
};

// Managed lock (obj) { ... }: enters in the constructor, exits at scope end, also while an
// exception unwinds.
class Lock {
public:
    explicit Lock(Ref<Object> obj) : m_Object(obj.ObjectStart()) { Monitor::Enter(obj); }
    ~Lock() { Monitor::ExitOwned(m_Object); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Object* m_Object;
};

}  // namespace mr
