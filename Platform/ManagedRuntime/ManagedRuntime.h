// The runtime's C-style interface (the operations the scripting bridge and generated code use)
// and the error sink through which the layer reports. Start and stop run on the main thread;
// the rest on attached threads unless a comment says otherwise.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/GcHandles.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Platform/ManagedRuntime/ShadowStack.h"

#include <cstdint>
#include <new>

namespace mr {
// Where the layer's errors go; stderr until the engine installs its own. Any thread.
using ErrorSink = void (*)(const char* message);
void SetErrorSink(ErrorSink sink);
ErrorSink GetErrorSink();
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ExecutionEngineException for a method declared without code: "Attempting to call method
// '<full name>' for which no ahead of time (AOT) code was generated."
[[noreturn]] void ThrowNoAotCode(const MethodInfo* method);
}  // namespace mr

using MirrakClass = mr::ManagedClass;
using MirrakMethod = mr::MethodInfo;
using MirrakField = mr::FieldInfo;
using MirrakProperty = mr::PropertyInfo;
using MirrakType = mr::ManagedType;
using MirrakImage = mr::ManagedImage;
using MirrakAssembly = mr::ManagedAssembly;
using MirrakObject = mr::Object;
using MirrakString = mr::StringObject;
using MirrakArray = mr::ArrayObject;
using MirrakThread = mr::ManagedThread;
using MirrakException = mr::Object;
struct MirrakDomain;

// ---- start and stop (main thread) ----
void mirrak_set_commandline_arguments(int argc, const char* const* argv, const char* basedir);
void mirrak_set_config_dir(const char* dir);
// The managed data folder; the metadata file is read from "Metadata" under it.
void mirrak_set_data_dir(const char* dir);
void mirrak_set_config(const char* executablePath);
// Starts the heap, attaches the main thread, describes the compiled-in classes and maps the
// metadata file; false with a logged reason when the file is missing, short, foreign or stale.
bool mirrak_init(const char* domainName);
void mirrak_shutdown();

// ---- assemblies ----
MirrakDomain* mirrak_domain_get();
const char* mirrak_domain_get_name(MirrakDomain* domain);
// Succeeds only for names (last path component) that the metadata lists and are compiled in.
const MirrakAssembly* mirrak_domain_assembly_open(MirrakDomain* domain, const char* name);
const MirrakImage* mirrak_assembly_get_image(const MirrakAssembly* assembly);
const char* mirrak_image_get_name(const MirrakImage* image);
const MirrakImage* mirrak_get_corlib();
MirrakClass* mirrak_class_from_name(const MirrakImage* image, const char* nameSpace, const char* name);

