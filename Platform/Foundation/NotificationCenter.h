#pragma once
// NotificationCenter: named notifications posted to the observers that asked for them.
//
// Owns: the observer list (name filter, sender filter, callback). Any thread may add,
// remove or post; callbacks run on the posting thread, outside the lock, in the order the
// observers were added. Observers may add or remove observers from inside a callback: one
// removed during a post is not called afterwards in that post, one added during a post
// is first called by the next post. Callbacks live in malloc'd memory the collector does not
// scan: an observer that keeps a managed object holds it through rt::Handle, released when the
// observer is removed.

#include "Services/Threads/Threads.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using UserInfo = std::map<std::string, std::string>;

struct Notification
{
    std::string name;
    const void* object = nullptr; // the sender
    UserInfo userInfo;
};

using ObserverToken = uint64_t;

class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // An empty name observes every name; a null object accepts every sender. The token
    // (never 0) removes the observer.
    ObserverToken AddObserver(const std::string& name, const void* object, Callback callback);
    // False when the token names no observer (already removed).
    bool RemoveObserver(ObserverToken token);
    void Post(const Notification& notification);
    void Post(const std::string& name, const void* object, UserInfo userInfo = {});
    size_t ObserverCount() const;

private:
    struct Observer
    {
        ObserverToken token;
        std::string name;
        const void* object;
        std::shared_ptr<Callback> callback;
    };

    mutable Mutex m_Mutex;
    std::vector<Observer> m_Observers;
    ObserverToken m_NextToken = 1;
};
