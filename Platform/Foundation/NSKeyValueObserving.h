// Key-value observing of the framework stand-in: an observable object tells the observers of a
// key when its value changed; an observation asked with the "initial" option hears the current
// value at once, during registration. Observers are not retained and must leave before they go.
// The observable's own thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"

enum NSKeyValueObservingOptions : uint64_t
{
    NSKeyValueObservingOptionNew = 1,
    NSKeyValueObservingOptionOld = 2,
    NSKeyValueObservingOptionInitial = 4,
};

/// The new value of a change; a null value stands for the null object.
struct NSKeyValueChange
{
    PropertyListValue newValue;
};

class NSKeyValueObserver
{
public:
    virtual ~NSKeyValueObserver() = default;
    virtual void ObserveValueForKeyPath(const std::string& keyPath, NSObject* object, const NSKeyValueChange& change, intptr_t context) = 0;
};

class NSKeyValueObservable
{
public:
    virtual ~NSKeyValueObservable() = default;
    void AddObserver(NSKeyValueObserver* observer, const std::string& keyPath, uint64_t options, intptr_t context);
    /// Every observation of the key by the observer.
    void RemoveObserver(NSKeyValueObserver* observer, const std::string& keyPath);
    size_t ObserverCount(const std::string& keyPath) const;

protected:
    void DidChangeValueForKey(const std::string& keyPath);
    virtual PropertyListValue ValueForKey(const std::string& keyPath) const = 0;
    virtual NSObject* ObservedObject() = 0;

private:
    struct Observation
    {
        NSKeyValueObserver* observer;
        std::string keyPath;
        intptr_t context;
    };
    std::vector<Observation> m_Observations;
};