// ---- classes ----
const char* mirrak_class_get_name(const MirrakClass* klass);
const char* mirrak_class_get_namespace(const MirrakClass* klass);
MirrakClass* mirrak_class_get_parent(const MirrakClass* klass);
MirrakClass* mirrak_class_get_declaring_type(const MirrakClass* klass);
const MirrakImage* mirrak_class_get_image(const MirrakClass* klass);
const char* mirrak_class_get_assemblyname(const MirrakClass* klass);
uint32_t mirrak_class_get_flags(const MirrakClass* klass);
bool mirrak_class_is_valuetype(const MirrakClass* klass);
bool mirrak_class_is_enum(const MirrakClass* klass);
bool mirrak_class_is_interface(const MirrakClass* klass);
bool mirrak_class_is_abstract(const MirrakClass* klass);
bool mirrak_class_is_generic(const MirrakClass* klass);   // a generic definition
bool mirrak_class_is_inflated(const MirrakClass* klass);  // a generic instance
MirrakClass* mirrak_class_get_generic_definition(const MirrakClass* klass);  // null unless a generic instance
int32_t mirrak_class_instance_size(const MirrakClass* klass);
int32_t mirrak_class_value_size(const MirrakClass* klass, uint32_t* alignment);
bool mirrak_class_is_subclass_of(const MirrakClass* klass, const MirrakClass* parent, bool checkInterfaces);
bool mirrak_class_has_parent(const MirrakClass* klass, const MirrakClass* parent);
bool mirrak_class_is_assignable_from(const MirrakClass* klass, const MirrakClass* from);
// Iteration: start with *iter = null; null when done.
MirrakMethod* mirrak_class_get_methods(MirrakClass* klass, void** iter);
MirrakField* mirrak_class_get_fields(MirrakClass* klass, void** iter);
MirrakClass* mirrak_class_get_nested_types(MirrakClass* klass, void** iter);
MirrakField* mirrak_class_get_field_from_name(MirrakClass* klass, const char* name);
MirrakMethod* mirrak_class_get_method_from_name(MirrakClass* klass, const char* name, int parameterCount);
const MirrakType* mirrak_class_enum_basetype(const MirrakClass* klass);
const MirrakType* mirrak_class_get_type(MirrakClass* klass);
MirrakClass* mirrak_class_from_mirrak_type(const MirrakType* type);
MirrakClass* mirrak_class_get_element_class(MirrakClass* klass);
MirrakClass* mirrak_array_class_get(MirrakClass* elementClass, uint32_t rank);
int32_t mirrak_array_element_size(const MirrakClass* arrayClass);
bool mirrak_class_has_attribute(const MirrakClass* klass, const MirrakClass* attributeClass);
int mirrak_type_get_type(const MirrakType* type);
bool mirrak_type_is_byref(const MirrakType* type);
// "Namespace.Name"; the caller frees the text with free().
char* mirrak_type_get_name(const MirrakType* type);
// The System.Type object of a type (created once per class), and back.
MirrakObject* mirrak_type_get_object(const MirrakType* type);
MirrakClass* mirrak_class_from_system_type(MirrakObject* typeObject);

// ---- methods and fields ----
const char* mirrak_method_get_name(const MirrakMethod* method);
MirrakClass* mirrak_method_get_class(const MirrakMethod* method);
uint32_t mirrak_method_get_param_count(const MirrakMethod* method);
const MirrakType* mirrak_method_get_param(const MirrakMethod* method, uint32_t index);
const MirrakType* mirrak_method_get_return_type(const MirrakMethod* method);
bool mirrak_method_is_instance(const MirrakMethod* method);
bool mirrak_method_is_generic(const MirrakMethod* method);
bool mirrak_method_is_inflated(const MirrakMethod* method);
bool mirrak_method_has_attribute(const MirrakMethod* method, const MirrakClass* attributeClass);
const char* mirrak_field_get_name(const MirrakField* field);
uint32_t mirrak_field_get_flags(const MirrakField* field);
MirrakClass* mirrak_field_get_parent(const MirrakField* field);
uint32_t mirrak_field_get_offset(const MirrakField* field);
const MirrakType* mirrak_field_get_type(const MirrakField* field);
bool mirrak_field_has_attribute(const MirrakField* field, const MirrakClass* attributeClass);
// Copies a static field's value (m_Size bytes) to out.
void mirrak_field_static_get_value(const MirrakField* field, void* out);

// ---- objects and calls ----
MirrakClass* mirrak_object_get_class(const MirrakObject* object);
// A zeroed object, no constructor run; null for abstract or interface classes or when the
// allocation fails. Value types give a zeroed box.
MirrakObject* mirrak_object_new(MirrakClass* klass);
void* mirrak_object_unbox(MirrakObject* object);
// Runs the parameterless ".ctor"; a managed exception lands in *exception (or propagates
// as MirrakExceptionWrapper when exception is null).
void mirrak_runtime_object_init_exception(MirrakObject* object, MirrakException** exception);
// The object's own implementation of a virtual or interface method, or null.
const MirrakMethod* mirrak_object_get_virtual_method(MirrakObject* object, const MirrakMethod* method);
// Calls method on target (null for static). args[i]: a pointer to a value, the object itself,
// or a pointer to the caller's slot for by-reference arguments. A managed exception lands in
// *exception with a null result; with a null exception it propagates. Values come back boxed.
MirrakObject* mirrak_runtime_invoke(const MirrakMethod* method, void* target, void** args, MirrakException** exception);

