// Test helper: a fresh object model with every engine class registered and indexed while it
// lives; the manager table is emptied and the object model torn down after. Main thread.
#pragma once

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"

class RegisteredClassesScope
{
public:
    RegisteredClassesScope()
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        m_Indexed = GetTypeManager()->InitializeAllTypes();
    }
    ~RegisteredClassesScope()
    {
        ClearGameManagerTable();
        CleanupObjectClass();
    }
    RegisteredClassesScope(const RegisteredClassesScope&) = delete;
    RegisteredClassesScope& operator=(const RegisteredClassesScope&) = delete;

    bool IsIndexed() const { return m_Indexed; }

    // A new object of a registered class, made as the engine makes it (label Manager).
    template <class T>
    static T* Produce(const TypeRecord& type)
    {
        return static_cast<T*>(Object::Produce(&type, &type, 0, kMemManager, kCreateObjectDefault));
    }

private:
    bool m_Indexed = false;
};
