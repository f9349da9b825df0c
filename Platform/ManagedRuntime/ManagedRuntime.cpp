/*
 * Implements the C-style interface over the managed object model: most calls test their arguments
 * for null, then read a class, method or field record or forward to the heap, handle, liveness,
 * thread or internal-call service. Start-up state (folders, arguments, metadata, domain) sits in
 * one process-wide RuntimeState, filled by the setters, opened by mirrak_init and closed by
 * mirrak_shutdown, so the data folder must be set before mirrak_init reads it. Calls into managed
 * code go through mirrak_runtime_invoke, which pushes a shadow frame, runs the method's invoker
 * and turns C++ exceptions into managed exception objects when the caller gives a place for them.
 */
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include "Platform/ManagedRuntime/Corlib/AppDomain.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/MetadataFile.h"
#include "Platform/ManagedRuntime/ShadowStack.h"
#include "Platform/ManagedRuntime/ThreadPool.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace mr {

namespace {

void StderrSink(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

// Never null: it starts as StderrSink and SetErrorSink replaces null with StderrSink, so
// ReportError can call it without a test. It is atomic because errors may be reported on one
// thread while another installs a sink.
std::atomic<ErrorSink> g_Sink{&StderrSink};

}  // namespace

void SetErrorSink(ErrorSink sink)
{
    // Passing null restores the stderr sink.
    g_Sink.store(sink ? sink : &StderrSink);
}

ErrorSink GetErrorSink()
{
    return g_Sink.load();
}

void ThrowNoAotCode(const MethodInfo* m)
{
    std::string text = "Attempting to call method '" + m->FullName() + "' for which no ahead of time (AOT) code was generated.";
    Throw<System::ExecutionEngineException>(String::FromUtf8(text.c_str()));
}

// Formats into a fixed stack buffer, so a message longer than 2047 bytes is cut and still
// terminated. The sink receives a pointer to that buffer, valid only during the call; a sink that
// keeps the text must copy it.
void ReportError(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    g_Sink.load()(buffer);
}

}  // namespace mr

using namespace mr;

// The one domain is a member of RuntimeState, so its address stays the same across shutdown and a
// later start; only its name changes.
struct MirrakDomain {
    std::string m_Name;
};

namespace {

struct RuntimeState {
    std::mutex m_Mutex;
    std::string m_DataDir;
    std::string m_ConfigDir;
    std::string m_ExecutablePath;
    std::vector<std::string> m_Arguments;
    MetadataFile m_Metadata;
    MirrakDomain m_Domain;
    // True only between a successful mirrak_init and the next mirrak_shutdown. While it is false,
    // mirrak_domain_get gives null and no assembly can be opened.
    bool m_Initialized = false;
};

// The state is created on first use, so setters work before mirrak_init, and it is never deleted,
// so no destructor pulls it away from threads still running at process exit.
RuntimeState& State()
{
    static RuntimeState* state = new RuntimeState;
    return *state;
}

// The caller's void* is not a pointer but the index of the next item, which is why iteration
// starts from null (0). With two items, the calls return item 0 and store 1, return item 1 and
// store 2, then return null; the cursor stays at 2, so further calls also return null. The result
// points into the container itself, not to a copy.
template <class T> T* Iterate(std::deque<T>& items, void** iter)
{
    if (!iter)
        return nullptr;
    size_t index = reinterpret_cast<size_t>(*iter);
    if (index >= items.size())
        return nullptr;
    *iter = reinterpret_cast<void*>(index + 1);
    return &items[index];
}

}  // namespace

// Replaces the whole argument list. A null argv leaves it empty, and basedir has no effect.
void mirrak_set_commandline_arguments(int argc, const char* const* argv, const char* basedir)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.m_Mutex);
    s.m_Arguments.clear();
    // A null entry becomes an empty string rather than being skipped, so stored positions still
    // match argv.
    for (int i = 0; argv && i < argc; ++i)
        s.m_Arguments.emplace_back(argv[i] ? argv[i] : "");
    (void)basedir;
}

