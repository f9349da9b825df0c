/*
 * Builds and keeps the runtime's class records. CreateShell makes and registers a bare record,
 * QueueDescription collects the functions that fill such records in, and RunPendingDescriptions
 * runs them bases first, then recomputes what depends on other records. Images index classes by
 * namespace and name, with declared forwards as the fallback; nested classes and generic instances
 * are kept out of that index. Array classes are made on demand by ArrayClassOf. Casts and
 * hierarchy lookups walk m_Parent and m_Interfaces, so their answers are complete only once those
 * links are set.
 */
#include "Platform/ManagedRuntime/ClassRecord.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/TypeForward.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace mr {

namespace {

// The NUL between the parts keeps different splits apart: "A.B" with "C" and "A" with "B.C" give
// different keys. A null namespace and an empty one give the same key.
std::string ImageKey(const char* nameSpace, const char* name)
{
    std::string key = nameSpace ? nameSpace : "";
    key += '\0';
    key += name ? name : "";
    return key;
}

// Builds the name from other records' m_FullName, so it is only as current as theirs and has to be
// run again when they change. Nested class Inner of N.Outer becomes "N.Outer/Inner"; an instance
// of N.Pair with two arguments becomes "N.Pair[System.Int32,System.String]".
void RefreshFullName(ManagedClass* k)
{
    std::string full;
    if (k->m_Declaring) {
        full = k->m_Declaring->m_FullName + "/" + k->m_Name;
    } else {
        full = k->m_Namespace.empty() ? k->m_Name : k->m_Namespace + "." + k->m_Name;
    }
    if (k->m_IsGenericInstance) {
        full += "[";
        for (size_t i = 0; i < k->m_GenericArguments.size(); ++i) {
            if (i)
                full += ",";
            full += k->m_GenericArguments[i]->m_FullName;
        }
        full += "]";
    }
    k->m_FullName = full;
}

// Looks the class up under its present name and namespace, so it has to run before either is
// changed. The index entry is erased only if it belongs to this class, because a generic
// definition or an earlier class may hold the same key.
void RemoveFromImage(ManagedClass* k)
{
    ManagedImage* image = k->m_Image;
    if (!image)
        return;
    auto it = image->m_ClassesByName.find(ImageKey(k->m_Namespace.c_str(), k->m_Name.c_str()));
    if (it != image->m_ClassesByName.end() && it->second == k)
        image->m_ClassesByName.erase(it);
    image->m_Classes.erase(std::remove(image->m_Classes.begin(), image->m_Classes.end(), k), image->m_Classes.end());
}

struct PendingDescription {
    ManagedClass* m_Class;
    DescribeFunction m_Describe;
};

// The mutex is recursive because descriptions run while it is held, and they may queue more
// descriptions or reach FinishDescription, which locks it again in debug builds.
struct DescriptionQueue {
    std::recursive_mutex m_Mutex;
    std::vector<PendingDescription> m_Pending;
    std::vector<std::pair<ManagedClass*, DescriptionFacts>> m_CoverageChecks;  // run once parents are described
    std::atomic<bool> m_Started{false};
    bool m_Running = false;  // on the thread holding m_Mutex
};

// Created on first use, so static initialisers in any file can queue descriptions whatever order
// they run in.
DescriptionQueue& Queue()
{
    static DescriptionQueue* queue = new DescriptionQueue;
    return *queue;
}

// Value types, enums and arrays derive from core-library classes that may be described later
// than they are (the order of registrars across files is not fixed), so this runs again at the end.
void LinkImplicitParent(ManagedClass* k)
{
    if (k->m_Parent)
        return;
    // The order of the tests matters: a record flagged both as enum and as value type gets Enum,
    // not ValueType, as its parent.
    const char* parent = k->m_IsArray ? "Array" : k->m_IsEnum ? "Enum" : k->m_IsValueType ? "ValueType" : nullptr;
    if (!parent)
        return;
    ManagedClass* p = ClassRegistry::Get().CorlibImage()->FindClass("System", parent);
    // A class must not become its own parent, or every walk along m_Parent would loop for ever. If
    // the core-library class is not found yet, the parent stays null and a later call tries again.
    if (p != k)
        k->m_Parent = p;
}

// Derives everything from the element class, so it may be repeated whenever the element gains its
// name, image or layout. For an element of a 4-byte value type the step is 4; for a reference type
// it is the size of a pointer.
void FinishArrayClass(ManagedClass* a)
{
    ManagedClass* e = a->m_ElementClass;
    a->m_Name = e->m_Name + "[]";
    a->m_Namespace = e->m_Namespace;
    a->m_Image = e->m_Image ? e->m_Image : ClassRegistry::Get().CorlibImage();
    a->m_FullName = e->m_FullName + "[]";
    a->m_ElementSize = e->m_IsValueType ? e->m_ValueSize : static_cast<uint32_t>(sizeof(void*));
    // Only value elements stored inline without references make the array's contents pointer-free;
    // an array of a reference type holds pointers by definition.
    a->m_PointerFree = e->m_IsValueType && !e->m_ValueHasReferences;
}

}  // namespace

