// The DOS calls of the account file (int 21h), as a table: the program's own
// makes them through the one door to DOS; tests put a model of DOS in its
// place and run the save and the load natively.
#pragma once

#include <cstdint>

// Each call gives 0 when it succeeds, else DOS's error code (what int 21h
// leaves in AX with the carry flag set). Names are ASCIIZ, in the working
// folder.
struct DosFileCalls {
    // 43h, AL 0: the attributes of the entry `name`.
    uint16_t (*get_attributes)(const char* name, uint16_t& attributes);
    // 3Dh: opens the file `name`; `access` is the mode in AL (0 read, 1 write).
    uint16_t (*open)(const char* name, uint8_t access, uint16_t& handle);
    // 3Ch: creates the file `name` with no attributes, or empties the one there.
    uint16_t (*create)(const char* name, uint16_t& handle);
    // 44h, AL 0: the device word of a handle (bit 7 set: a device, no file).
    uint16_t (*device_info)(uint16_t handle, uint16_t& info);
    // 42h: moves the handle's place to `offset` from `origin` (0 the start,
    // 2 the end) and gives the place reached.
    uint16_t (*seek)(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& place);
    // 3Fh: reads up to `size` bytes; `got` of them were read (0 at the end).
    uint16_t (*read)(uint16_t handle, void* data, uint16_t size, uint16_t& got);
    // 40h: writes `size` bytes; `written` of them were taken (fewer: the disk
    // is full). Writing 0 bytes cuts the file at the handle's place.
    uint16_t (*write)(uint16_t handle, const void* data, uint16_t size, uint16_t& written);
    // 3Eh: closes the handle; DOS writes what the file still has in its
    // buffers and its directory entry.
    uint16_t (*close)(uint16_t handle);
    // 41h: removes the file `name`.
    uint16_t (*remove)(const char* name);
    // 56h: gives the file `from` the name `to`; DOS refuses it (error 5)
    // when `to` exists.
    uint16_t (*rename)(const char* from, const char* to);
    // 0Dh: writes every buffer DOS holds to the disk, directories included.
    void (*flush_buffers)();
};

// The calls the account file makes: on DOS, by int 21h.
extern DosFileCalls DOS_FILE_CALLS;

// DOS's attribute bits that make an entry no file: a volume label, a folder.
inline constexpr uint16_t DOS_VOLUME_LABEL = 0x08;
inline constexpr uint16_t DOS_FOLDER = 0x10;
// The device word's bit of a character device.
inline constexpr uint16_t DOS_DEVICE = 0x80;