void mirrak_set_config_dir(const char* dir)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.m_Mutex);
    s.m_ConfigDir = dir ? dir : "";
}

void mirrak_set_data_dir(const char* dir)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.m_Mutex);
    s.m_DataDir = dir ? dir : "";
}

void mirrak_set_config(const char* executablePath)
{
    RuntimeState& s = State();
    std::lock_guard lock(s.m_Mutex);
    s.m_ExecutablePath = executablePath ? executablePath : "";
}

// The heap, the thread attachment and the class descriptions come before the lock and the metadata
// check. A failed start therefore leaves the heap initialised and the calling thread attached;
// only the domain stays unavailable.
bool mirrak_init(const char* domainName)
{
    GcHeap::Initialize();
    AttachCurrentThread();
    RunPendingDescriptions();
    RuntimeState& s = State();
    std::lock_guard lock(s.m_Mutex);
    // Without a data folder the path starts at the current directory, as "./" followed by the
    // metadata folder and file names.
    std::string folder = s.m_DataDir.empty() ? std::string(".") : s.m_DataDir;
    std::string path = folder + "/" + kMetadataFolderName + "/" + kMetadataFileName;
    // Cleared before the open, so that when a repeated start fails the runtime does not go on
    // reporting the earlier success.
    s.m_Initialized = false;
    if (!s.m_Metadata.Open(path, ComputeMetadataFingerprint())) {
        // The sink runs here with the state mutex held, and the mutex is not recursive: a sink
        // must not call the setters or mirrak_domain_assembly_open.
        ReportError("The managed runtime cannot start: %s", s.m_Metadata.Error().c_str());
        return false;
    }
    s.m_Domain.m_Name = domainName ? domainName : "";
    s.m_Initialized = true;
    return true;
}

void mirrak_shutdown()
{
    ThreadPool::Global().Shutdown();  // its queued calls may still need the runtime
    // Locked only after the pool has stopped, so a queued call that opens an assembly is not
    // blocked by this thread holding the mutex.
    RuntimeState& s = State();
    std::lock_guard lock(s.m_Mutex);
    s.m_Metadata.Close();
    s.m_Initialized = false;
}

MirrakDomain* mirrak_domain_get()
{
    RuntimeState& s = State();
    return s.m_Initialized ? &s.m_Domain : nullptr;
}

const char* mirrak_domain_get_name(MirrakDomain* domain)
{
    return domain ? domain->m_Name.c_str() : nullptr;
}

// An assembly opens only if both the metadata and the class registry know its name. Either kind of
// slash is accepted: "Data/Managed\Game.dll" is looked up as "Game.dll". The result points into
// the image record, so the caller does not free it.
const MirrakAssembly* mirrak_domain_assembly_open(MirrakDomain* domain, const char* name)
{
    if (!domain || !name || !*name)
        return nullptr;
    std::string text = name;
    size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    RuntimeState& s = State();
    {
        // The lock covers just the start flag and the metadata, which mirrak_shutdown may close;
        // the registry lookup below runs without it.
        std::lock_guard lock(s.m_Mutex);
        if (!s.m_Initialized || !s.m_Metadata.Lists(text))
            return nullptr;
    }
    ManagedImage* image = ClassRegistry::Get().FindImage(text.c_str());
    // Whatever rule FindImage matches by, only an image whose name equals the requested one
    // exactly is accepted.
    return image && image->m_Name == text ? &image->m_Assembly : nullptr;
}

const MirrakImage* mirrak_assembly_get_image(const MirrakAssembly* assembly)
{
    return assembly ? assembly->m_Image : nullptr;
}

const char* mirrak_image_get_name(const MirrakImage* image)
{
    return image ? image->m_Name.c_str() : nullptr;
}