uint8_t ManagedType::Code() const
{
    return m_Class ? m_Class->m_TypeCode : 0;
}

// An attribute derived from the requested class counts as a match. Interfaces are not considered,
// so asking for an interface class finds only a record of that very class or one that has it among
// its parents.
static bool HasAttributeIn(const std::vector<AttributeRecord>& attributes, const ManagedClass* attributeClass)
{
    if (!attributeClass)
        return false;
    for (const AttributeRecord& a : attributes)
        if (a.m_Class && a.m_Class->IsSubclassOf(attributeClass, false))
            return true;
    return false;
}

bool FieldInfo::HasAttribute(const ManagedClass* attributeClass) const
{
    return HasAttributeIn(m_Attributes, attributeClass);
}

bool MethodInfo::HasAttribute(const ManagedClass* attributeClass) const
{
    return HasAttributeIn(m_Attributes, attributeClass);
}

// Parameter types are compared by address, so two methods match only if equal types share one
// ManagedType record. The return type counts too, unlike in C++ overloading.
bool MethodInfo::SameSignature(const MethodInfo& other) const
{
    if (m_Name != other.m_Name || m_Parameters.size() != other.m_Parameters.size())
        return false;
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i] != other.m_Parameters[i])
            return false;
    return m_Return == other.m_Return;
}

// Gives text such as "N.C::Add(System.Int32,System.Int32&)", where the ampersand marks a
// by-reference parameter. The return type is left out, so methods that differ only in it give the
// same text.
std::string MethodInfo::FullName() const
{
    std::string text = m_Declaring ? m_Declaring->m_FullName : std::string();
    text += "::" + m_Name + "(";
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        if (i)
            text += ",";
        text += m_Parameters[i]->m_Class->m_FullName;
        if (m_Parameters[i]->m_ByRef)
            text += "&";
    }
    return text + ")";
}

// The image's own classes win over forwards. Nested classes and generic instances are not found
// here, since NameClass, SetDeclaringClass and MakeGenericInstance keep them out of the index.
ManagedClass* ManagedImage::FindClass(const char* nameSpace, const char* name) const
{
    if (!name || !*name)
        return nullptr;
    auto it = m_ClassesByName.find(ImageKey(nameSpace, name));
    return it == m_ClassesByName.end() ? FindForwardedClass(this, nameSpace, name) : it->second;
}

namespace {
// Image → the classes it forwards; filled by static initialisers only.
std::unordered_map<const ManagedImage*, std::vector<ManagedClass*>>& TypeForwards()
{
    static std::unordered_map<const ManagedImage*, std::vector<ManagedClass*>> forwards;
    return forwards;
}
}  // namespace

// Creates the image if it does not exist yet, so a forward can be declared before any class names
// that image. The target may still be unnamed here, as names are compared only at lookup.
bool DeclareTypeForward(const char* imageName, ManagedClass* target)
{
    if (!imageName || !*imageName || !target)
        return false;
    ManagedImage* image = ClassRegistry::Get().GetOrCreateImage(imageName);
    image->m_Declared = true;
    TypeForwards()[image].push_back(target);
    return true;
}

