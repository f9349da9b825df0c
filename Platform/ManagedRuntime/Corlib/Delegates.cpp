#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace mr {

const char* GenericDelegateName(const char* stem, size_t arity)
{
    static const char* const kActions[] = {"Action", "Action`1", "Action`2", "Action`3", "Action`4"};
    static const char* const kFuncs[] = {"Func", "Func`1", "Func`2", "Func`3", "Func`4"};
    if (arity > 4)
        return stem;
    return stem[0] == 'A' ? kActions[arity] : kFuncs[arity];
}

namespace {

using CoreDelegateArgument = Ref<Object>;

// One instance of each generic delegate is made at start-up, so that the core library lists
// the generic definitions (and the non-generic System.Action) before anything uses them.
[[maybe_unused]] ManagedClass* const s_CoreDelegateClasses[] = {
    ClassOf<System::Action<>>(),
    ClassOf<System::Action<CoreDelegateArgument>>(),
    ClassOf<System::Action<CoreDelegateArgument, CoreDelegateArgument>>(),
    ClassOf<System::Action<CoreDelegateArgument, CoreDelegateArgument, CoreDelegateArgument>>(),
    ClassOf<System::Action<CoreDelegateArgument, CoreDelegateArgument, CoreDelegateArgument, CoreDelegateArgument>>(),
    ClassOf<System::Func<CoreDelegateArgument>>(),
    ClassOf<System::Func<CoreDelegateArgument, CoreDelegateArgument>>(),
    ClassOf<System::Func<CoreDelegateArgument, CoreDelegateArgument, CoreDelegateArgument>>(),
    ClassOf<System::Func<CoreDelegateArgument, CoreDelegateArgument, CoreDelegateArgument, CoreDelegateArgument>>(),
    ClassOf<System::Predicate<CoreDelegateArgument>>(),
    ClassOf<System::Comparison<CoreDelegateArgument>>(),
};

}  // namespace

}  // namespace mr
