// The camera module's hooks into the core callback lists: it has no start-up, second hook or
// clean-up of its own, so it adds three that do nothing (to lists 1, 0 and 2, in that order).
// Runtime initialisation adds them to the process's record once; main thread.
#pragma once

struct CoreCallbackLists;

void RegisterCameraModuleCallbacks(CoreCallbackLists& lists);
