#include "Platform/Foundation/NSNotificationCenter.h"

#include <memory>

NSNotificationCenter& NSNotificationCenter::DefaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

NSNotificationCenter::ObserverToken NSNotificationCenter::AddObserver(const std::string& name, const NSObject* object, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const ObserverToken token = m_NextToken++;
    m_Entries.push_back(Entry{token, name, object, std::make_shared<Observer>(std::move(observer))});
    return token;
}

void NSNotificationCenter::RemoveObserver(ObserverToken token)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].token == token)
        {
            m_Entries.erase(m_Entries.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

void NSNotificationCenter::PostNotification(const std::string& name, NSObject* object, const PropertyListValue& userInfo)
{
    // Observers run outside the lock, so they may add or remove observers or post again.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& entry : m_Entries)
            if ((entry.name.empty() || entry.name == name) && (entry.object == nullptr || entry.object == object))
                targets.push_back(entry.observer);
    }
    NSNotification notification{name, object, userInfo};
    for (const std::shared_ptr<Observer>& observer : targets)
        (*observer)(notification);
}
