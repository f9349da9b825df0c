// The list of engine parts compiled into this build, printed by run.sh until the player exists.
#include "Runtime/BuildInfo.h"

// No count is returned: a reader starts at the first entry and stops at the null one. The array
// and its strings have static storage, so each call gives the same address, the caller frees
// nothing, and the pointers stay valid after the call returns.
const char* const* RuntimeBuiltParts()
{
    // The array takes its length from the initialiser, so a part is added or removed by editing
    // one line. The nullptr must stay last: a walk would not reach an entry placed after it, and
    // without it would run past the end. Keep the comma after each string, because adjacent
    // literals join into one and two parts would become a single entry. The entries are constant
    // addresses and both the characters and the pointers are const, so concurrent readers need no
    // lock.
    static const char* const kParts[] = {
        "build system, tests, benchmarks and fuzz targets",
        "memory labels, memory manager, allocators (per-thread job memory fronts), threads, mutexes and semaphores",
        "math: vectors, matrices, quaternions, half floats, SIMD kernels, spherical harmonics, random and hashes, voxel contact cache",
        "engine string, growable arrays and small containers, callback arrays, Unicode conversion, log, command line, boot configuration, init-and-cleanup registry, formatting, checksums and identifiers",
        "virtual file system: mounted handlers, handler chain, local disk and memory files",
        "lock-free stack, queue and tagged list; job system with worker and background queues; threaded stream buffer; memory pool, index free list and indexed column store",
        "type registry and class list, Object with the instance-id map and deletion, hash map, reader-writer lock, interned names and the common string table",
        "managed runtime: objects, class records, collected heap, handles, calls, exceptions, internal calls, metadata file",
        "archives: LZ4 and LZMA wrappers, archive container parse, block-cached archive reader, archive file system; asset-catalog file system over a data-asset stand-in",
        "paths, directories and files, application folders, asynchronous reads, image pixel operations",
        "messages, object references, named objects, module and internal-call registration lists, module slots, asset bundle manager and load order",
        "serialization core: block-cached streams, binary transfers, type trees and their builder, checked reading with conversions, blob writer",
        "game objects, components and behaviours with their serialized forms, activation, transform skeleton, behaviour update lists",
        "serialized files and the persistent manager: file reader, identifiers, loading, integration queues, reference remapping",
        "game manager table and loaders, tag manager, delayed call manager",
        "transforms: hierarchy storage, change dispatch, hierarchy change dispatch, Transform component with world math and serialized form",
        "animation curves, colours, gradients with their sample table, colour utilities, line parameters",
        "geometry kernels: boxes and their transforms, frustum corners and slices, polygon clipping, light screen bounds, shadow-fitting points, bounding spheres",
        "transform re-parenting, sibling order, unlinking for destruction and tree queries (find by path, depth, ancestry)",
        "transform speed: change collection that claims ranges with the caller and wakes workers once, broadcasts that skip messages no class handles",
        "sorting group registry",
        "wind: wind zone list, wind force on a box, tree wind manager; terrain, tilemap and grid messages and terrain block pools",
        "shader property names and the terrain, tree and billboard property ids; mesh bind poses, bone weights and per-bone bounds; skinned mesh renderer manager",
        "object cloning and instantiation through serialization, with references remapped to the copies",
        "renderer base: Renderer component, renderer scene, renderer-update table, render-node queue",
        "rect transforms: layout, anchored positions kept from outside moves, re-parenting steps, animation binding; generic property binding and animation-module slot",
        "trail renderer: point recording in change-dispatch jobs, expiry, bounds, stored form; trail geometry jobs, line builder, render nodes; CPU graphics device with dynamic vertex buffer chunks",
        "thread-sanitizer build: job fences and tagged lock-free words publish their writes to the sanitizer as they do to the hardware",
        nullptr,
    };
    // The array decays to a pointer to its first element here, so its length is lost and the null
    // entry alone marks the end. Returning it is valid only because kParts is static; an ordinary
    // local array would be gone once the function returned.
    return kParts;
}