// Needs a non-null name, which FindClass has already checked. It matches the target's present
// name, so a forward is not found until its target has been named; the first match in declaration
// order wins.
ManagedClass* FindForwardedClass(const ManagedImage* image, const char* nameSpace, const char* name)
{
    auto& forwards = TypeForwards();
    auto found = forwards.find(image);
    if (found == forwards.end())
        return nullptr;
    const std::string_view wantedNamespace = nameSpace ? nameSpace : "";
    for (ManagedClass* k : found->second)
        if (k->m_Name == name && k->m_Namespace == wantedNamespace)
            return k;
    return nullptr;
}

// Goes through the interfaces of each base class and, by recursion, the interfaces those
// interfaces extend.
bool ManagedClass::Implements(const ManagedClass* interfaceClass) const
{
    for (const ManagedClass* k = this; k; k = k->m_Parent)
        for (const ManagedClass* i : k->m_Interfaces)
            if (i == interfaceClass || i->Implements(interfaceClass))
                return true;
    return false;
}

// A class counts as a subclass of itself, because the walk starts at this class. Interfaces are
// tried only when the caller asks for them and the other class is one.
bool ManagedClass::IsSubclassOf(const ManagedClass* other, bool includeInterfaces) const
{
    if (!other)
        return false;
    for (const ManagedClass* k = this; k; k = k->m_Parent)
        if (k == other)
            return true;
    return includeInterfaces && other->m_IsInterface && Implements(other);
}

// Array covariance recurses on the element classes, so Derived[][] also fits Base[][]. Arrays with
// value-type elements match only by identity or through a base: an array of integers is not an
// array of objects, as the elements differ in layout.
bool ManagedClass::IsAssignableFrom(const ManagedClass* from) const
{
    if (!from)
        return false;
    if (from == this || from->IsSubclassOf(this, true))
        return true;
    // Reference-element arrays are covariant: Derived[] is a Base[].
    if (m_IsArray && from->m_IsArray && !m_ElementClass->m_IsValueType && !from->m_ElementClass->m_IsValueType)
        return m_ElementClass->IsAssignableFrom(from->m_ElementClass);
    return false;
}

// A negative parameterCount accepts any count. With overloads of equal count the first described
// one is returned, and open generic definitions are skipped.
MethodInfo* ManagedClass::FindMethod(const char* name, int parameterCount)
{
    if (!name || !*name)
        return nullptr;
    for (MethodInfo& m : m_Methods)
        if (!m.m_GenericDefinition && m.m_Name == name &&
            (parameterCount < 0 || m.m_Parameters.size() == static_cast<size_t>(parameterCount)))
            return &m;
    return nullptr;
}

// Starts at this class and moves up, so an override is found before the method it overrides.
// Interfaces are not searched.
MethodInfo* ManagedClass::FindMethodInHierarchy(const char* name, int parameterCount)
{
    for (ManagedClass* k = this; k; k = k->m_Parent)
        if (MethodInfo* m = k->FindMethod(name, parameterCount))
            return m;
    return nullptr;
}

// Searches this class's own fields only; a caller that wants inherited fields must walk m_Parent
// itself.
FieldInfo* ManagedClass::FindField(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (FieldInfo& f : m_Fields)
        if (f.m_Name == name)
            return &f;
    return nullptr;
}

bool ManagedClass::HasAttribute(const ManagedClass* attributeClass) const
{
    return HasAttributeIn(m_Attributes, attributeClass);
}

// ---- registry -----------------------------------------------------------------------------

ClassRegistry& ClassRegistry::Get()
{
    static ClassRegistry* registry = new ClassRegistry;  // outlives every static destructor
    return *registry;
}

// Accepts either form of the name: an image created as "Game.dll" is found by "Game.dll" and by
// "Game".
ManagedImage* ClassRegistry::FindImage(const char* imageName)
{
    if (!imageName || !*imageName)
        return nullptr;
    std::lock_guard lock(m_Mutex);
    std::string name = imageName;
    for (ManagedImage& image : m_Images)
        if (image.m_Name == name || image.m_Assembly.m_Name == name)
            return &image;
    return nullptr;
}

