// The account file on DOS, run natively over a model of DOS's file calls:
// the names DOS takes, the save in place or by a rename, the load, every
// call failing in turn, and a power cut at every call of a save.
#include "support/dos_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/account.h"
#include "accounts/account_file.h"
#include "dos/file_calls_script.h"
#include "outcome.h"
#include "screen/console.h"
#include "shell/state.h"
#include "support/test_console.h"

namespace {

using dos_files::Entry;
using game_test::outcome_of;
using Listing = std::vector<std::string>;

const std::string OLD = "\x01\x02\x03\x04\x05\x06\x07\x08";
// 990, 970, 10, 30: a new account's first hand.
const std::string NEW("\xDE\x03\xCA\x03\x0A\x00\x1E\x00", 8);

void save(const std::string& file_name, const std::string& bytes) {
    AccountBytes data;
    bytes.copy(reinterpret_cast<char*>(data), ACCOUNT_FILE_BYTES);
    write_account_file(file_name, data);
}

// What a load of `file_name` gives: "not found", or the bytes read.
std::string load(const std::string& file_name) {
    AccountBytes data{};
    std::size_t got = 0;
    if (!read_account_file(file_name, data, got)) return "not found";
    return std::string(reinterpret_cast<const char*>(data), got);
}

class DosFilesTest : public ::testing::Test {
  protected:
    void TearDown() override { dos_files::on_each_call({}); }
};

TEST(DosNames, DosRefusesItsDevicesItsMarksAndNamesItWouldCut) {
    struct Case {
        std::string name;
        bool allowed;
    };
    const Case cases[] = {
        {"ann", true},
        {"Ann", true},
        {"12345678", true},
        {"A_-~!#&'", true},
        {"%$@^`{}(", true},
        {"\x80\xE5\xFF", true},
        // Near the devices' names, and no device.
        {"CONS", true},
        {"NULL", true},
        {"COM5", true},
        {"LPT4", true},
        {"CLOCK", true},
        {"COM", true},
        // DOS would cut them to 8 characters: another account's file.
        {"123456789", false},
        {"ANNABELLE", false},
        {"", false},
        // An extension, a folder or a drive, a wildcard, DOS's marks.
        {"ann.b", false},
        {".", false},
        {"a\\b", false},
        {"a/b", false},
        {"c:", false},
        {"a*", false},
        {"a?", false},
        {"a b", false},
        {"\"", false},
        {"+", false},
        {",", false},
        {";", false},
        {"<", false},
        {"=", false},
        {">", false},
        {"[", false},
        {"]", false},
        {"|", false},
        {"a\x01", false},
        {"\x1F", false},
        {"a\x7F", false},
        // The devices, in any case.
        {"CON", false},
        {"con", false},
        {"Nul", false},
        {"PRN", false},
        {"aux", false},
        {"CLOCK$", false},
        {"clock$", false},
        {"COM1", false},
        {"com2", false},
        {"COM3", false},
        {"Com4", false},
        {"LPT1", false},
        {"lpt2", false},
        {"LPT3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(account_name_allowed(c.name), c.allowed) << '"' << c.name << '"';
    }
}

TEST(DosNames, TheModelFoldsAndCutsNamesAsDosDoes) {
    EXPECT_EQ(dos_files::dos_name("Ann.dat"), "ANN.DAT");
    EXPECT_EQ(dos_files::dos_name("ANNABELLE.dat"), "ANNABELL.DAT");
    EXPECT_EQ(dos_files::dos_name("ann.data"), "ANN.DAT");
    EXPECT_EQ(dos_files::dos_name("a.b.c"), std::nullopt);
    EXPECT_EQ(dos_files::dos_name("a?.dat"), std::nullopt);
}

// The script of file calls that FCALLS.EXE makes under DOSBox, whose answers
// file_calls.txt holds: the model answers it as DOS does.
TEST(DosModel, AnswersTheScriptOfFileCallsAsDosDoes) {
    std::ifstream in(TORVANE_DOS_FILE_CALLS);
    ASSERT_TRUE(in) << TORVANE_DOS_FILE_CALLS;
    std::ostringstream expected;
    expected << in.rdbuf();
    dos_files::reset({});
    static std::string lines;
    lines.clear();
    run_file_calls_script([](const char* text) {
        lines += text;
        lines += '\n';
    });
    EXPECT_EQ(lines, expected.str());
    EXPECT_EQ(dos_files::listing(), Listing{});
}

// The name the load prompt is given is the one DOS would cut: it is not
// found, though DOS would have opened another account's file.
TEST_F(DosFilesTest, ANameDosWouldCutIsNotFoundAtTheLoadPrompt) {
    dos_files::reset({{"ANNABELL.DAT", OLD}});
    ASSERT_EQ(load("ANNABELLE.dat"), OLD) << "the model cuts the name as DOS does";

    TOTAL_PLAYER = 1;
    start_test_console(keys_of("ANNABELLE\rx\r"));
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");
    EXPECT_EQ(TOTAL_PLAYER, 1) << "no account was loaded";
}

// A zero would end the name DOS is given early: another file's name.
TEST_F(DosFilesTest, ANameWithAZeroNamesNoFile) {
    dos_files::reset({{"A.DAT", OLD}});
    const std::string name("a\0b.dat", 7);
    EXPECT_EQ(load(name), "not found");
    EXPECT_EQ(outcome_of([&] { save(name, NEW); }), "stopped: Invalid filename");
    EXPECT_EQ(dos_files::listing(), Listing{"A.DAT=" + OLD});
}

TEST_F(DosFilesTest, TheNewAccountPromptAsksAgainForANameDosCannotTake) {
    dos_files::reset({});
    start_test_console(keys_of("con\rann.b\rANNABELLE\rAnn\r"));
    EXPECT_EQ(outcome_of(NEWGAME_INIT), "returned");
    EXPECT_EQ(ACCOUNT, "Ann");
}

TEST_F(DosFilesTest, DosFoldsCaseSoAnnAndANNAreOneAccount) {
    dos_files::reset({});
    save("Ann.dat", OLD);
    EXPECT_EQ(load("ann.dat"), OLD);
    save("ANN.dat", NEW);
    EXPECT_EQ(load("Ann.dat"), NEW);
    EXPECT_EQ(dos_files::listing(), Listing{"ANN.DAT=" + NEW});
}

// What each save did: the calls it made, and the folder afterwards.
TEST_F(DosFilesTest, TheSaveWritesInPlaceOrPutsANewFileInItsPlace) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        std::vector<std::string> calls;
        Listing after;
    };
    const std::string LONG = OLD + "tail";
    const Case cases[] = {
        {"a new account: a new file, renamed",
         {},
         {"open", "create", "device_info", "write", "close", "rename", "flush_buffers"},
         {"ACCT.DAT=" + NEW}},
        {"an account: one write in place",
         {{"ACCT.DAT", OLD}},
         {"open", "device_info", "seek", "seek", "write", "close"},
         {"ACCT.DAT=" + NEW}},
        {"a longer file: written in place, then cut to 8 bytes",
         {{"ACCT.DAT", LONG}},
         {"open", "device_info", "seek", "seek", "write", "write", "close"},
         {"ACCT.DAT=" + NEW}},
        {"a file too short for an account: removed, and a new one renamed",
         {{"ACCT.DAT", "abc"}},
         {"open", "device_info", "seek", "close", "create", "device_info", "write", "close",
          "remove", "flush_buffers", "rename", "flush_buffers"},
         {"ACCT.DAT=" + NEW}},
        {"a temporary file left by a power cut: emptied and used",
         {{"ACCT.$$$", "junk"}},
         {"open", "create", "device_info", "write", "close", "rename", "flush_buffers"},
         {"ACCT.DAT=" + NEW}},
        {"other files stay as they are",
         {{"ACCT.TXT", "notes"}, {"ACCOUNT.DAT", OLD}},
         {"open", "create", "device_info", "write", "close", "rename", "flush_buffers"},
         {"ACCOUNT.DAT=" + OLD, "ACCT.DAT=" + NEW, "ACCT.TXT=notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos_files::reset(c.before);
        std::vector<std::string> calls;
        dos_files::on_each_call([&](const char* call) { calls.push_back(call); });
        EXPECT_EQ(outcome_of([] { save("acct.dat", NEW); }), "returned");
        dos_files::on_each_call({});
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(dos_files::listing(), c.after);
        EXPECT_EQ(dos_files::open_handles(), 0u);
        EXPECT_EQ(dos_files::unflushed(), 0u) << "all of the save is on the disk";
    }
}

TEST_F(DosFilesTest, ASaveThatDosRefusesStopsAndLeavesTheFolderAsItWas) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        const char* outcome;
    };
    const Case cases[] = {
        {"a read-only account file", {{"ACCT.DAT", OLD, dos_files::READ_ONLY}}, "Access denied"},
        {"a folder of the account file's name", {{"ACCT.DAT", "", DOS_FOLDER}}, "Access denied"},
        {"a device a driver installed", {{"ACCT", "", 0, true}}, "Access denied"},
        {"a read-only temporary file", {{"ACCT.$$$", "", dos_files::READ_ONLY}}, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos_files::reset(c.before);
        const Listing before = dos_files::listing();
        EXPECT_EQ(outcome_of([] { save("acct.dat", NEW); }), std::string("stopped: ") + c.outcome);
        EXPECT_EQ(dos_files::listing(), before);
        EXPECT_EQ(dos_files::open_handles(), 0u);
    }
}

TEST_F(DosFilesTest, TheLoadReadsUpTo8BytesOfAFileAndNothingElse) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        std::string loaded;
    };
    const Case cases[] = {
        {"no file", {}, "not found"},
        {"an empty file", {{"ACCT.DAT", ""}}, ""},
        {"a file cut short", {{"ACCT.DAT", "1234567"}}, "1234567"},
        {"an account", {{"ACCT.DAT", OLD}}, OLD},
        {"a longer file", {{"ACCT.DAT", OLD + "9"}}, OLD},
        {"a read-only account", {{"ACCT.DAT", OLD, dos_files::READ_ONLY}}, OLD},
        {"a folder", {{"ACCT.DAT", "", DOS_FOLDER}}, "not found"},
        {"a device a driver installed", {{"ACCT", "", 0, true}}, "not found"},
        {"only a temporary file", {{"ACCT.$$$", OLD}}, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos_files::reset(c.before);
        const Listing before = dos_files::listing();
        std::string loaded;
        EXPECT_EQ(outcome_of([&] { loaded = load("acct.dat"); }), "returned");
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(dos_files::listing(), before);
        EXPECT_EQ(dos_files::open_handles(), 0u);
    }
}

