#include "tests/support/RealtimeGuard.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long frees = 0;
thread_local long locks = 0;
}  // namespace

#if !defined(VARANEL_SANITIZED)

namespace
{
using MutexLock = int (*)(pthread_mutex_t*);

// The C library's pthread_mutex_lock, looked up before main so that the lookup itself
// (which may allocate) is never counted.
MutexLock realMutexLock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
}  // namespace

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
    if (counting)
        ++allocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size)
{
    if (counting)
        ++allocations;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (p == nullptr)
        return 12;  // ENOMEM
    *result = p;
    return 0;
}

void free(void* pointer)
{
    if (counting && pointer != nullptr)
        ++frees;
    __libc_free(pointer);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (counting)
        ++locks;
    if (realMutexLock == nullptr)  // a lock taken while static objects are still being built
        realMutexLock = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return realMutexLock(mutex);
}
}

#endif

namespace vrn::test
{

bool realtimeCountingAvailable()
{
#if defined(VARANEL_SANITIZED)
    return false;
#else
    return true;
#endif
}

RealtimeGuard::RealtimeGuard()
{
    allocations = frees = locks = 0;
    counting = true;
}

RealtimeGuard::~RealtimeGuard()
{
    counting = false;
}

RealtimeCounts RealtimeGuard::counts() const
{
    return {allocations, frees, locks};
}

}  // namespace vrn::test