// Search and insertion happen under one lock, so two threads cannot both create the same image.
// FindImage locks m_Mutex again on this thread, which therefore has to be a recursive mutex.
ManagedImage* ClassRegistry::GetOrCreateImage(const std::string& imageName)
{
    std::lock_guard lock(m_Mutex);
    if (ManagedImage* image = FindImage(imageName.c_str()))
        return image;
    // The address of this element is handed out and stored in class records, so m_Images must be a
    // container that does not move its elements as it grows.
    ManagedImage& image = m_Images.emplace_back();
    image.m_Name = imageName;
    std::string assembly = imageName;
    // The suffix is cut only from a longer name: "Game.dll" gives "Game", while ".dll" alone stays
    // whole. The comparison is case-sensitive.
    if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
        assembly.resize(assembly.size() - 4);
    image.m_Assembly.m_Name = assembly;
    image.m_Assembly.m_Image = &image;
    return &image;
}

bool DeclareAssemblyImage(const char* imageName)
{
    if (!imageName || !*imageName)
        return false;
    ClassRegistry::Get().GetOrCreateImage(imageName)->m_Declared = true;
    return true;
}

ManagedImage* ClassRegistry::CorlibImage()
{
    return GetOrCreateImage(kCorlibImageName);
}

std::vector<ManagedImage*> ClassRegistry::Images()
{
    std::lock_guard lock(m_Mutex);
    std::vector<ManagedImage*> images;
    for (ManagedImage& image : m_Images)
        images.push_back(&image);
    return images;
}

// Returns a copy, so callers can loop over it without the lock while further classes, such as new
// arrays, are being added.
std::vector<ManagedClass*> ClassRegistry::AllClasses()
{
    std::lock_guard lock(m_Mutex);
    return m_Classes;
}

// Compares the address only and does not read through the pointer, so a value that may not point
// to a class can be tested.
bool ClassRegistry::IsClassRecord(const void* pointer)
{
    std::lock_guard lock(m_Mutex);
    return m_ClassSet.count(pointer) != 0;
}

void ClassRegistry::AddClass(ManagedClass* klass)
{
    std::lock_guard lock(m_Mutex);
    m_Classes.push_back(klass);
    m_ClassSet.emplace(klass, klass);
}

// The shell has no name or image yet; NameClass and FinishDescription supply them. It is
// registered at once, so AllClasses may return records that are still undescribed.
ManagedClass* CreateShell(const ShellFacts& f)
{
    ManagedClass* k = new ManagedClass;
    k->m_CppType = f.m_CppType;
    k->m_Parent = f.m_Parent;
    k->m_InstanceSize = f.m_InstanceSize;
    k->m_ValueSize = f.m_ValueSize;
    k->m_ValueAlignment = f.m_ValueAlignment;
    k->m_TypeCode = f.m_TypeCode;
    k->m_IsValueType = f.m_IsValueType;
    k->m_IsEnum = f.m_IsEnum;
    k->m_IsInterface = f.m_IsInterface;
    if (f.m_IsInterface)
        k->m_TypeAttributes |= kTypeInterface | kTypeAbstract;
    if (f.m_IsAbstract)
        k->m_TypeAttributes |= kTypeAbstract;
    if (f.m_IsValueType)
        k->m_TypeAttributes |= kTypeSealed;
    k->m_PointerFree = f.m_PointerFree;
    // A first answer taken from the facts; FinishDescription replaces it for structs once their
    // fields are known.
    k->m_ValueHasReferences = !f.m_PointerFree;
    k->m_EnumBase = f.m_EnumBase;
    k->m_Construct = f.m_Construct;
    k->m_InterfaceCast = f.m_InterfaceCast;
    ClassRegistry::Get().AddClass(k);
    return k;
}

// ---- descriptions -------------------------------------------------------------------------

void QueueDescription(ManagedClass* klass, DescribeFunction describe)
{
    DescriptionQueue& q = Queue();
    std::lock_guard lock(q.m_Mutex);
    q.m_Pending.push_back({klass, describe});
}

bool DescriptionsStarted()
{
    // True from the moment the first run begins, not when it ends, and it stays true afterwards.
    return Queue().m_Started.load(std::memory_order_acquire);
}

#ifndef NDEBUG
static void CheckFieldCoverage(ManagedClass* k, const DescriptionFacts& facts);
#endif

