/*
 * Keeps a list of observers per key path and tells them the current value when a key changes.
 * Nothing here locks, so calls on one object must not overlap between threads.
 */
#include "Platform/Foundation/NSKeyValueObserving.h"

#include <algorithm>

void NSKeyValueObservable::AddObserver(NSKeyValueObserver* observer, const std::string& keyPath, uint64_t options, intptr_t context)
{
    if (observer == nullptr)
        return;
    // Duplicates are kept: an observer added twice is told twice. The entry goes in before the
    // initial call, so the observer can already remove itself there.
    m_Observations.push_back(Observation{observer, keyPath, context});
    if ((options & NSKeyValueObservingOptionInitial) != 0)
        observer->ObserveValueForKeyPath(keyPath, ObservedObject(), NSKeyValueChange{ValueForKey(keyPath)}, context);
}

void NSKeyValueObservable::RemoveObserver(NSKeyValueObserver* observer, const std::string& keyPath)
{
    // Removes every matching entry, whatever its context.
    m_Observations.erase(std::remove_if(m_Observations.begin(), m_Observations.end(),
                             [&](const Observation& entry) { return entry.observer == observer && entry.keyPath == keyPath; }),
        m_Observations.end());
}

size_t NSKeyValueObservable::ObserverCount(const std::string& keyPath) const
{
    return static_cast<size_t>(std::count_if(m_Observations.begin(), m_Observations.end(),
        [&](const Observation& entry) { return entry.keyPath == keyPath; }));
}

void NSKeyValueObservable::DidChangeValueForKey(const std::string& keyPath)
{
    // Read once, so all observers get the same value; call this after the value has changed.
    const NSKeyValueChange change{ValueForKey(keyPath)};
    // A copy: an observer may remove itself (or others) while it is told.
    const std::vector<Observation> observations = m_Observations;
    for (const Observation& entry : observations)
    {
        if (entry.keyPath != keyPath)
            continue;
        // The copy may hold observers removed by an earlier callback, perhaps destroyed since, so
        // the live list decides. Observers added meanwhile wait for the next change.
        const bool stillObserving = std::any_of(m_Observations.begin(), m_Observations.end(), [&](const Observation& live) {
            return live.observer == entry.observer && live.keyPath == entry.keyPath && live.context == entry.context;
        });
        if (stillObserving)
            entry.observer->ObserveValueForKeyPath(keyPath, ObservedObject(), change, entry.context);
    }
}
