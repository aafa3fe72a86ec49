#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace corvane {

// Memory for large arrays: a block of a huge page or more comes straight from the system, aligned
// to and backed by huge pages where the kernel allows, so that filling it costs few page faults
// (the first touch of each small page costs a fault, and of millions of values that is most of
// the time); smaller blocks come from malloc.
struct LargeMemory {
    static constexpr std::size_t HugePage = std::size_t(2) << 20;
    static void* allocate(std::size_t bytes);
    static void free(void* memory, std::size_t bytes);
};

// A std::vector's allocator on LargeMemory for trivial elements that are written before they are
// read: resize() leaves new elements uninitialised instead of writing zeros first.
template <class T> struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <class U> explicit LargeAllocator(const LargeAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) { return static_cast<T*>(LargeMemory::allocate(n * sizeof(T))); }
    void deallocate(T* memory, std::size_t n) { LargeMemory::free(memory, n * sizeof(T)); }
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const LargeAllocator& /*a*/, const LargeAllocator& /*b*/) { return true; }
};

} // namespace corvane