void RunPendingDescriptions()
{
    DescriptionQueue& q = Queue();
    std::lock_guard lock(q.m_Mutex);
    // Reached with the flag set only when a description on this same thread calls back in, since
    // other threads block on the mutex. The outer run picks up whatever has been queued.
    if (q.m_Running)
        return;
    q.m_Started.store(true, std::memory_order_release);
    q.m_Running = true;
    std::vector<ManagedClass*> described;
    while (!q.m_Pending.empty()) {
        // The queue is swapped out because descriptions may append to m_Pending while the batch is
        // being walked; the outer loop repeats until nothing new has arrived.
        std::vector<PendingDescription> batch;
        batch.swap(q.m_Pending);
        // A base class of the same batch is described before the classes derived from it, so
        // that a derived class's description sees the interfaces its bases implement.
        std::unordered_map<ManagedClass*, const PendingDescription*> pendingByClass;
        for (const PendingDescription& p : batch)
            pendingByClass.emplace(p.m_Class, &p);
        auto describeWithBases = [&](const PendingDescription& p, auto& self) -> void {
            if (p.m_Class->m_Described)
                return;
            // Recurses up through as many bases as this batch holds. A base outside the batch is
            // left as it is.
            if (auto base = pendingByClass.find(p.m_Class->m_Parent); base != pendingByClass.end())
                self(*base->second, self);
            // Describing the base may have described this class as well, so the flag is tested a
            // second time.
            if (p.m_Class->m_Described)
                return;
            p.m_Describe(p.m_Class);
            described.push_back(p.m_Class);
        };
        for (const PendingDescription& p : batch)
            describeWithBases(p, describeWithBases);
    }
    // Names of nested classes, generic instances and arrays depend on other descriptions,
    // and a finalizer is inherited.
    for (int pass = 0; pass < 2; ++pass)
        for (ManagedClass* k : ClassRegistry::Get().AllClasses()) {
            // The second pass settles names that used a record visited later in the first, for
            // instance a nested class registered before its outer class.
            if (k->m_IsArray)
                FinishArrayClass(k);
            else if (k->m_Described)
                RefreshFullName(k);
            if (k->m_Described)
                LinkImplicitParent(k);
            // Stops at the nearest ancestor with a finalizer. It follows LinkImplicitParent so
            // that a parent linked just now is included.
            for (ManagedClass* p = k->m_Parent; p && !k->m_HasFinalizer; p = p->m_Parent)
                k->m_HasFinalizer = p->m_HasFinalizer;
        }
#ifndef NDEBUG
    std::vector<std::pair<ManagedClass*, DescriptionFacts>> checks;
    checks.swap(q.m_CoverageChecks);
    for (const auto& [k, facts] : checks)
        CheckFieldCoverage(k, facts);
#endif
    // Checked only after the queue is empty, because a field's type may be described later in the
    // same run than the class that holds the field.
    for (ManagedClass* k : described)
        for (const FieldInfo& f : k->m_Fields)
            if (f.m_Type && f.m_Type->m_Class && !f.m_Type->m_Class->m_Described && !f.m_Type->m_Class->m_IsArray)
                ReportError("Field '%s' of class '%s' has a type that is not described", f.m_Name.c_str(), k->m_FullName.c_str());
    q.m_Running = false;
}

void NameClass(ManagedClass* k, const char* assembly, const char* nameSpace, const char* name)
{
    // Must come before the new name is set, since the old index entry is found through the old
    // name.
    RemoveFromImage(k);
    k->m_Name = name ? name : "";
    k->m_Namespace = nameSpace ? nameSpace : "";
    k->m_Image = ClassRegistry::Get().GetOrCreateImage(assembly && *assembly ? assembly : kCorlibImageName);
    // Outer names need not be unique for nested classes, and instances of one generic share a
    // name, so neither kind enters the index. SetDeclaringClass may thus be called before or after
    // NameClass.
    if (!k->m_Declaring && !k->m_IsGenericInstance) {
        std::string key = ImageKey(k->m_Namespace.c_str(), k->m_Name.c_str());
        auto [it, added] = k->m_Image->m_ClassesByName.emplace(key, k);
        if (added)
            k->m_Image->m_Classes.push_back(k);
        else if (!it->second->m_IsGenericDefinition)  // another instance of a generic is fine
            ReportError("Class '%s.%s' is described twice in '%s'", k->m_Namespace.c_str(), k->m_Name.c_str(), k->m_Image->m_Name.c_str());
    }
    RefreshFullName(k);
}

