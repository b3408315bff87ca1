#pragma once

// Carries the newest value of T from one writer thread (the message thread) to one reader
// thread (an audio callback) without locks: three slots and an atomic state word whose bit 2
// says "a new value is waiting" and whose bits 0-1 name the slot that holds it. The writer and
// the reader each own one slot at a time, so no slot is ever read and written at once.

#include <array>
#include <atomic>

namespace vrn
{

template <typename T>
class TripleBuffer
{
public:
    explicit TripleBuffer(const T& initial = T{}) : slots{initial, initial, initial} {}

    // Writer thread: publishes a copy of value. Copies T, so it may allocate only if T does.
    void write(const T& value)
    {
        slots[writerIndex] = value;
        writerIndex = state.exchange(writerIndex | newValueFlag, std::memory_order_acq_rel) & slotMask;
    }

    // Reader thread: the newest value if one arrived since the last call, else nullptr.
    // Never blocks or allocates.
    const T* takeNew()
    {
        if ((state.load(std::memory_order_acquire) & newValueFlag) == 0)
            return nullptr;
        readerIndex = state.exchange(readerIndex, std::memory_order_acq_rel) & slotMask;
        return &slots[readerIndex];
    }

    // Reader thread: the value taken last (the initial value before any was taken).
    const T& current() const { return slots[readerIndex]; }

private:
    static constexpr unsigned newValueFlag = 4;
    static constexpr unsigned slotMask = 3;

    std::array<T, 3> slots;
    std::atomic<unsigned> state{1};
    unsigned writerIndex = 0;
    unsigned readerIndex = 2;
};

}  // namespace vrn