const MirrakImage* mirrak_get_corlib()
{
    return ClassRegistry::Get().CorlibImage();
}

// Finds a top-level class directly, or walks a nested path one level at a time. For "A/B/C",
// FindClass looks up "A" in the namespace, then "B" is sought among the nested classes of A and
// "C" among those of B. The namespace applies to the outermost class only, and a null one counts
// as empty.
MirrakClass* mirrak_class_from_name(const MirrakImage* image, const char* nameSpace, const char* name)
{
    if (!image || !name || !*name)
        return nullptr;
    const char* slash = std::strchr(name, '/');
    if (!slash)
        return image->FindClass(nameSpace ? nameSpace : "", name);
    // "Outer/Inner": the nested classes hang off their outer class.
    std::string outer(name, slash - name);
    ManagedClass* k = image->FindClass(nameSpace ? nameSpace : "", outer.c_str());
    std::string rest = slash + 1;
    // A level that is not found sets k to null, which ends the loop and becomes the result. Each
    // pass removes one part: "B/C" leaves "C", and "C" leaves an empty string.
    while (k && !rest.empty()) {
        size_t next = rest.find('/');
        std::string part = rest.substr(0, next);
        ManagedClass* found = nullptr;
        for (ManagedClass* n : k->m_Nested)
            if (n->m_Name == part)
                found = n;
        k = found;
        rest = next == std::string::npos ? std::string() : rest.substr(next + 1);
    }
    return k;
}

