/*
 * Fills in the class records that give the non-generic collection interfaces and the two concrete
 * classes their managed names and their places in the interface hierarchy.
 */
#include "Platform/ManagedRuntime/Corlib/Collections/LegacyCollections.h"

MR_DESCRIBE_INTERFACE(System::Collections::ICollection, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections", "ICollection");
    c.Implements<System::Collections::IEnumerable>();
}

MR_DESCRIBE_INTERFACE(System::Collections::IList, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections", "IList");
    c.Implements<System::Collections::ICollection>();
}

MR_DESCRIBE_INTERFACE(System::Collections::IDictionary, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections", "IDictionary");
    c.Implements<System::Collections::ICollection>();
}

MR_DESCRIBE(System::Collections::Hashtable, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections", "Hashtable").Serializable();
    // The C++ class derives from mr::Object alone, so there is no IDictionary base to point at and
    // the relation is recorded as metadata only.
    c.ImplementsMetadataOnly<System::Collections::IDictionary>().ImplementsMetadataOnly<System::Collections::ICollection>();
}

MR_DESCRIBE(System::Collections::ArrayList, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections", "ArrayList").Serializable();
    c.ImplementsMetadataOnly<System::Collections::IList>().ImplementsMetadataOnly<System::Collections::ICollection>();
}