// --- Every call failing in turn --------------------------------------------

// The failure in force: the nth call named `call` gives `error`, or (with
// `short_by`) takes that many bytes fewer than it was given.
struct Fault {
    std::string call;
    int nth = 0;
    uint16_t error = 0;
    uint16_t short_by = 0;
    // A second failure: the nth call named `then` gives error 5, such as a
    // clean-up after the first.
    std::string then{};
    int then_nth = 0;
};
Fault fault;
int calls_made = 0;
int then_made = 0;

// The error the call `name` gives now, or 0 to let the model answer.
uint16_t injected(const char* name) {
    if (name == fault.call && ++calls_made == fault.nth && fault.short_by == 0) return fault.error;
    if (name == fault.then && ++then_made == fault.then_nth) return 5;
    return 0;
}
bool shortened(const char* name) {
    return name == fault.call && calls_made == fault.nth && fault.short_by != 0;
}

const DosFileCalls FAULTY = {
    [](const char* name, uint16_t& attributes) -> uint16_t {
        if (auto e = injected("get_attributes")) return e;
        return dos_files::CALLS.get_attributes(name, attributes);
    },
    [](const char* name, uint8_t access, uint16_t& handle) -> uint16_t {
        if (auto e = injected("open")) return e;
        return dos_files::CALLS.open(name, access, handle);
    },
    [](const char* name, uint16_t& handle) -> uint16_t {
        if (auto e = injected("create")) return e;
        return dos_files::CALLS.create(name, handle);
    },
    [](uint16_t handle, uint16_t& info) -> uint16_t {
        if (auto e = injected("device_info")) return e;
        return dos_files::CALLS.device_info(handle, info);
    },
    [](uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& place) -> uint16_t {
        if (auto e = injected("seek")) return e;
        return dos_files::CALLS.seek(handle, origin, offset, place);
    },
    [](uint16_t handle, void* data, uint16_t size, uint16_t& got) -> uint16_t {
        if (auto e = injected("read")) return e;
        // A read in pieces: the load reads on.
        if (shortened("read")) size = static_cast<uint16_t>(size - fault.short_by);
        return dos_files::CALLS.read(handle, data, size, got);
    },
    [](uint16_t handle, const void* data, uint16_t size, uint16_t& written) -> uint16_t {
        if (auto e = injected("write")) return e;
        // A full disk: DOS writes what fits and says how much.
        if (shortened("write")) size = static_cast<uint16_t>(size - fault.short_by);
        return dos_files::CALLS.write(handle, data, size, written);
    },
    [](uint16_t handle) -> uint16_t {
        // DOS fails a close only for a handle that is none.
        const uint16_t closed = dos_files::CALLS.close(handle);
        if (auto e = injected("close")) return e;
        return closed;
    },
    [](const char* name) -> uint16_t {
        if (auto e = injected("remove")) return e;
        return dos_files::CALLS.remove(name);
    },
    [](const char* from, const char* to) -> uint16_t {
        if (auto e = injected("rename")) return e;
        return dos_files::CALLS.rename(from, to);
    },
    [] { dos_files::CALLS.flush_buffers(); },
};

