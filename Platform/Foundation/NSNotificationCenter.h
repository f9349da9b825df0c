// The notification centre of the framework stand-in: named notifications with a sender object
// and a user-info value, delivered synchronously to the observers of that name on the posting
// thread. Observers may be added, removed and notified from any thread. An observer added for an
// observing object is dropped when that object is destroyed, so a post never reaches a dead
// object; one removed while a post runs is not called after its removal.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"

struct NSNotification
{
    std::string name;
    NSObject* object = nullptr;   // the sender, may be null
    PropertyListValue userInfo;   // null when there is none
};

class NSNotificationCenter
{
public:
    using Observer = std::function<void(const NSNotification&)>;
    using ObserverToken = uint64_t;

    static NSNotificationCenter& DefaultCenter();

    /// Observes `name` (empty: every notification); `object` non-null: only from that sender.
    ObserverToken AddObserver(const std::string& name, const NSObject* object, Observer observer);
    /// The same on behalf of `observer`, which can remove it by name and whose destruction drops it.
    ObserverToken AddObserver(NSObject* observer, const std::string& name, const NSObject* object, Observer callback);
    void RemoveObserver(ObserverToken token);
    /// Every entry of the observer (empty name), or those of one name.
    void RemoveObserver(const NSObject* observer, const std::string& name = std::string());
    /// Entries the observer has (of one name, when given).
    size_t ObserverCount(const NSObject* observer, const std::string& name = std::string());
    void PostNotification(const std::string& name, NSObject* object, const PropertyListValue& userInfo = PropertyListValue());

private:
    struct Callback
    {
        Observer function;
        std::atomic<bool> removed{false};
    };
    struct Entry
    {
        ObserverToken token;
        std::string name;
        const NSObject* object;
        const NSObject* owner; // the observing object, or null
        std::shared_ptr<Callback> observer;
    };
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    ObserverToken m_NextToken = 1;
};
