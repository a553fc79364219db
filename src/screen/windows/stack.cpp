// The run-time stop's call stack on Windows: the system's stack walk over the
// unwind tables every 64-bit program carries, and the routines' names from
// the export table of the module that holds each address.
#include "screen/stack.h"

#include <windows.h>

#include "screen/hosted/frames.h"

namespace {

// The export directory of the module loaded at `base`, or null if it has none.
const IMAGE_EXPORT_DIRECTORY* exports_of(const unsigned char* base) {
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) {
        return nullptr;
    }
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.VirtualAddress == 0 || entry.Size == 0) return nullptr;
    return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
}

// The name exported for the routine that holds `rva`: the one that starts
// where the unwind tables say the routine starts (`start`, 0 where they do
// not know it), else, as dladdr does, the nearest exported name below.
const char* exported_name(const unsigned char* base, DWORD rva, DWORD start) {
    const IMAGE_EXPORT_DIRECTORY* dir = exports_of(base);
    if (dir == nullptr) return nullptr;
    auto functions = reinterpret_cast<const DWORD*>(base + dir->AddressOfFunctions);
    auto names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
    auto ordinals = reinterpret_cast<const WORD*>(base + dir->AddressOfNameOrdinals);
    const char* nearest = nullptr;
    DWORD nearest_rva = 0;
    for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
        if (ordinals[i] >= dir->NumberOfFunctions) continue;
        DWORD f = functions[ordinals[i]];
        auto name = reinterpret_cast<const char*>(base + names[i]);
        if (start != 0 && f == start) return name;
        if (f <= rva && (nearest == nullptr || f > nearest_rva)) {
            nearest = name;
            nearest_rva = f;
        }
    }
    return nearest;
}

}  // namespace

// The walk ends at the thread's start; Wine's goes on past it into what is
// no frame, and the first return address of 0 marks where that begins.
StopFrames capture_frames(void* where) {
    void* frames[64];
    int n = RtlCaptureStackBackTrace(0, 64, frames, nullptr);
    int end = 0;
    while (end < n && frames[end] != nullptr) ++end;
    return frames_from(where, frames, end);
}

// The routine is looked up one byte back, since a call to a routine that does
// not return can be a routine's last instruction.
uintptr_t frame_offset(void* address, Text& name) {
    name.clear();
    auto at = reinterpret_cast<uintptr_t>(address) - 1;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(at), &module) ||
        module == nullptr) {
        return reinterpret_cast<uintptr_t>(address);
    }
    auto base = reinterpret_cast<const unsigned char*>(module);
    DWORD64 image_base = 0;
    const RUNTIME_FUNCTION* routine = RtlLookupFunctionEntry(at, &image_base, nullptr);
    DWORD start = routine != nullptr ? routine->BeginAddress : 0;
    auto rva = static_cast<DWORD>(at - reinterpret_cast<uintptr_t>(base));
    const char* exported = exported_name(base, rva, start);
    if (exported != nullptr) name = demangled(exported);
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base);
}
