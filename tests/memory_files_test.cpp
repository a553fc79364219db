// The in-memory file layer: the calls behave as the system's do on the cases
// the save and the load meet, a whole save and load run on it without a real
// file, and a power cut loses exactly what was not flushed.
#include "support/memory_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "game_test_support.h"
#include "shell/menu.h"

namespace {

using namespace game_test;
namespace mf = memory_files;

// The process identity, the umask and the call hook belong to the memory file layer, not to a
// test, so they would carry over into the next test if they were not put back here.
class MemoryFilesTest : public GameTest {
  protected:
    void TearDown() override {
        // A hook may hold references to a test's locals, as the vector of call names in the match
        // test below, and those are gone once the test body ends. It is therefore dropped before
        // anything else is torn down.
        mf::on_each_call(nullptr);
        mf::set_process(1000, 1000, 022);
        GameTest::TearDown();
    }
};

// The name is followed by a space even at the end, so an expected list reads "alice.dat d.dat "
// with the last space included. The order is the one the layer lists in.
std::string names(const std::vector<mf::Listed>& listed) {
    std::string s;
    for (const auto& e : listed) s += std::string(e.name) + " ";
    return s;
}

// A call's result: "ok", a number read or written, or the name of the error.
std::string result(long r) {
    // Zero gives "ok" and a positive count gives its digits, so a read of 8 bytes compares as "8".
    // errno is looked at for a negative result only, since a call that succeeds does not set it to
    // anything useful.
    if (r >= 0) return r == 0 ? "ok" : std::to_string(r);
    switch (errno) {
        case ENOENT:
            return "ENOENT";
        case EEXIST:
            return "EEXIST";
        case EACCES:
            return "EACCES";
        case EPERM:
            return "EPERM";
        case EISDIR:
            return "EISDIR";
        case ENOTDIR:
            return "ENOTDIR";
        case ELOOP:
            return "ELOOP";
        case EINVAL:
            return "EINVAL";
        case EXDEV:
            return "EXDEV";
        case EBADF:
            return "EBADF";
        default:
            return "errno " + std::to_string(errno);
    }
}

// Opens `path` in the working folder and closes it again: "ok" or the error.
long opens(const char* path, int flags) {
    // The mode 0600 matters only when the flags hold O_CREAT. After a failed open there is nothing
    // to close, and the negative result goes back with errno still that of the open.
    int fd = mf::CALLS.openat(AT_FDCWD, path, flags, 0600);
    return fd < 0 ? fd : mf::CALLS.close(fd);
}

TEST_F(MemoryFilesTest, CallsBehaveAsTheSystemsOnTheCasesOfASave) {
    const auto& c = mf::CALLS;
    struct Case {
        const char* label;
        std::function<long()> call;
        std::string expected;
    };
    // Calls on an open descriptor of `path`.
    auto on = [&](const char* path, int flags, auto call) -> long {
        // No flags passed here hold O_CREAT, so the mode can be 0. The result is taken before the
        // close, and the caller reads errno after it, so a close that succeeds has to leave errno
        // alone.
        int fd = c.openat(AT_FDCWD, path, flags, 0);
        long r = call(fd);
        c.close(fd);
        return r;
    };
    // The table holds calls that have not run yet. They run one by one in the loop below, after
    // the files they name have been laid out afresh.
    const std::vector<Case> cases = {
        {"an exclusive create of a name taken",
         [&] { return opens("a.dat", O_WRONLY | O_CREAT | O_EXCL); }, "EEXIST"},
        {"an exclusive create of a dangling link's name",
         [&] { return opens("dangling", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW); }, "EEXIST"},
        {"no following the last link", [&] { return opens("link", O_RDONLY | O_NOFOLLOW); },
         "ELOOP"},
        {"a dangling link opened without a create", [&] { return opens("dangling", O_WRONLY); },
         "ENOENT"},
        {"a read through a link",
         [&] {
             // The link leads to keep/a.dat with its 8 bytes, and the buffer has room for 16, so
             // the count shows the file's length and not the buffer's.
             return on("link", O_RDONLY, [&](int fd) {
                 char b[16];
                 return c.read(fd, b, sizeof b);
             });
         },
         "8"},
        {"the link itself, named and not followed",
         [&] {
             return on("link", O_PATH | O_NOFOLLOW | O_CLOEXEC, [&](int fd) {
                 struct stat info {};
                 long r = c.fstat(fd, &info);
                 // O_PATH with O_NOFOLLOW gives a descriptor of the link itself. The owner's
                 // number serves as the result, hence the expected "1000", while -2 marks an entry
                 // that turned out not to be a link.
                 return r != 0 ? r : S_ISLNK(info.st_mode) ? long{info.st_uid} : -2;
             });
         },
         "1000"},
        {"a link read on its own descriptor",
         [&] {
             return on("link", O_PATH | O_NOFOLLOW, [&](int fd) {
                 char target[64];
                 long n = c.readlinkat(fd, "", target, sizeof target);
                 // readlinkat writes no closing NUL, so the text is built from the 10 characters
                 // of "keep/a.dat". A match becomes 0 and reads as "ok"; anything else passes the
                 // raw count or the error on.
                 return n == 10 && std::string(target, 10) == "keep/a.dat" ? 0 : n;
             });
         },
         "ok"},
        {"a link's target cut to the room given",
         [&] {
             char target[4];
             // The target has 10 characters and the buffer 4. The call fills the buffer and
             // returns 4 without an error, so a caller sees a cut target only by a count equal to
             // the room it gave.
             return c.readlinkat(AT_FDCWD, "link", target, sizeof target);
         },
         "4"},
        {"a file read as a link",
         [&] {
             char target[4];
             return c.readlinkat(AT_FDCWD, "a.dat", target, sizeof target);
         },
         "EINVAL"},
        {"a file named only cannot be read",
         [&] {
             return on("a.dat", O_PATH | O_NOFOLLOW, [&](int fd) {
                 char b[8];
                 // A descriptor opened with O_PATH names a file without opening its contents, so
                 // the read fails on the descriptor, whatever the file's own mode allows.
                 return c.read(fd, b, sizeof b);
             });
         },
         "EBADF"},
        {"a name relative to a folder's descriptor",
         [&] {
             return on("keep", O_PATH | O_DIRECTORY, [&](int dir) {
                 // The same name exists in the working folder too, so the name has to be looked up
                 // from the descriptor of "keep" for the right file to be read.
                 int fd = c.openat(dir, "a.dat", O_RDONLY | O_NOFOLLOW, 0);
                 char b[16];
                 long r = fd < 0 ? fd : c.read(fd, b, sizeof b);
                 if (fd >= 0) c.close(fd);
                 return r;
             });
         },
         "8"},
        {"the folder above, named",
         [&] {
             return on("keep", O_PATH | O_DIRECTORY, [&](int dir) {
                 int fd = c.openat(dir, "..", O_PATH | O_NOFOLLOW, 0);
                 struct stat info {};
                 long r = fd < 0 ? fd : c.fstat(fd, &info);
                 if (fd >= 0) c.close(fd);
                 // The inode number is the result here: the expected "1" is that of the working
                 // folder, which lies above "keep". An error from the open or fstat is passed on
                 // instead.
                 return r != 0 ? r : static_cast<long>(info.st_ino);
             });
         },
         "1"},
        {"a create in a folder that may not be written",
         [&] { return opens("shut/new", O_WRONLY | O_CREAT | O_EXCL); }, "EACCES"},
        {"a write of a file in that folder", [&] { return opens("shut/open.dat", O_WRONLY); },
         "ok"},
        {"a write of a file that may not be written", [&] { return opens("ro.dat", O_WRONLY); },
         "EACCES"},
        {"a folder opened to write", [&] { return opens("keep", O_WRONLY); }, "EISDIR"},
        {"a file opened as a folder", [&] { return opens("a.dat", O_RDONLY | O_DIRECTORY); },
         "ENOTDIR"},
        {"a folder that may not be read", [&] { return opens("blind", O_RDONLY | O_DIRECTORY); },
         "EACCES"},
        {"the flush of a folder only named",
         [&] { return on("blind", O_PATH | O_DIRECTORY, [&](int dir) { return c.fsync(dir); }); },
         "EBADF"},
        {"a rename over a folder", [&] { return c.renameat(AT_FDCWD, "a.dat", AT_FDCWD, "keep"); },
         "EISDIR"},
        {"a rename between folders",
         [&] { return c.renameat(AT_FDCWD, "a.dat", AT_FDCWD, "keep/a.dat"); }, "EXDEV"},
        {"an unlink of a folder", [&] { return c.unlinkat(AT_FDCWD, "keep", 0); }, "EISDIR"},
        {"a rename over another's entry in a sticky folder",
         [&] { return c.renameat(AT_FDCWD, "tmp/mine", AT_FDCWD, "tmp/theirs"); }, "EPERM"},
        {"an unlink of another's entry in a sticky folder",
         [&] { return c.unlinkat(AT_FDCWD, "tmp/theirs", 0); }, "EPERM"},
        {"giving a file away",
         [&] { return on("a.dat", O_WRONLY, [&](int fd) { return c.fchown(fd, 0, 1000); }); },
         "EPERM"},
        {"a mode of another's file",
         [&] { return on("theirs.dat", O_WRONLY, [&](int fd) { return c.fchmod(fd, 0600); }); },
         "EPERM"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        // Laid out again for each case, since a create or rename that wrongly succeeded would
        // change the next one's files. Mode 0555 forbids new names in a folder, 0333 allows
        // writing and searching but not reading, and 01777 is a sticky folder, where an entry may
        // be replaced or removed by its owner or the folder's, here 65534 and 0, but not by the
        // process.
        mf::reset({{"a.dat", mf::Kind::file, "12345678"},
                   {"keep", mf::Kind::folder},
                   {"keep/a.dat", mf::Kind::file, "abcdefgh"},
                   {"link", mf::Kind::link, "keep/a.dat"},
                   {"dangling", mf::Kind::link, "nowhere"},
                   {"shut", mf::Kind::folder, "", 0555},
                   {"shut/open.dat", mf::Kind::file, "", 0666},
                   {"blind", mf::Kind::folder, "", 0333},
                   {"ro.dat", mf::Kind::file, "", 0444},
                   {"theirs.dat", mf::Kind::file, "", 0666, 65534, 65534},
                   {"tmp", mf::Kind::folder, "", 01777, 0, 0},
                   {"tmp/mine", mf::Kind::file},
                   {"tmp/theirs", mf::Kind::file, "", 0666, 65534, 65534}});
        EXPECT_EQ(result(k.call()), k.expected);
        // A descriptor left open by a case, or by a call that failed halfway, shows here under
        // that case's label.
        EXPECT_EQ(mf::open_files(), 0u);
    }
}

TEST_F(MemoryFilesTest, HardLinksAndLinksShareTheirFile) {
    // The last field of b.dat makes it a second name of a.dat rather than a file of its own.
    mf::reset({{"a.dat", mf::Kind::file, "12345678"},
               {"b.dat", mf::Kind::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, "a.dat"},
               {"keep", mf::Kind::folder},
               {"keep/c.dat", mf::Kind::file, "old"},
               {"up", mf::Kind::link, "../c.dat"}});
    int fd = mf::CALLS.openat(AT_FDCWD, "b.dat", O_WRONLY, 0);
    // Without O_TRUNC the eight bytes stay, and two are replaced from offset 0: "12345678" becomes
    // "AB345678", seen through the other name.
    EXPECT_EQ(mf::CALLS.pwrite(fd, "AB", 2, 0), 2);
    EXPECT_EQ(mf::CALLS.close(fd), 0);
    EXPECT_EQ(mf::file_at("a.dat"), "AB345678");
    struct stat info {};
    EXPECT_EQ(mf::stat_at("a.dat", &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
    // A link's target counts from the link's folder, ".." of the root is the root.
    EXPECT_EQ(mf::file_at("keep/../up"), std::nullopt);
    // Two links in a row: top leads to keep/up, whose target c.dat counts from "keep" and so
    // reaches keep/c.dat. Counted from the root it would find nothing.
    mf::reset({{"keep", mf::Kind::folder},
               {"keep/c.dat", mf::Kind::file, "old"},
               {"keep/up", mf::Kind::link, "c.dat"},
               {"top", mf::Kind::link, "keep/up"}});
    EXPECT_EQ(mf::file_at("top"), "old");
    EXPECT_EQ(names(mf::list("keep")), "c.dat up ");
}

TEST_F(MemoryFilesTest, AMatchSavesAndLoadsWithoutARealFile) {
    // This umask differs from the 022 that TearDown sets, and the mode expected of the saved file,
    // 0640, holds none of the bits it takes away.
    mf::set_process(1000, 1000, 027);
    // A folder whose name ends like an account file's: it must still be there, and still a folder,
    // after the save and the load.
    mf::reset({{"d.dat", mf::Kind::folder}});
    std::vector<std::string> calls;
    mf::on_each_call([&](const char* call) { calls.push_back(call); });
    // The keys give the name, raise the stake to 10, start the hand and leave in the middle of it.
    // The draw #2 is the computer's stake of 30, and K and 5 are the first two cards.
    start("alice\r84x", "#2 K 5");
    EXPECT_EQ(outcome_of(NEWGAME), "ended 0");
    // The second run enters the same name and leaves while betting. Its one draw is the computer's
    // new stake.
    start("alice\rx", "#0");
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");

    // The stake of 10 had left the player's 1000 before the save, so 990 is what comes back.
    EXPECT_EQ(TOTAL_PLAYER, 990);
    EXPECT_FALSE(calls.empty());
    const auto listed = mf::list();
    // An assertion that stops the test, because the lines below index the first two entries.
    ASSERT_EQ(names(listed), "alice.dat d.dat ");
    EXPECT_EQ(listed[0].kind, mf::Kind::file);
    // Four numbers of 16 bits: both sides' money, then both stakes.
    EXPECT_EQ(listed[0].size, 8u);
    EXPECT_EQ(Bytes(listed[0].bytes.begin(), listed[0].bytes.end()), STAKED_10_30);
    EXPECT_EQ(listed[0].mode, 0640u);
    EXPECT_EQ(listed[1].kind, mf::Kind::folder);
    EXPECT_EQ(mf::open_files(), 0u);
    EXPECT_TRUE(folder_names().empty()) << "a real file was made";
}

// Every state a power cut could leave, as the account file's bytes ("-" for none).
std::set<std::string> cuts() {
    std::set<std::string> seen;
    // The callback looks at the files as one possible cut would leave them. The set drops repeats,
    // and "-" keeps a missing file apart from an empty one, which gives "".
    mf::each_power_cut([&] { seen.insert(mf::file_at("a.dat").value_or("-")); });
    return seen;
}

TEST_F(MemoryFilesTest, APowerCutLosesWhatWasNotFlushed) {
    mf::reset({{"a.dat", mf::Kind::file, "old"}});
    const auto& c = mf::CALLS;
    // O_TRUNC is a change of its own that can be lost, so even before a write there are two
    // outcomes.
    int fd = c.openat(AT_FDCWD, "a.dat", O_WRONLY | O_TRUNC, 0);
    EXPECT_EQ(cuts(), (std::set<std::string>{"old", ""}));
    c.write(fd, "new", 3);
    // Kept or lost, the cut and the write: the old bytes, none, or the new ones.
    EXPECT_EQ(cuts(), (std::set<std::string>{"old", "", "new"}));
    // The flush settles the truncation and the write together. The name a.dat was there from the
    // start, so no flush of the folder is needed for it.
    c.fsync(fd);
    EXPECT_EQ(mf::unflushed(), 0u);
    EXPECT_EQ(cuts(), std::set<std::string>{"new"});
    c.close(fd);

    // A new name stays only once its folder is flushed.
    fd = c.openat(AT_FDCWD, "b.tmp", O_WRONLY | O_CREAT | O_EXCL, 0600);
    c.write(fd, "b", 1);
    c.fsync(fd);
    c.close(fd);
    // The bytes of b.tmp were flushed before the rename, so a cut leaves the whole old file or the
    // whole new one. Renamed before that flush, the name could come to stand for a file without
    // its bytes.
    c.renameat(AT_FDCWD, "b.tmp", AT_FDCWD, "a.dat");
    EXPECT_EQ(cuts(), (std::set<std::string>{"new", "b"}));
    // Opened with O_RDONLY and not O_PATH, since a descriptor that only names the folder fails the
    // flush with EBADF, as the table of calls above shows.
    int folder = c.openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY, 0);
    c.fsync(folder);
    c.close(folder);
    EXPECT_EQ(cuts(), std::set<std::string>{"b"});
    EXPECT_EQ(names(mf::list()), "a.dat ");
}

}  // namespace
