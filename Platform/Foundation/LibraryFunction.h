// Looking up one function of a shared library the platform layer opens at run time (the transfer
// and movie libraries are opened on first use, so no program loads them before it needs them).
#pragma once

#include <dlfcn.h>

#include <string>

// Sets `function` to the library's `name` and returns true; false with "<soname> has no function
// <name>." in `error` when the library lacks it.
template <class Function>
bool LookUpLibraryFunction(void* library, const char* soname, const char* name, Function& function, std::string& error)
{
    void* address = dlsym(library, name);
    if (address == nullptr)
    {
        error = std::string(soname) + " has no function " + name + ".";
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}