const char* mirrak_class_get_name(const MirrakClass* k) { return k ? k->m_Name.c_str() : nullptr; }
const char* mirrak_class_get_namespace(const MirrakClass* k) { return k ? k->m_Namespace.c_str() : nullptr; }
MirrakClass* mirrak_class_get_parent(const MirrakClass* k) { return k ? k->m_Parent : nullptr; }
MirrakClass* mirrak_class_get_declaring_type(const MirrakClass* k) { return k ? k->m_Declaring : nullptr; }
const MirrakImage* mirrak_class_get_image(const MirrakClass* k) { return k ? k->m_Image : nullptr; }
const char* mirrak_class_get_assemblyname(const MirrakClass* k)
{
    return k && k->m_Image ? k->m_Image->m_Assembly.m_Name.c_str() : nullptr;
}
uint32_t mirrak_class_get_flags(const MirrakClass* k) { return k ? k->m_TypeAttributes : 0; }
bool mirrak_class_is_valuetype(const MirrakClass* k) { return k && k->m_IsValueType; }
bool mirrak_class_is_enum(const MirrakClass* k) { return k && k->m_IsEnum; }
bool mirrak_class_is_interface(const MirrakClass* k) { return k && k->m_IsInterface; }
bool mirrak_class_is_abstract(const MirrakClass* k) { return k && k->IsAbstract(); }
bool mirrak_class_is_generic(const MirrakClass* k) { return k && k->m_IsGenericDefinition; }
bool mirrak_class_is_inflated(const MirrakClass* k) { return k && k->m_IsGenericInstance; }
MirrakClass* mirrak_class_get_generic_definition(const MirrakClass* k) { return k && k->m_IsGenericInstance ? k->m_GenericDefinition : nullptr; }
int32_t mirrak_class_instance_size(const MirrakClass* k) { return k ? static_cast<int32_t>(k->m_InstanceSize) : 0; }
// The alignment is written even for a null class, as 0, so the caller never reads an unset
// variable.
int32_t mirrak_class_value_size(const MirrakClass* k, uint32_t* alignment)
{
    if (alignment)
        *alignment = k ? k->m_ValueAlignment : 0;
    return k ? static_cast<int32_t>(k->m_ValueSize) : 0;
}
bool mirrak_class_is_subclass_of(const MirrakClass* k, const MirrakClass* parent, bool checkInterfaces)
{
    return k && parent && k->IsSubclassOf(parent, checkInterfaces);
}
bool mirrak_class_has_parent(const MirrakClass* k, const MirrakClass* parent)
{
    return k && parent && k->IsSubclassOf(parent, false);
}
bool mirrak_class_is_assignable_from(const MirrakClass* k, const MirrakClass* from)
{
    return k && from && k->IsAssignableFrom(from);
}
MirrakMethod* mirrak_class_get_methods(MirrakClass* k, void** iter) { return k ? Iterate(k->m_Methods, iter) : nullptr; }
MirrakField* mirrak_class_get_fields(MirrakClass* k, void** iter) { return k ? Iterate(k->m_Fields, iter) : nullptr; }
// Follows the same cursor rule as Iterate but has its own loop: m_Nested holds class pointers, and
// Iterate would return the address of the slot instead of the class.
MirrakClass* mirrak_class_get_nested_types(MirrakClass* k, void** iter)
{
    if (!k || !iter)
        return nullptr;
    size_t index = reinterpret_cast<size_t>(*iter);
    if (index >= k->m_Nested.size())
        return nullptr;
    *iter = reinterpret_cast<void*>(index + 1);
    return k->m_Nested[index];
}
MirrakField* mirrak_class_get_field_from_name(MirrakClass* k, const char* name) { return k ? k->FindField(name) : nullptr; }
MirrakMethod* mirrak_class_get_method_from_name(MirrakClass* k, const char* name, int parameterCount)
{
    return k ? k->FindMethod(name, parameterCount) : nullptr;
}
const MirrakType* mirrak_class_enum_basetype(const MirrakClass* k)
{
    return k && k->m_IsEnum && k->m_EnumBase ? &k->m_EnumBase->m_ByValue : nullptr;
}
const MirrakType* mirrak_class_get_type(MirrakClass* k) { return k ? &k->m_ByValue : nullptr; }
MirrakClass* mirrak_class_from_mirrak_type(const MirrakType* t) { return t ? t->m_Class : nullptr; }
// An array gives its element class, an enum its underlying integer class, and any other class
// itself, so a non-null class that is neither array nor enum never yields null.
MirrakClass* mirrak_class_get_element_class(MirrakClass* k)
{
    if (!k)
        return nullptr;
    if (k->m_IsArray)
        return k->m_ElementClass;
    if (k->m_IsEnum)
        return k->m_EnumBase;
    return k;
}
// Any rank but 1 is reported to the error sink and gives null, so callers must test the result.
MirrakClass* mirrak_array_class_get(MirrakClass* elementClass, uint32_t rank)
{
    if (rank != 1) {
        ReportError("Only one-dimensional arrays are supported (rank %u asked)", rank);
        return nullptr;
    }
    return ArrayClassOf(elementClass);
}
int32_t mirrak_array_element_size(const MirrakClass* arrayClass)
{
    return arrayClass && arrayClass->m_IsArray ? static_cast<int32_t>(arrayClass->m_ElementSize) : 0;
}
bool mirrak_class_has_attribute(const MirrakClass* k, const MirrakClass* attributeClass)
{
    return k && k->HasAttribute(attributeClass);
}
int mirrak_type_get_type(const MirrakType* t) { return t ? t->Code() : 0; }
bool mirrak_type_is_byref(const MirrakType* t) { return t && t->m_ByRef; }
// A by-reference type gets a trailing "&": "Game.Item" becomes "Game.Item&". The text is
// duplicated because the local string dies on return.
char* mirrak_type_get_name(const MirrakType* t)
{
    if (!t || !t->m_Class)
        return nullptr;
    std::string name = t->m_Class->m_FullName + (t->m_ByRef ? "&" : "");
    return strdup(name.c_str());
}
// Only the class is used, so a type and its by-reference form give the same System.Type object.
MirrakObject* mirrak_type_get_object(const MirrakType* t)
{
    return t ? TypeObjectOf(t->m_Class).ObjectStart() : nullptr;
}
// The subclass test must precede the static_cast, which checks nothing itself; an object that is
// not a System.Type gives null.
MirrakClass* mirrak_class_from_system_type(MirrakObject* typeObject)
{
    if (!typeObject || !typeObject->GetClass()->IsSubclassOf(ClassOf<System::Type>(), false))
        return nullptr;
    return static_cast<System::Type*>(typeObject)->GetClassRecord();
}