// Moves the class from the image's index to the outer class's list. Calling it again with the same
// outer class adds no second entry, and an image the class already has is kept.
void SetDeclaringClass(ManagedClass* nested, ManagedClass* outer)
{
    RemoveFromImage(nested);
    nested->m_Declaring = outer;
    if (std::find(outer->m_Nested.begin(), outer->m_Nested.end(), nested) == outer->m_Nested.end())
        outer->m_Nested.push_back(nested);
    if (!nested->m_Image)
        nested->m_Image = outer->m_Image;
    RefreshFullName(nested);
}

void MakeGenericInstance(ManagedClass* k, std::initializer_list<ManagedClass*> arguments)
{
    // Frees the name first; otherwise the search below would find this instance and take it for
    // its own definition.
    RemoveFromImage(k);
    k->m_IsGenericInstance = true;
    k->m_TypeCode = kTypeGenericInstance;
    k->m_GenericArguments.assign(arguments.begin(), arguments.end());
    ManagedImage* image = k->m_Image ? k->m_Image : ClassRegistry::Get().CorlibImage();
    ManagedClass* definition = image->FindClass(k->m_Namespace.c_str(), k->m_Name.c_str());
    // The first instance creates the definition and later ones share it. When a second instance is
    // named, its key is already held by the definition, which NameClass accepts without a report.
    if (!definition) {
        definition = new ManagedClass;
        definition->m_Name = k->m_Name;
        definition->m_Namespace = k->m_Namespace;
        definition->m_Image = image;
        definition->m_Parent = k->m_Parent;
        definition->m_IsGenericDefinition = true;
        definition->m_IsValueType = k->m_IsValueType;
        definition->m_TypeCode = k->m_IsValueType ? kTypeValueType : kTypeClass;
        definition->m_TypeAttributes = k->m_TypeAttributes | kTypeAbstract;
        definition->m_GenericParameterCount = static_cast<uint32_t>(arguments.size());
        // Set directly, as no description is queued for a definition made here.
        definition->m_Described = true;
        RefreshFullName(definition);
        image->m_ClassesByName.emplace(ImageKey(definition->m_Namespace.c_str(), definition->m_Name.c_str()), definition);
        image->m_Classes.push_back(definition);
        ClassRegistry::Get().AddClass(definition);
    }
    k->m_GenericDefinition = definition;
    RefreshFullName(k);
}

#ifndef NDEBUG
// Reports registered fields that do not cover the class: a run of bytes that no field,
// header or dispatch pointer covers and that alignment padding does not explain.
static void CheckFieldCoverage(ManagedClass* k, const DescriptionFacts& facts)
{
    if (!facts.m_LayoutKnown || k->m_IsEnum || k->m_IsInterface || (k->m_IsValueType && k->m_TypeCode != kTypeValueType))
        return;  // primitives have no fields to describe
    const bool isValue = k->m_IsValueType;
    const uint32_t size = isValue ? k->m_ValueSize : k->m_InstanceSize;
    if (size == 0)
        return;
    std::vector<uint8_t> covered(size, 0);
    std::vector<uint32_t> alignAt(size + 1, 1);
    // Marks bytes as covered, clipped to the class size, and keeps the strictest alignment of
    // whatever starts at that offset, which is later used to tell padding from a gap.
    auto mark = [&](uint32_t offset, uint32_t length, uint32_t alignment) {
        if (offset >= size)
            return;
        for (uint32_t i = offset; i < std::min(size, offset + length); ++i)
            covered[i] = 1;
        alignAt[offset] = std::max(alignAt[offset], alignment);
    };
    if (!isValue)
        mark(0, kObjectHeaderSize, 8);
    for (const auto& slot : facts.m_DispatchSlots)
        mark(slot.first, slot.second, 8);
    // Instance size includes the bases, so their fields have to be marked too.
    for (ManagedClass* c = k; c; c = c->m_Parent) {
        size_t i = 0;
        for (const FieldInfo& f : c->m_Fields) {
            uint32_t alignment = i < c->m_FieldAlignments.size() ? c->m_FieldAlignments[i] : 1;
            ++i;
            // Value-type field offsets include the object header while m_ValueSize does not, so a
            // field at kObjectHeaderSize is byte 0 of the value.
            if (!f.IsStatic())
                mark(isValue ? f.m_Offset - kObjectHeaderSize : f.m_Offset, f.m_Size, alignment);
        }
    }
    uint32_t i = 0;
    while (i < size) {
        if (covered[i]) {
            ++i;
            continue;
        }
        uint32_t start = i;
        while (i < size && !covered[i])
            ++i;
        // Padding ends where the next item's alignment, or the class's own at the tail, would
        // place it. With a gap from byte 1 and an 8-aligned field at 8, aligned is 8 and nothing
        // is reported; with that field at 16, aligned is still 8, so 15 bytes at offset 1 are
        // reported.
        uint32_t alignment = i < size ? alignAt[i] : facts.m_Alignment;
        uint32_t aligned = (start + alignment - 1) / alignment * alignment;
        if (aligned < i || (i == size && aligned < size))
            ReportError("Class '%s' has %u bytes at offset %u that no described field covers (a field left undescribed?)",
                        k->m_FullName.c_str(), i - start, start);
    }
}