struct FaultCase {
    const char* fixture;  // "account", "new", "short", "long"
    Fault fault;
    const char* outcome;  // the stop's message, or "" for a save or load that went on
    Listing after;
};

std::vector<Entry> fixture(const std::string& name) {
    if (name == "account") return {{"ACCT.DAT", OLD}};
    if (name == "short") return {{"ACCT.DAT", "abc"}};
    if (name == "long") return {{"ACCT.DAT", OLD + "tail"}};
    return {};
}

const std::string MIXED = NEW.substr(0, 3) + OLD.substr(3);
const Listing KEPT = {"ACCT.DAT=" + OLD};
const Listing SAVED = {"ACCT.DAT=" + NEW};
const Listing NONE = {};
const Listing SHORT_KEPT = {"ACCT.DAT=abc"};

const FaultCase SAVE_FAULTS[] = {
    // An account: open, device_info, seek to the end, seek to the start,
    // write, close.
    {"account", {"open", 1, 5}, "Access denied", KEPT},
    {"account", {"open", 1, 4}, "Too many open files", KEPT},
    {"account", {"open", 1, 3}, "Invalid filename", KEPT},
    {"account", {"open", 1, 32}, "Access denied", KEPT},
    {"account", {"open", 1, 33}, "Access denied", KEPT},
    {"account", {"open", 1, 21}, "Unknown Run-Time error : 021", KEPT},
    // Told there is none: the new file may not take the name of the old.
    {"account", {"open", 1, 2}, "Access denied", KEPT},
    {"account", {"device_info", 1, 6}, "Invalid file handle", KEPT},
    {"account", {"seek", 1, 6}, "Invalid file handle", KEPT},
    {"account", {"seek", 2, 6}, "Invalid file handle", KEPT},
    {"account", {"write", 1, 5}, "Access denied", KEPT},
    {"account", {"write", 1, 29}, "Unknown Run-Time error : 029", KEPT},
    // A write in place that took part of the bytes (no full disk does: the
    // file keeps its length) leaves them mixed, as on Linux.
    {"account", {"write", 1, 0, 5}, "Disk Full", {"ACCT.DAT=" + MIXED}},
    // The bytes are in place when the close fails.
    {"account", {"close", 1, 6}, "Invalid file handle", SAVED},
    {"account", {"close", 1, 19}, "Access denied", SAVED},
    // A longer file: its first 8 bytes are new when the cut fails.
    {"long", {"write", 1, 5}, "Access denied", {"ACCT.DAT=" + OLD + "tail"}},
    {"long", {"write", 2, 5}, "Access denied", {"ACCT.DAT=" + NEW + "tail"}},
    // A new account: open, create, device_info, write, close, rename.
    {"new", {"open", 1, 5}, "Access denied", NONE},
    {"new", {"create", 1, 5}, "Access denied", NONE},
    {"new", {"create", 1, 4}, "Too many open files", NONE},
    {"new", {"create", 1, 3}, "Invalid filename", NONE},
    {"new", {"device_info", 1, 6}, "Invalid file handle", NONE},
    {"new", {"write", 1, 5}, "Access denied", NONE},
    {"new", {"write", 1, 0, 1}, "Disk Full", NONE},
    {"new", {"write", 1, 0, 8}, "Disk Full", NONE},
    {"new", {"close", 1, 6}, "Invalid file handle", NONE},
    {"new", {"rename", 1, 5}, "Access denied", NONE},
    {"new", {"rename", 1, 2}, "File not found", NONE},
    // The temporary file cannot be removed after a failure: the stop names
    // the failure, and the file is left.
    {"new", {"write", 1, 0, 5, "remove", 1}, "Disk Full", {"ACCT.$$$=" + NEW.substr(0, 3)}},
    {"new", {"rename", 1, 2, 0, "remove", 1}, "File not found", {"ACCT.$$$=" + NEW}},
    // A file too short for an account: open, device_info, seek, close, then
    // create, device_info, write, close, remove, rename.
    {"short", {"seek", 1, 6}, "Invalid file handle", SHORT_KEPT},
    {"short", {"close", 1, 6}, "Invalid file handle", SHORT_KEPT},
    {"short", {"create", 1, 5}, "Access denied", SHORT_KEPT},
    {"short", {"write", 1, 0, 1}, "Disk Full", SHORT_KEPT},
    {"short", {"close", 2, 6}, "Invalid file handle", SHORT_KEPT},
    {"short", {"remove", 1, 5}, "Access denied", SHORT_KEPT},
    // Once the old file is removed, a failed rename leaves none: the old
    // one held no account either.
    {"short", {"rename", 1, 5}, "Access denied", NONE},
};

