/*
 * Each allocator entry point bumps a per-thread counter, failed calls included, then forwards to
 * glibc's __libc_ twin; free is left alone.
 */
#include "allocationcounter.h"

#include <cstddef>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
}

namespace {
// Initial-exec storage needs no lazy allocation on first access, which could call malloc from
// within malloc.
__thread unsigned long threadAllocations __attribute__((tls_model("initial-exec"))) = 0;
}

unsigned long threadAllocationCount()
{
    return threadAllocations;
}

extern "C" void *malloc(size_t size)
{
    ++threadAllocations;
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    ++threadAllocations;
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size)
{
    ++threadAllocations;
    return __libc_realloc(block, size);
}
