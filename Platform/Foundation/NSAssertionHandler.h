// The assertion handler of the framework stand-in: programming errors in the shell are reported
// here with the method, the object, the source file and the line. Unlike the platform's default
// handler it logs and returns, so the caller decides how to carry on. Any thread.
#pragma once

#include <string>

class NSAssertionHandler
{
public:
    /// The handler of the calling thread (one per process here).
    static NSAssertionHandler& CurrentHandler();

    /// Logs "*** Assertion failure in <method>, <file>:<line>" and the description, then returns.
    void HandleFailureInMethod(const char* method, const void* object, const char* file, int line, const char* description);
    /// The same for a plain function.
    void HandleFailureInFunction(const char* function, const char* file, int line, const char* description);

    /// Failures reported so far, and the last description (for tests and diagnostics).
    int FailureCount() const;
    std::string LastDescription() const;
};