const FaultCase LOAD_FAULTS[] = {
    // get_attributes, open, device_info, read, close.
    {"account", {"get_attributes", 1, 2}, "", {"not found"}},
    {"account", {"get_attributes", 1, 3}, "", {"not found"}},
    {"account", {"get_attributes", 1, 21}, "Unknown Run-Time error : 021", {}},
    {"account", {"open", 1, 5}, "Access denied", {}},
    {"account", {"open", 1, 4}, "Too many open files", {}},
    {"account", {"open", 1, 2}, "File not found", {}},
    {"account", {"device_info", 1, 6}, "Invalid file handle", {}},
    {"account", {"read", 1, 5}, "Access denied", {}},
    {"account", {"read", 1, 0, 5}, "", {OLD}},
    {"account", {"read", 1, 6}, "Invalid file handle", {}},
    {"account", {"close", 1, 6}, "Invalid file handle", {}},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.fixture << ": " << c.fault.call << " #" << c.fault.nth << " error " << c.fault.error
        << " short by " << c.fault.short_by;
    if (!c.fault.then.empty()) *os << ", then " << c.fault.then << " #" << c.fault.then_nth;
}

class SaveFaults : public ::testing::TestWithParam<FaultCase> {};
class LoadFaults : public ::testing::TestWithParam<FaultCase> {};