#endif

// Expects the fields to be in place already, each instance field with a type and class, because it
// derives the reference flags from them.
void FinishDescription(ManagedClass* k, const DescriptionFacts& facts)
{
    ClassRegistry& registry = ClassRegistry::Get();
    if (!k->m_Image)
        k->m_Image = registry.CorlibImage();
    LinkImplicitParent(k);
    uint32_t previous = 0;
    bool first = true;
    bool valueHasReferences = false;
    for (const FieldInfo& f : k->m_Fields) {
        if (f.IsStatic())
            continue;
        // Equal offsets pass, so fields that overlap at one address are not reported.
        if (!first && f.m_Offset < previous)
            ReportError("Field '%s' of class '%s' is not described in declaration order", f.m_Name.c_str(), k->m_FullName.c_str());
        first = false;
        previous = f.m_Offset;
        ManagedClass* t = f.m_Type->m_Class;
        if (!t->m_IsValueType || t->m_ValueHasReferences)
            valueHasReferences = true;
    }
    // Primitives and enums keep the values from CreateShell. Generic instances are named
    // separately because MakeGenericInstance has replaced their type code.
    if (k->m_IsValueType && !k->m_IsEnum && (k->m_TypeCode == kTypeValueType || k->m_IsGenericInstance)) {
        k->m_ValueHasReferences = valueHasReferences;
        k->m_PointerFree = !valueHasReferences;
    }
#ifndef NDEBUG
    {
        DescriptionQueue& q = Queue();
        std::lock_guard lock(q.m_Mutex);
        q.m_CoverageChecks.push_back({k, facts});
    }
#endif
    RefreshFullName(k);
    // Stored last with release order, so a thread that reads the flag with acquire also sees
    // everything written to the record before it.
    std::atomic_ref<bool>(k->m_Described).store(true, std::memory_order_release);
}

ManagedClass* ArrayClassOf(ManagedClass* e)
{
    if (!e)
        return nullptr;
    // The common case takes no lock. This acquire pairs with the release store below, so a
    // non-null pointer leads to a completed array class.
    ManagedClass* existing = e->m_ArrayClass.load(std::memory_order_acquire);
    if (existing)
        return existing;
    static std::mutex* mutex = new std::mutex;
    std::lock_guard lock(*mutex);
    // Checked again under the mutex: two threads may both have seen null, and a second array class
    // for one element would break comparisons by address.
    existing = e->m_ArrayClass.load(std::memory_order_acquire);
    if (existing)
        return existing;
    ShellFacts f;
    f.m_InstanceSize = 32;
    f.m_ValueSize = sizeof(void*);
    f.m_TypeCode = kTypeSzArray;
    ManagedClass* a = CreateShell(f);
    a->m_IsArray = true;
    a->m_ElementClass = e;
    a->m_TypeAttributes |= kTypeSealed | kTypeSerializable;
    LinkImplicitParent(a);
    a->m_Described = true;
    // The element may still be unnamed or undescribed here; RunPendingDescriptions repeats this
    // step for all arrays with the final values.
    FinishArrayClass(a);
    e->m_ArrayClass.store(a, std::memory_order_release);
    return a;
}

}  // namespace mr
