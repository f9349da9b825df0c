// The notification centre of the framework stand-in: named notifications with a sender object
// and a user-info value, delivered synchronously to the observers of that name on the posting
// thread. Observers may be added, removed and notified from any thread.
#pragma once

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
    void RemoveObserver(ObserverToken token);
    void PostNotification(const std::string& name, NSObject* object, const PropertyListValue& userInfo = PropertyListValue());

private:
    struct Entry
    {
        ObserverToken token;
        std::string name;
        const NSObject* object;
        std::shared_ptr<Observer> observer;
    };
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    ObserverToken m_NextToken = 1;
};
