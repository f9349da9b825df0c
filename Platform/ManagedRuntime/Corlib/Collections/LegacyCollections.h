// The non-generic collection classes of the class library, System.Collections.Hashtable and
// ArrayList: class records only, for the native code that recognises them among the common
// scripting classes (no code of this runtime makes one). Any thread may read their records.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Collections/Interfaces.h"

namespace System::Collections {

class Hashtable : public mr::Object {
    MR_CLASS(Hashtable, mr::Object)
};

class ArrayList : public mr::Object {
    MR_CLASS(ArrayList, mr::Object)
};

}  // namespace System::Collections