void start_fault(const FaultCase& c) {
    dos_files::reset(fixture(c.fixture));
    fault = c.fault;
    calls_made = 0;
    then_made = 0;
    DOS_FILE_CALLS = FAULTY;
}

std::string expected_outcome(const FaultCase& c) {
    return *c.outcome ? std::string("stopped: ") + c.outcome : "returned";
}

TEST_P(SaveFaults, EndWithTheRightStopAndLeaveTheOldFileAsItWas) {
    const FaultCase& c = GetParam();
    start_fault(c);
    EXPECT_EQ(outcome_of([] { save("acct.dat", NEW); }), expected_outcome(c));
    EXPECT_GE(calls_made, c.fault.nth) << "the fault struck";
    EXPECT_EQ(dos_files::listing(), c.after);
    EXPECT_EQ(dos_files::open_handles(), 0u);
}

TEST_P(LoadFaults, EndWithTheRightStopAndChangeNothing) {
    const FaultCase& c = GetParam();
    start_fault(c);
    std::string loaded = "(stopped)";
    EXPECT_EQ(outcome_of([&] { loaded = load("acct.dat"); }), expected_outcome(c));
    EXPECT_GE(calls_made, c.fault.nth) << "the fault struck";
    if (!c.after.empty()) {
        EXPECT_EQ(loaded, c.after.front());
    }
    EXPECT_EQ(dos_files::listing(), KEPT);
    EXPECT_EQ(dos_files::open_handles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Dos, SaveFaults, ::testing::ValuesIn(SAVE_FAULTS));
INSTANTIATE_TEST_SUITE_P(Dos, LoadFaults, ::testing::ValuesIn(LOAD_FAULTS));

// --- A power cut at every call ---------------------------------------------

// Before every call of a save, and once it is done, a power cut in any of
// the states it could leave: the next load finds the old account, the new
// one or (only where there was no account) none, and the new one once the
// save is done; and
// a save after it leaves the one account file and nothing else.
TEST_F(DosFilesTest, APowerCutAtAnyCallOfASaveLeavesACompleteAccount) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        std::string old;  // what a load gave before the save
    };
    const Case cases[] = {
        {"an account", {{"ACCT.DAT", OLD}}, OLD},
        {"a longer file", {{"ACCT.DAT", OLD + "tail"}}, OLD},
        {"a new account", {}, "not found"},
        {"a file too short for an account", {{"ACCT.DAT", "abc"}}, "abc"},
        {"a temporary file a cut left", {{"ACCT.$$$", "junk"}}, "not found"},
    };
    const std::string NEWER = "\x11\x22\x33\x44\x55\x66\x77\x88";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dos_files::reset(c.before);
        int moments = 0;
        std::string at;
        auto cut_now = [&] {
            ++moments;
            dos_files::each_power_cut([&] {
                const std::string loaded = load("acct.dat");
                // Until the save is done, the old account may stay; where
                // there was none, there may still be none.
                const bool done = at == "the end";
                const bool fine =
                    loaded == NEW ||
                    (!done &&
                     (loaded == c.old || (c.old.size() != OLD.size() && loaded == "not found")));
                if (!fine) {
                    ADD_FAILURE() << "a cut before " << at << " loads \"" << loaded << '"';
                }
                EXPECT_EQ(outcome_of([&] { save("acct.dat", NEWER); }), "returned") << at;
                EXPECT_EQ(dos_files::listing(), Listing{"ACCT.DAT=" + NEWER}) << at;
            });
        };
        dos_files::on_each_call([&](const char* call) {
            at = call;
            cut_now();
        });
        EXPECT_EQ(outcome_of([] { save("acct.dat", NEW); }), "returned");
        dos_files::on_each_call({});
        at = "the end";
        cut_now();
        EXPECT_GE(moments, 7);
        EXPECT_EQ(dos_files::listing(), Listing{"ACCT.DAT=" + NEW});
    }
}

}  // namespace
