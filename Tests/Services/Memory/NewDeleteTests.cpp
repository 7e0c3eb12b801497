/*
 * Exercises global new and delete on top of the memory router. A 2^40-byte request made under
 * FailLargeRequests shows the two failure paths: plain new ends the process with a report, nothrow
 * new yields null. The last test reads the router's NewDelete counters around a single allocation
 * to show that the operators go through that label.
 */
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Services/Memory/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
int PrintToStandardError(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}

TEST(NewDeleteDeathTest, ThrowingNewReportsAndEndsTheProcess)
{
    // The statement runs in a child process, so neither the print hook nor the forced failure
    // reaches other tests. The hook sends the report to stderr, which is what EXPECT_DEATH
    // matches.
    EXPECT_DEATH(
        {
            SetConsolePrintHook(&PrintToStandardError);
            FailLargeRequests fail(size_t(1) << 30);
            void* volatile block = ::operator new(size_t(1) << 40);
            fprintf(stderr, "survived with %p\n", block);
        },
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 1099511627776B with 16 alignment. MemoryLabel: NewDelete\n"
        "Allocation happend at: Line:0 in Overloaded New\n");
}

TEST(NewDeleteTest, NothrowNewReturnsNull)
{
    LogCapture capture;
    FailLargeRequests fail(size_t(1) << 30);
    // The volatile pointer keeps the compiler from dropping the unused allocation.
    void* volatile block = ::operator new(size_t(1) << 40, std::nothrow);
    EXPECT_EQ(block, nullptr);
    char* volatile array = new (std::nothrow) char[size_t(1) << 40];
    EXPECT_EQ(array, nullptr);
}

TEST(NewDeleteTest, OperatorsRouteThroughNewDelete)
{
    MemoryRouter* router = GetMemoryRouter();
    struct alignas(64) Wide
    {
        char bytes[10];
    };
    Wide* wide = new Wide;
    EXPECT_TRUE(IsAligned(wide, 64));
    delete wide;

    // Counters are compared with a baseline because other live blocks may already be under this
    // label.
    int before = router->LabelAllocationCount(kMemNewDelete);
    size_t beforeBytes = router->LabelUsedBytes(kMemNewDelete);
    void* volatile empty = ::operator new(0);
    ASSERT_NE(empty, nullptr);
    if (router->Mode() == MemoryRouterMode::Direct)
    {
        EXPECT_EQ(router->LabelAllocationCount(kMemNewDelete), before + 1);
        EXPECT_EQ(router->LabelUsedBytes(kMemNewDelete), beforeBytes + 4) << "new of 0 bytes asks for 4";
    }
    else
    {
        EXPECT_GE(router->FindOwningAllocator(empty)->BlockSize(empty), 4u);
    }
    ::operator delete(empty);
    EXPECT_EQ(router->LabelAllocationCount(kMemNewDelete), before);
}
}