const char* mirrak_method_get_name(const MirrakMethod* m) { return m ? m->m_Name.c_str() : nullptr; }
MirrakClass* mirrak_method_get_class(const MirrakMethod* m) { return m ? m->m_Declaring : nullptr; }
uint32_t mirrak_method_get_param_count(const MirrakMethod* m) { return m ? static_cast<uint32_t>(m->m_Parameters.size()) : 0; }
const MirrakType* mirrak_method_get_param(const MirrakMethod* m, uint32_t index)
{
    return m && index < m->m_Parameters.size() ? m->m_Parameters[index] : nullptr;
}
const MirrakType* mirrak_method_get_return_type(const MirrakMethod* m) { return m ? m->m_Return : nullptr; }
bool mirrak_method_is_instance(const MirrakMethod* m) { return m && !m->IsStatic(); }
bool mirrak_method_is_generic(const MirrakMethod* m) { return m && m->m_GenericDefinition; }
bool mirrak_method_is_inflated(const MirrakMethod* m) { return m && m->m_Declaring && m->m_Declaring->m_IsGenericInstance; }
bool mirrak_method_has_attribute(const MirrakMethod* m, const MirrakClass* attributeClass)
{
    return m && m->HasAttribute(attributeClass);
}
const char* mirrak_field_get_name(const MirrakField* f) { return f ? f->m_Name.c_str() : nullptr; }
uint32_t mirrak_field_get_flags(const MirrakField* f) { return f ? f->m_Flags : 0; }
MirrakClass* mirrak_field_get_parent(const MirrakField* f) { return f ? f->m_Parent : nullptr; }
uint32_t mirrak_field_get_offset(const MirrakField* f) { return f ? f->m_Offset : 0; }
const MirrakType* mirrak_field_get_type(const MirrakField* f) { return f ? f->m_Type : nullptr; }
bool mirrak_field_has_attribute(const MirrakField* f, const MirrakClass* attributeClass)
{
    return f && f->HasAttribute(attributeClass);
}
// For a null field or buffer, an instance field or a field without storage, out is left untouched,
// so the caller should initialise it.
void mirrak_field_static_get_value(const MirrakField* f, void* out)
{
    if (!f || !out || !f->IsStatic() || !f->m_StaticAddress)
        return;
    // Must come before the copy: reading first could return the value from before the class's
    // static initialisation.
    EnsureClassInitialized(f->m_Parent);
    std::memcpy(out, f->m_StaticAddress, f->m_Size);
}

MirrakClass* mirrak_object_get_class(const MirrakObject* o) { return o ? o->GetClass() : nullptr; }

