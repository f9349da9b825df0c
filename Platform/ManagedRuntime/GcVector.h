// mr::gc_vector<T>: a std::vector whose storage comes from the collector (bdwgc's gc_allocator),
// for C++-only scratch lists of managed references. The rule: a gc_vector lives on the stack
// (a local of the function that fills it), never inside a managed object or native heap memory.
// The collector finds its storage through the vector on the stack and scans the storage, so the
// references in it stay alive through collections. Pointer-free element types get unscanned
// storage. Used by the thread whose stack holds it.
#pragma once

// The collector's headers are configured as the heap configures them (GcHeap.cpp).
#ifndef GC_THREADS
#define GC_THREADS
#define MR_GC_VECTOR_DEFINED_THREADS
#endif
#ifndef GC_NO_THREAD_REDIRECTS
#define GC_NO_THREAD_REDIRECTS
#define MR_GC_VECTOR_DEFINED_NO_REDIRECTS
#endif
#include <gc/gc_allocator.h>
#ifdef MR_GC_VECTOR_DEFINED_THREADS
#undef GC_THREADS
#undef MR_GC_VECTOR_DEFINED_THREADS
#endif
#ifdef MR_GC_VECTOR_DEFINED_NO_REDIRECTS
#undef GC_NO_THREAD_REDIRECTS
#undef MR_GC_VECTOR_DEFINED_NO_REDIRECTS
#endif

#include <vector>

namespace mr {

template <class T> using gc_vector = std::vector<T, gc_allocator<T>>;

}  // namespace mr
