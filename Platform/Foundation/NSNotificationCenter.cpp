/*
 * Keeps a mutex-guarded list of observer entries and delivers each post synchronously to the
 * entries that match its name and sender. An entry shares its callback with the posts under way,
 * so removal both erases the entry and sets a flag that those posts check. Entries with an owner
 * can also be dropped by owner, which is how a dying object leaves the list.
 */
#include "Platform/Foundation/NSNotificationCenter.h"

#include <memory>

NSNotificationCenter& NSNotificationCenter::DefaultCenter()
{
    // Never destroyed: objects that die during exit still unregister from it.
    static NSNotificationCenter* center = new NSNotificationCenter;
    return *center;
}

NSNotificationCenter::ObserverToken NSNotificationCenter::AddObserver(const std::string& name, const NSObject* object, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Tokens start at 1, so the 0 returned for a null observer never matches an entry.
    const ObserverToken token = m_NextToken++;
    auto callback = std::make_shared<Callback>();
    callback->function = std::move(observer);
    m_Entries.push_back(Entry{token, name, object, nullptr, std::move(callback)});
    return token;
}

NSNotificationCenter::ObserverToken NSNotificationCenter::AddObserver(NSObject* observer, const std::string& name, const NSObject* object,
    Observer callback)
{
    if (observer == nullptr)
        return 0;
    NSObjectMarkObserving(observer);
    const ObserverToken token = AddObserver(name, object, std::move(callback));
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.back().owner = observer;
    return token;
}

void NSNotificationCenter::RemoveObserver(ObserverToken token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].token == token)
        {
            // A post may already have copied this callback out of the list; the flag stops it from
            // calling the callback after the erase.
            m_Entries[i].observer->removed.store(true);
            m_Entries.erase(m_Entries.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

void NSNotificationCenter::RemoveObserver(const NSObject* observer, const std::string& name)
{
    if (observer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Runs from the back because erasing shifts only the later entries, which have already been
    // checked.
    for (size_t i = m_Entries.size(); i-- > 0;)
    {
        Entry& entry = m_Entries[i];
        if (entry.owner == observer && (name.empty() || entry.name == name))
        {
            entry.observer->removed.store(true);
            m_Entries.erase(m_Entries.begin() + static_cast<ptrdiff_t>(i));
        }
    }
}

// A null observer counts the entries that were added without an owner.
size_t NSNotificationCenter::ObserverCount(const NSObject* observer, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        if (entry.owner == observer && (name.empty() || entry.name == name))
            ++count;
    return count;
}

void NSNotificationCenter::PostNotification(const std::string& name, NSObject* object, const PropertyListValue& userInfo)
{
    // Observers run outside the lock, so they may add or remove observers or post again.
    std::vector<std::shared_ptr<Callback>> targets;
    {
        // Copies shared pointers under the lock, so callbacks outlive an erase, and observers
        // added during the post wait for the next one.
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Entries)
            if ((entry.name.empty() || entry.name == name) && (entry.object == nullptr || entry.object == object))
                targets.push_back(entry.observer);
    }
    NSNotification notification{name, object, userInfo};
    // The flag is read just before each call: if the first observer removes the second, the second
    // is skipped in this same post.
    for (const std::shared_ptr<Callback>& observer : targets)
        if (!observer->removed.load())
            observer->function(notification);
}

void NSObjectObserverDestroyed(const NSObject* object)
{
    NSNotificationCenter::DefaultCenter().RemoveObserver(object);
}
