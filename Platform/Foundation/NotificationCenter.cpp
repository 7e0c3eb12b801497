#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

ObserverToken NotificationCenter::AddObserver(const std::string& name, const void* object, Callback callback)
{
    ScopedMutexLock lock(m_Mutex);
    const ObserverToken token = m_NextToken++;
    m_Observers.push_back(Observer{token, name, object, std::make_shared<Callback>(std::move(callback))});
    return token;
}

bool NotificationCenter::RemoveObserver(ObserverToken token)
{
    ScopedMutexLock lock(m_Mutex);
    auto found = std::find_if(m_Observers.begin(), m_Observers.end(),
                              [token](const Observer& o) { return o.token == token; });
    if (found == m_Observers.end())
        return false;
    m_Observers.erase(found);
    return true;
}

void NotificationCenter::Post(const Notification& notification)
{
    // Decide the receivers first; each is checked again just before its call so that a
    // removal made by an earlier callback holds.
    std::vector<ObserverToken> receivers;
    {
        ScopedMutexLock lock(m_Mutex);
        for (const Observer& o : m_Observers)
        {
            if (!o.name.empty() && o.name != notification.name)
                continue;
            if (o.object != nullptr && o.object != notification.object)
                continue;
            receivers.push_back(o.token);
        }
    }
    for (ObserverToken token : receivers)
    {
        std::shared_ptr<Callback> callback;
        {
            ScopedMutexLock lock(m_Mutex);
            auto found = std::find_if(m_Observers.begin(), m_Observers.end(),
                                      [token](const Observer& o) { return o.token == token; });
            if (found == m_Observers.end())
                continue;
            callback = found->callback;
        }
        (*callback)(notification);
    }
}

void NotificationCenter::Post(const std::string& name, const void* object, UserInfo userInfo)
{
    Post(Notification{name, object, std::move(userInfo)});
}

size_t NotificationCenter::ObserverCount() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Observers.size();
}