MirrakObject* mirrak_object_new(MirrakClass* klass)
{
    // Both managed exceptions and bad_alloc become null, so callers of this function have a single
    // failure result to test.
    try {
        return AllocateOrNull(klass);
    } catch (const MirrakExceptionWrapper&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Returns an address inside the box, just past the header, so writes change the boxed value and
// the pointer is good only while the box lives. The type is not checked: the caller must know that
// the object is a box.
void* mirrak_object_unbox(MirrakObject* o)
{
    return o ? reinterpret_cast<char*>(o) + kObjectHeaderSize : nullptr;
}

// When no parameterless constructor is found in the class or its parents, nothing runs and
// *exception stays null, the same as after a successful constructor.
void mirrak_runtime_object_init_exception(MirrakObject* o, MirrakException** exception)
{
    if (exception)
        *exception = nullptr;
    if (!o)
        return;
    const MethodInfo* ctor = o->GetClass()->FindMethodInHierarchy(".ctor", 0);
    if (ctor)
        mirrak_runtime_invoke(ctor, o, nullptr, exception);
}

const MirrakMethod* mirrak_object_get_virtual_method(MirrakObject* o, const MirrakMethod* method)
{
    if (!o || !method || !method->m_Declaring)
        return nullptr;
    ManagedClass* k = o->GetClass();
    // Interfaces count here (the true argument), so an interface method can be resolved against an
    // object that implements it. An unrelated object gives null.
    if (!k->IsSubclassOf(method->m_Declaring, true))
        return nullptr;
    if (method->IsStatic())
        return method;
    // Goes from the object's own class up through its parents, so the most derived match wins. If
    // Base and Derived both declare Run and the object is a Derived, asking with Base's Run
    // returns Derived's. Generic definitions are skipped; with no match in the chain, the method
    // asked for is returned.
    for (ManagedClass* c = k; c; c = c->m_Parent)
        for (const MethodInfo& m : c->m_Methods)
            if (!m.IsStatic() && !m.m_GenericDefinition && m.SameSignature(*method))
                return &m;
    return method;
}

// For a value-type method, target may be a box or already a raw value. Only a box is moved past
// its header; moving a raw pointer too would make the method work on memory beyond the start of
// its value. Arguments are passed to the invoker unchanged.
MirrakObject* mirrak_runtime_invoke(const MirrakMethod* m, void* target, void** args, MirrakException** exception)
{
    if (exception)
        *exception = nullptr;
    if (!m)
        return nullptr;
    // Value-type entry thunk: a value-type method called on a box works on the boxed value.
    if (m->m_Declaring && m->m_Declaring->m_IsValueType && IsBoxOf(target, m->m_Declaring))
        target = static_cast<char*>(target) + kObjectHeaderSize;
    // Declared outside the try block, so the method's frame is still in place while the handlers
    // below run, and it is removed on every way out, including a rethrow.
    ShadowFrame frame(m);
    try {
        // Tested inside the try block, so a method without code is reported through *exception
        // like any exception the method throws itself.
        if (!m->m_Invoker)
            ThrowNoAotCode(m);
        return m->m_Invoker(target, args);
    } catch (const MirrakExceptionWrapper& e) {
        // A plain rethrow keeps the original exception going to an outer C++ caller. With a slot
        // given, the caller must look at *exception: a null result alone may also be an ordinary
        // return value.
        if (!exception)
            throw;
        *exception = e.Object();
        return nullptr;
    } catch (const std::bad_alloc&) {
        // A native allocation failure is turned into a managed out-of-memory exception, so callers
        // that pass a slot handle one kind of error.
        if (!exception)
            throw;
        *exception = detail::OutOfMemoryExceptionObject();
        return nullptr;
    }
}

// Obtains the exception object by letting ThrowOutOfMemory throw and catching it at once, so both
// share one way of making it. Nothing is returned after the try block: ThrowOutOfMemory must
// always leave by throwing a MirrakExceptionWrapper.
MirrakException* mr::detail::OutOfMemoryExceptionObject()
{
    try {
        ThrowOutOfMemory();
    } catch (const MirrakExceptionWrapper& e) {
        return e.Object();
    }
}

int32_t mirrak_string_length(MirrakString* s) { return s ? s->m_Length : 0; }
// Gives the string's own characters, not a copy, so writing through the pointer changes the string
// for everyone who refers to it.
char16_t* mirrak_string_chars(MirrakString* s) { return s ? s->m_Chars : nullptr; }
MirrakString* mirrak_string_new(const char* utf8) { return String::FromUtf8(utf8).get(); }
MirrakString* mirrak_string_new_len(const char* utf8, uint32_t length) { return String::FromUtf8(utf8, length).get(); }
char* mirrak_string_to_utf8(MirrakString* s)
{
    std::string text = String(s).ToUtf8();
    return strdup(text.c_str());
}
uintptr_t mirrak_array_length(MirrakArray* a) { return a ? a->m_Length : 0; }
MirrakArray* mirrak_array_new(MirrakClass* elementClass, uintptr_t length)
{
    return NewArray(elementClass, static_cast<int64_t>(length));
}

// Never returns. An object derived from System.Exception goes through Throw, and null raises a
// null-reference exception instead. Any other object is wrapped directly, because Ref::FromObject
// checks no type and must not be given an object that is not a System.Exception.
void mirrak_raise_exception(MirrakException* exception)
{
    if (exception && exception->GetClass()->IsSubclassOf(ClassOf<System::Exception>(), false))
        Throw(Ref<System::Exception>::FromObject(exception));
    if (!exception)
        ThrowNullReference();
    throw MirrakExceptionWrapper(exception);
}

MirrakException* mirrak_exception_from_name_msg(const MirrakImage* image, const char* nameSpace, const char* name, const char* message)
{
    return CreateException(const_cast<ManagedImage*>(image), nameSpace, name, message).ObjectStart();
}

MirrakException* mirrak_get_exception_argument_null(const char* parameterName)
{
    return CreateArgumentNullException(parameterName).ObjectStart();
}

void mirrak_unhandled_exception(MirrakException* exception)
{
    RaiseUnhandledException(exception);
}

// The generation argument is ignored: each call asks for the same collection.
void mirrak_gc_collect(int) { GcHeap::Collect(); }
// The order matters. The collection finds the dead objects, the wait lets their finalizers run,
// and only then are finalizers switched off; switching them off first would keep the pending ones
// from running before the host frees its native objects.
void mirrak_gc_finish_finalizers()
{
    GcHeap::Collect();
    GcHeap::WaitForPendingFinalizers();
    GcHeap::SetFinalizersEnabled(false);
}
void mirrak_gc_resume_finalizers() { GcHeap::SetFinalizersEnabled(true); }
uint32_t mirrak_gchandle_new(MirrakObject* o, bool pinned) { return GcHandleTable::Global().NewStrong(o, pinned); }
uint32_t mirrak_gchandle_new_weakref(MirrakObject* o, bool trackResurrection)
{
    return GcHandleTable::Global().NewWeak(o, trackResurrection);
}
MirrakObject* mirrak_gchandle_get_target(uint32_t handle) { return GcHandleTable::Global().GetTarget(handle); }
void mirrak_gchandle_free(uint32_t handle) { GcHandleTable::Global().Free(handle); }

// The returned state is handed to the root and statics walks and finally to
// mirrak_liveness_calculation_end.
LivenessState* mirrak_liveness_calculation_begin(MirrakClass* filter, int maxCount, LivenessCallback callback, void* userData)
{
    return LivenessBegin(filter, maxCount, callback, userData);
}
void mirrak_liveness_calculation_from_root(MirrakObject* root, LivenessState* state) { LivenessFromRoot(state, root); }
void mirrak_liveness_calculation_from_statics(LivenessState* state) { LivenessFromStatics(state); }
void mirrak_liveness_calculation_end(LivenessState* state) { LivenessEnd(state); }

MirrakThread* mirrak_thread_current() { return CurrentManagedThread(); }
// The domain argument is ignored, since the runtime has just one.
MirrakThread* mirrak_thread_attach(MirrakDomain*) { return AttachCurrentThread(); }
// A thread can detach only itself; passing null or another thread's record does nothing.
void mirrak_thread_detach(MirrakThread* thread)
{
    if (thread && thread == CurrentManagedThread())
        DetachCurrentThread();
}

void mirrak_add_internal_call(const char* name, const void* function)
{
    InternalCallRegistry::Global().Add(name, const_cast<void*>(function));
}

const void* mirrak_resolve_internal_call(const char* name)
{
    return InternalCallRegistry::Global().Resolve(name);
}
