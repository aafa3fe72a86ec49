#include "large_memory.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane {

namespace {
std::size_t RoundUp(std::size_t bytes, std::size_t to) {
    return (bytes + to - 1) / to * to;
}
} // namespace

void* LargeMemory::allocate(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= HugePage) {
        // Recent kernels start a large mapping on a huge page; where one does not, the huge
        // pages inside the block serve it all the same.
        const std::size_t size = RoundUp(bytes, HugePage);
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        madvise(block, size, MADV_HUGEPAGE);
        return block;
    }
#endif
    void* memory = std::malloc(bytes);
    if (!memory && bytes > 0) throw std::bad_alloc();
    return memory;
}

void LargeMemory::free(void* memory, std::size_t bytes) {
#ifdef __linux__
    if (bytes >= HugePage) {
        munmap(memory, RoundUp(bytes, HugePage));
        return;
    }
#endif
    std::free(memory);
}

} // namespace corvane
