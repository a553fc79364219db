// The script of DOS file calls: names folded and cut to 8.3, devices whatever
// their extension, a rename refused over an existing file, the error codes
// of files that are not there and of handles that are none, and a cut by a
// write of no bytes. Freestanding, as it also runs on DOS.
#include "dos/file_calls_script.h"

#include <cstddef>
#include <cstdint>

#include "accounts/dos/file_calls.h"

namespace {

char text[128];
std::size_t length = 0;
void (*emit)(const char*) = nullptr;

void put(const char* s) {
    while (*s != '\0' && length + 1 < sizeof text) text[length++] = *s++;
}
void put_number(uint32_t value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0 && length + 1 < sizeof text) text[length++] = digits[--n];
}
void word(const char* s) {
    put(" ");
    put(s);
}
void number(uint32_t value) {
    put(" ");
    put_number(value);
}
// Starts a line: the call and what it was given.
void call(const char* name) {
    length = 0;
    put(name);
}
// Ends the line with DOS's answer and what the call gave back, if it succeeded.
void answer(uint16_t error) {
    put(" ->");
    number(error);
}
void end_line() {
    text[length] = '\0';
    emit(text);
}

uint16_t handle = 0;
unsigned char buffer[16];

void open(const char* name, uint8_t access) {
    call("open");
    word(name);
    number(access);
    answer(DOS_FILE_CALLS.open(name, access, handle));
    end_line();
}
void create(const char* name) {
    call("create");
    word(name);
    answer(DOS_FILE_CALLS.create(name, handle));
    end_line();
}
void close() {
    call("close");
    answer(DOS_FILE_CALLS.close(handle));
    end_line();
}
void write(const char* bytes, uint16_t size) {
    call("write");
    number(size);
    uint16_t written = 0;
    const uint16_t error = DOS_FILE_CALLS.write(handle, bytes, size, written);
    answer(error);
    if (error == 0) number(written);
    end_line();
}
void read(uint16_t size) {
    call("read");
    number(size);
    uint16_t got = 0;
    const uint16_t error = DOS_FILE_CALLS.read(handle, buffer, size, got);
    answer(error);
    if (error == 0) {
        number(got);
        put(" \"");
        for (uint16_t i = 0; i < got && i < sizeof buffer; ++i) {
            const char c[] = {static_cast<char>(buffer[i]), '\0'};
            put(c);
        }
        put("\"");
    }
    end_line();
}
void seek(uint8_t origin, uint32_t offset) {
    call("seek");
    number(origin);
    number(offset);
    uint32_t place = 0;
    const uint16_t error = DOS_FILE_CALLS.seek(handle, origin, offset, place);
    answer(error);
    if (error == 0) number(place);
    end_line();
}
void device_info() {
    call("device_info");
    uint16_t info = 0;
    const uint16_t error = DOS_FILE_CALLS.device_info(handle, info);
    answer(error);
    if (error == 0) word(info & DOS_DEVICE ? "device" : "file");
    end_line();
}
void get_attributes(const char* name) {
    call("get_attributes");
    word(name);
    uint16_t attributes = 0;
    const uint16_t error = DOS_FILE_CALLS.get_attributes(name, attributes);
    answer(error);
    if (error == 0) word(attributes & DOS_FOLDER ? "folder" : "file");
    end_line();
}
void remove(const char* name) {
    call("remove");
    word(name);
    answer(DOS_FILE_CALLS.remove(name));
    end_line();
}
void rename(const char* from, const char* to) {
    call("rename");
    word(from);
    word(to);
    answer(DOS_FILE_CALLS.rename(from, to));
    end_line();
}

}  // namespace

void run_file_calls_script(void (*line)(const char* text)) {
    emit = line;
    // A file made, written and read back under other letter cases.
    create("ann.dat");
    write("ABCDEFGH", 8);
    close();
    get_attributes("ANN.DAT");
    open("Ann.Dat", 0);
    device_info();
    read(9);
    read(9);
    close();
    // A name part longer than 8 and an extension longer than 3 are cut.
    open("ann.data", 0);
    read(9);
    close();
    create("annabell.dat");
    write("abc", 3);
    close();
    open("annabelle.dat", 0);
    read(9);
    close();
    // A rename never replaces a file; to a free name it does.
    create("ann.$$$");
    write("12345678", 8);
    close();
    rename("ann.$$$", "ANN.DAT");
    rename("ann.$$$", "bob.dat");
    get_attributes("ann.$$$");
    open("bob.dat", 0);
    read(9);
    close();
    // Creating an existing file empties it.
    create("bob.dat");
    seek(2, 0);
    close();
    // A write of no bytes cuts the file where the handle stands.
    open("ann.dat", 1);
    seek(2, 0);
    seek(0, 3);
    write("", 0);
    close();
    open("ann.dat", 0);
    read(9);
    close();
    // Files that are not there, handles that are none.
    open("missing.dat", 0);
    get_attributes("missing.dat");
    remove("missing.dat");
    rename("missing.dat", "other.dat");
    close();
    device_info();
    // A device, with and without an extension. (DOSBox has no CLOCK$, and
    // its NUL gives bytes to a read, where DOS gives none.)
    open("NUL", 1);
    device_info();
    write("12345678", 8);
    close();
    open("nul.dat", 0);
    device_info();
    close();
    // What is left is removed.
    remove("ann.dat");
    remove("annabell.dat");
    remove("bob.dat");
    remove("ann.dat");
    get_attributes("ann.dat");
}
