/*
 * Builds the name table from the same X-list as the enumeration, so a label's number is its index.
 */
#include "Runtime/Memory/MemoryLabels.h"

const char* const kMemLabelNames[kMemLabelCount] = {
#define ONDREL_LABEL_NAME(name) #name,
    ONDREL_MEMORY_LABELS(ONDREL_LABEL_NAME)
#undef ONDREL_LABEL_NAME
};

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier < 0 || label.identifier >= kMemLabelCount)
        return "Custom";
    return kMemLabelNames[label.identifier];
}
