/*
 * Checks intrusive reference counts: a new object starts with one reference, and the Release that
 * takes the count to zero destroys it. A global counter raised in the destructor shows how often
 * that happened, so each test that reads it sets it to zero first.
 */
#include "Services/Containers/ThreadSharedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> g_Destroyed{0};

class Shared : public ThreadSharedObject
{
public:
    ~Shared() override { ++g_Destroyed; }
    int payload[4] = {1, 2, 3, 4};
};

Shared* NewShared()
{
    return OLVEX_NEW(Shared, kMemWebCam)();
}
} // namespace

TEST(ThreadSharedObject, ReleaseDestroysOnlyAtZero)
{
    g_Destroyed = 0;
    Shared* object = NewShared();
    EXPECT_EQ(object->RefCount(), 1);
    object->AddRef();
    object->Release(kMemWebCam);
    EXPECT_EQ(object->RefCount(), 1);
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(object->payload[3], 4);
    object->Release(kMemWebCam);
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(ThreadSharedObject, ConcurrentReleasesDestroyExactlyOnce)
{
    g_Destroyed = 0;
    const int kThreads = 8;
    const int kRefsPerThread = 1000;
    Shared* object = NewShared();
    // The new object already holds one reference, so 7999 more make 8000, one for each release by
    // the 8 threads. One too few would destroy the object while threads still use it.
    for (int i = 0; i < kThreads * kRefsPerThread - 1; ++i)
        object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < kRefsPerThread; ++i)
                object->Release(kMemWebCam);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_Destroyed, 1);
}

TEST(WeakPtrSharedData, KeepsItsValueAndCount)
{
    WeakPtrSharedData* data = OLVEX_NEW(WeakPtrSharedData, kMemWebCam)(42);
    EXPECT_EQ(data->Value(), 42);
    EXPECT_EQ(data->RefCount(), 1);
    data->Release(kMemWebCam);
}
