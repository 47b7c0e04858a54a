/*
 * Replaces the global operator new and delete so that heap traffic through them can be measured.
 * The forms of new count the request and book the block's size through Held, and the forms of
 * delete go through Release, which takes the size off again before freeing. The functions at the
 * end read the shared atomics. Relaxed ordering is enough because the figures guard no other data.
 */
#include "engine/profile/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
// Bytes held through operator new, as the allocator sized each block (so they add up to what the
// heap really gives the game), and the most held at once since the last reset.
std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

void Held(void* p) {
    if (!p) return;
    const auto bytes = static_cast<int64_t>(malloc_usable_size(p));
    // fetch_add returns the total before the addition, so adding bytes again gives the total this
    // very call produced, even while other threads allocate.
    const int64_t now = g_liveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // value. With now 500 and peak 300, a rival storing 600 makes the exchange fail, and 500 > 600
    // then stops it.
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
void Release(void* p) {
    if (!p) return;
    // The size has to be read before free, since the block may not be inspected afterwards.
    g_liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) {
        Held(p);
        return p;
    }
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (size == 0) size = 1;
    // Rounds the size up to a multiple of the alignment, as aligned_alloc may require: 100 bytes
    // at alignment 64 become (100 + 63) / 64 * 64 = 128.
    size = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, size)) {
        Held(p);
        return p;
    }
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Reports failure by returning null, which Held ignores: the attempt is counted but no bytes are
// booked.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    Held(p);
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    Held(p);
    return p;
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

namespace engine {
bool InstallAllocationCounter() { return true; }
uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
int64_t AllocatedBytes() { return g_liveBytes.load(std::memory_order_relaxed); }
int64_t PeakAllocatedBytes() { return g_peakBytes.load(std::memory_order_relaxed); }
// The peak restarts from the bytes held now, not from zero, because blocks still alive belong to
// the new period too.
void ResetPeakAllocatedBytes() { g_peakBytes.store(g_liveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }
}  // namespace engine
