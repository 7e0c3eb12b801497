#pragma once
// The loops' in-place introsort that hands sub-ranges to worker jobs: a range of at least 32
// elements left by a partition goes to a job while fewer than the limit have started
// (clamp(floor(log2 n) - 5, 0, 4): none below 64 elements), else it is sorted in place. The depth
// budget starts at n and shrinks to 3/4 per partition; an exhausted range is heap-sorted, ranges
// of at most 31 elements finish by insertion sort. The forward loop sorts its passes with it, the
// deferred loops their render objects.
//
// Threads: the caller sorts on its own thread; jobs only touch their disjoint ranges and read
// what the comparison reads. Wait on the handle before reading the result.

#include "Services/Threads/JobScheduler.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <utility>

constexpr int kParallelSortMaxJobs = 4;
constexpr int kParallelSortInsertionLimit = 31;
constexpr int kParallelSortMinJobRange = 32;

// Worker jobs a sort of `count` elements may start: clamp(floor(log2(count)) - 5, 0, 4).
inline int ParallelSortJobLimit(int count)
{
    if (count <= 0)
        return 0;
    const int log2 = std::bit_width(static_cast<unsigned>(count)) - 1;
    return std::clamp(log2 - 5, 0, kParallelSortMaxJobs);
}

// Less: a copyable strict weak order over T, kept in the record for the jobs.
template <class T, class Less>
struct ParallelSortRecord
{
    struct Range
    {
        T* first;
        int count;
        ParallelSortRecord* record;
    };
    explicit ParallelSortRecord(const Less& order) : less(order) {}

    Less less;
    bool ninther = false; // the pivot of ranges above 64 elements from nine samples, else from three
    int slotLimit = 0;
    std::atomic<int> nextSlot{-1};
    JobGroupHandle slots[kParallelSortMaxJobs];
    Range ranges[kParallelSortMaxJobs];
};

// What a started sort hands back; Wait joins its jobs, after which `jobsStarted` is final.
// A handle dropped without Wait joins on destruction, so no job outlives the elements it sorts.
template <class T, class Less>
struct ParallelSortHandle
{
    ParallelSortHandle() = default;
    ParallelSortHandle(ParallelSortHandle&& other) noexcept : record(other.record), jobsStarted(other.jobsStarted)
    {
        other.record = nullptr;
    }
    ParallelSortHandle(const ParallelSortHandle&) = delete;
    ParallelSortHandle& operator=(const ParallelSortHandle&) = delete;
    ~ParallelSortHandle() { Wait(); }

    ParallelSortRecord<T, Less>* record = nullptr;
    int jobsStarted = 0;

    void Wait()
    {
        if (record == nullptr)
            return;
        // A slot is only taken by the caller or by a job of a lower slot, so once every lower
        // slot is joined the count read next is final for it.
        int slot = 0;
        for (; slot < std::min(record->nextSlot.load() + 1, record->slotLimit); ++slot)
            WaitForJobGroup(record->slots[slot]);
        jobsStarted = slot;
        delete record;
        record = nullptr;
    }
};

namespace ParallelSortDetail
{
template <class T, class Less>
int MedianOfThree(const T* a, int i, int j, int k, const Less& less)
{
    if (less(a[i], a[j]))
        return less(a[j], a[k]) ? j : (less(a[i], a[k]) ? k : i);
    return less(a[i], a[k]) ? i : (less(a[j], a[k]) ? k : j);
}

template <class T, class Less>
void InsertionSort(T* a, int count, const Less& less)
{
    for (int i = 1; i < count; ++i)
    {
        T value = a[i];
        int j = i;
        for (; j > 0 && less(value, a[j - 1]); --j)
            a[j] = a[j - 1];
        a[j] = value;
    }
}

// Places the pivot and answers its index; everything before it is not greater, after it not less.
template <class T, class Less>
int Partition(T* a, int count, const Less& less, bool ninther)
{
    const int last = count - 1, mid = count / 2;
    int pivot;
    if (ninther && count > 64)
    {
        const int s = count / 8;
        pivot = MedianOfThree(a, MedianOfThree(a, 0, s, 2 * s, less), MedianOfThree(a, mid - s, mid, mid + s, less),
                              MedianOfThree(a, last - 2 * s, last - s, last, less), less);
    }
    else
        pivot = MedianOfThree(a, 0, mid, last, less);
    std::swap(a[0], a[pivot]);
    const T p = a[0];
    int i = 1, j = last;
    for (;;)
    {
        while (i <= j && less(a[i], p))
            ++i;
        while (i <= j && less(p, a[j]))
            --j;
        if (i >= j)
            break;
        std::swap(a[i++], a[j--]);
    }
    const int m = i > j ? i - 1 : i;
    std::swap(a[0], a[m]);
    return m;
}

template <class T, class Less>
void SortRange(T* first, int count, ParallelSortRecord<T, Less>& record);

template <class T, class Less>
void SortJob(void* data)
{
    auto* range = static_cast<typename ParallelSortRecord<T, Less>::Range*>(data);
    SortRange(range->first, range->count, *range->record);
}

// Hands a range to a worker when a job slot is still free.
template <class T, class Less>
bool TryHandOff(T* first, int count, ParallelSortRecord<T, Less>& record)
{
    if (count < kParallelSortMinJobRange || record.slotLimit == 0)
        return false;
    const int slot = record.nextSlot.fetch_add(1) + 1;
    if (slot >= record.slotLimit)
        return false;
    record.ranges[slot] = typename ParallelSortRecord<T, Less>::Range{first, count, &record};
    SubmitJob(record.slots[slot], &SortJob<T, Less>, &record.ranges[slot]);
    return true;
}

template <class T, class Less>
void SortRange(T* first, int count, ParallelSortRecord<T, Less>& record)
{
    const Less& less = record.less;
    int budget = count;
    while (count > kParallelSortInsertionLimit)
    {
        if (budget == 0)
        {
            std::make_heap(first, first + count, less);
            std::sort_heap(first, first + count, less);
            return;
        }
        const int m = Partition(first, count, less, record.ninther);
        budget = budget / 4 + budget / 2;
        T* left = first;
        const int leftCount = m;
        T* right = first + m + 1;
        const int rightCount = count - m - 1;
        const bool leftSmaller = leftCount < rightCount;
        T* small = leftSmaller ? left : right;
        const int smallCount = leftSmaller ? leftCount : rightCount;
        if (!TryHandOff(small, smallCount, record))
            SortRange(small, smallCount, record);
        first = leftSmaller ? right : left;
        count = leftSmaller ? rightCount : leftCount;
    }
    InsertionSort(first, count, less);
}
} // namespace ParallelSortDetail

// Sorts [elements, elements + count) by `less` (copied into the sort); jobs are used only with a
// job scheduler.
template <class T, class Less>
ParallelSortHandle<T, Less> ParallelSort(T* elements, int count, const Less& less, bool ninther)
{
    ParallelSortHandle<T, Less> handle;
    handle.record = new ParallelSortRecord<T, Less>(less);
    ParallelSortRecord<T, Less>& record = *handle.record;
    record.ninther = ninther;
    record.slotLimit = HasJobScheduler() ? ParallelSortJobLimit(count) : 0;
    ParallelSortDetail::SortRange(elements, count, record);
    return handle;
}