namespace mr::detail {
// The exception mirrak_runtime_invoke reports when a call fails to allocate.
MirrakException* OutOfMemoryExceptionObject();
}  // namespace mr::detail

// mirrak_runtime_invoke's form for the hottest calls: an instance method of a reference type
// on a non-null target (the caller has made sure of both). It is inline so that the method's own
// invoker is the only call it adds (the compiler would otherwise keep it out of line for its
// exception handlers). A managed exception always lands in *exception, with a null result.
[[gnu::always_inline]] inline MirrakObject* mirrak_runtime_invoke_instance(const MirrakMethod* method, MirrakObject* target, void** args, MirrakException** exception)
{
    *exception = nullptr;
    if (method->m_Invoker == nullptr) [[unlikely]]
        return mirrak_runtime_invoke(method, target, args, exception);
    mr::ShadowFrame frame(method);
    try {
        return method->m_Invoker(target, args);
    } catch (const mr::MirrakExceptionWrapper& e) {
        *exception = e.Object();
    } catch (const std::bad_alloc&) {
        *exception = mr::detail::OutOfMemoryExceptionObject();
    }
    return nullptr;
}

// The same for a static method (no target), such as the engine's per-frame calls.
[[gnu::always_inline]] inline MirrakObject* mirrak_runtime_invoke_static(const MirrakMethod* method, void** args, MirrakException** exception)
{
    return mirrak_runtime_invoke_instance(method, nullptr, args, exception);
}

// ---- strings and arrays ----
int32_t mirrak_string_length(MirrakString* string);
char16_t* mirrak_string_chars(MirrakString* string);
MirrakString* mirrak_string_new(const char* utf8);
MirrakString* mirrak_string_new_len(const char* utf8, uint32_t length);
// UTF-8 text of a string; the caller frees it with free(). Null gives "".
char* mirrak_string_to_utf8(MirrakString* string);
uintptr_t mirrak_array_length(MirrakArray* array);
MirrakArray* mirrak_array_new(MirrakClass* elementClass, uintptr_t length);

// ---- exceptions ----
[[noreturn]] void mirrak_raise_exception(MirrakException* exception);
MirrakException* mirrak_exception_from_name_msg(const MirrakImage* image, const char* nameSpace, const char* name, const char* message);
MirrakException* mirrak_get_exception_argument_null(const char* parameterName);
void mirrak_unhandled_exception(MirrakException* exception);

// ---- memory ----
void mirrak_gc_collect(int generation);
// A host about to free the native objects its finalizers release: a full collection, every
// finalizer that is then ready, and no finalizer after that until mirrak_gc_resume_finalizers.
void mirrak_gc_finish_finalizers();
void mirrak_gc_resume_finalizers();
uint32_t mirrak_gchandle_new(MirrakObject* object, bool pinned);
uint32_t mirrak_gchandle_new_weakref(MirrakObject* object, bool trackResurrection);
MirrakObject* mirrak_gchandle_get_target(uint32_t handle);
void mirrak_gchandle_free(uint32_t handle);
mr::LivenessState* mirrak_liveness_calculation_begin(MirrakClass* filter, int maxCount, mr::LivenessCallback callback, void* userData);
void mirrak_liveness_calculation_from_root(MirrakObject* root, mr::LivenessState* state);
void mirrak_liveness_calculation_from_statics(mr::LivenessState* state);
void mirrak_liveness_calculation_end(mr::LivenessState* state);

// ---- threads ----
MirrakThread* mirrak_thread_current();
MirrakThread* mirrak_thread_attach(MirrakDomain* domain);
void mirrak_thread_detach(MirrakThread* thread);

// ---- internal calls (any thread; registration also before mirrak_init) ----
void mirrak_add_internal_call(const char* name, const void* function);
const void* mirrak_resolve_internal_call(const char* name);
