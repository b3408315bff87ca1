#pragma once

// Counts heap allocations, frees and blocking lock calls made by the current thread while a
// RealtimeGuard is alive. The counting replaces malloc and friends and pthread_mutex_lock in
// the test executable; sanitizer builds bring their own allocator, so counting is off there.

namespace vrn::test
{

struct RealtimeCounts
{
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

bool realtimeCountingAvailable();

class RealtimeGuard
{
public:
    RealtimeGuard();
    ~RealtimeGuard();
    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    RealtimeCounts counts() const;
};

}  // namespace vrn::test
