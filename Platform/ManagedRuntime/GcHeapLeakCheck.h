// For checks of LeakSanitizer between collections (a fuzz target's after each input), apart from
// the heap's interface so that few files depend on it.
#pragma once

namespace mr {

// Built with LeakSanitizer: lets its checks scan the collected heap (live objects and garbage not
// yet collected alike), so that native memory a managed object owns is not reported while that
// object waits for its finalizer; native memory nothing points to still is. Elsewhere it does
// nothing.
void ShowCollectedHeapToLeakCheck();

}  // namespace mr
