// Shared by the managed runtime tests: the started runtime, captured errors, and helpers
// that make objects in frames of their own so that they can die.
#pragma once

#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace RuntimeTests {

// The folder whose "Metadata" holds this test program's metadata file.
const std::string& DataFolder();

// What the runtime reported while it started (descriptions, metadata).
const std::vector<std::string>& StartupErrors();

// Collects the runtime's error reports while alive.
class CapturedErrors {
public:
    CapturedErrors();
    ~CapturedErrors();
    std::vector<std::string> Messages();
    bool Contains(const std::string& part);
};

// True when f throws a managed exception of class E (or of a class derived from it).
template <class E> bool Raises(const std::function<void()>& f)
{
    try {
        f();
    } catch (const mr::MirrakExceptionWrapper& e) {
        return e.Is<E>();
    }
    return false;
}

// Overwrites the stack below the caller, so that stale pointers do not keep objects alive.
void ScrubStack();

}  // namespace RuntimeTests
