// How a save replaces the account file, on files kept in memory: the way it
// takes for each kind of file and owner, what it keeps (links, owner, group,
// mode), and a power cut at every call of a save losing nothing saved.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account_file.h"
#include "game_test_support.h"
#include "support/memory_files.h"

namespace {

using namespace game_test;
namespace mf = memory_files;

const std::string OLD = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
const std::string NEW(STAKED_10_30.begin(), STAKED_10_30.end());

class SaveTest : public GameTest {
  protected:
    void TearDown() override {
        mf::on_each_call(nullptr);
        mf::set_process(1000, 1000, 022);
        GameTest::TearDown();
    }

    // Saves 990, 970, 10, 30 as account "acct" and returns how it ended.
    static std::string save() {
        set_state("acct", 990, 970, 10, 30);
        start_test_console({}, [](int) { return 0; });
        return outcome_of(SAVE);
    }
};

// The names in a folder of the layer, with their bytes where the test looks.
std::string listing(std::string_view folder = ".") {
    std::string s;
    for (const auto& e : mf::list(folder)) s += std::string(e.name) + " ";
    return s;
}

struct Way {
    const char* label;
    uid_t euid;
    gid_t egid;
    std::vector<mf::Entry> entries;
    std::string outcome;
    bool in_place;        // written where it stands, not renamed
    std::string file;     // where the bytes are looked at, through links
    std::string bytes;    // what it holds afterwards
    std::string folders;  // the names in "." and in "keep", as listed
    mode_t mode;          // the file's mode, owner and group afterwards
    uid_t owner;
    gid_t group;
};

TEST_F(SaveTest, EachKindOfFileIsReplacedTheWayThatKeepsWhatARewriteKeeps) {
    using K = mf::Kind;
    const mf::Entry keep{"keep", K::folder};
    const std::vector<Way> ways = {
        {"a first save gets 0666 less the umask",
         1000,
         1000,
         {keep},
         "returned",
         false,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0644,
         1000,
         1000},
        {"a later save keeps the mode",
         1000,
         1000,
         {keep, {"acct.dat", K::file, OLD + "tail", 0600}},
         "returned",
         false,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0600,
         1000,
         1000},
        {"a link stays a link; its target is written in place",
         1000,
         1000,
         {keep, {"keep/acct.dat", K::file, OLD, 0640}, {"acct.dat", K::link, "keep/acct.dat"}},
         "returned",
         true,
         "keep/acct.dat",
         NEW,
         "acct.dat keep | acct.dat ",
         0640,
         1000,
         1000},
        {"a second hard link: written in place, cut to 8 bytes",
         1000,
         1000,
         {keep,
          {"acct.dat", K::file, OLD + "tail"},
          {"keep/other", K::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, "acct.dat"}},
         "returned",
         true,
         "keep/other",
         NEW,
         "acct.dat keep | other ",
         0644,
         1000,
         1000},
        {"root keeps another's owner, group and mode",
         0,
         0,
         {keep, {"acct.dat", K::file, OLD, 0640, 65534, 65534}},
         "returned",
         false,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0640,
         65534,
         65534},
        {"another's file that may be written: in place",
         1000,
         1000,
         {keep, {"acct.dat", K::file, OLD, 0666, 65534, 65534}},
         "returned",
         true,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0666,
         65534,
         65534},
        {"a group that cannot be given: in place",
         1000,
         1000,
         {keep, {"acct.dat", K::file, OLD, 0660, 1000, 2000}},
         "returned",
         true,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0660,
         1000,
         2000},
        {"a link's target in a folder that may not be written: in place",
         1000,
         1000,
         {{"keep", K::folder, "", 0555},
          {"keep/acct.dat", K::file, OLD, 0666},
          {"acct.dat", K::link, "keep/acct.dat"}},
         "returned",
         true,
         "keep/acct.dat",
         NEW,
         "acct.dat keep | acct.dat ",
         0666,
         1000,
         1000},
        {"a link's target in a folder that may be written but not read: in place",
         1000,
         1000,
         {{"keep", K::folder, "", 0333},
          {"keep/acct.dat", K::file, OLD, 0666},
          {"acct.dat", K::link, "keep/acct.dat"}},
         "returned",
         true,
         "keep/acct.dat",
         NEW,
         "acct.dat keep | acct.dat ",
         0666,
         1000,
         1000},
        {"a later save in a folder that cannot be flushed: in place",
         1000,
         1000,
         {{".", K::folder, "", 0333}, keep, {"acct.dat", K::file, OLD + "tail", 0600}},
         "returned",
         true,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0600,
         1000,
         1000},
        {"a first save in a folder that cannot be flushed: made by the rename",
         1000,
         1000,
         {{".", K::folder, "", 0333}, keep},
         "returned",
         false,
         "acct.dat",
         NEW,
         "acct.dat keep | ",
         0644,
         1000,
         1000},
        {"a working folder that may not be written",
         1000,
         1000,
         {{".", K::folder, "", 0555}, keep, {"acct.dat", K::file, OLD}},
         "stopped: Access denied",
         false,
         "acct.dat",
         OLD,
         "acct.dat keep | ",
         0644,
         1000,
         1000},
        {"a file that may not be written",
         1000,
         1000,
         {keep, {"acct.dat", K::file, OLD, 0444}},
         "stopped: Access denied",
         false,
         "acct.dat",
         OLD,
         "acct.dat keep | ",
         0444,
         1000,
         1000},
        {"a link's target that may not be written",
         1000,
         1000,
         {{"keep", K::folder, "", 0555},
          {"keep/acct.dat", K::file, OLD, 0444},
          {"acct.dat", K::link, "keep/acct.dat"}},
         "stopped: Access denied",
         false,
         "keep/acct.dat",
         OLD,
         "acct.dat keep | acct.dat ",
         0444,
         1000,
         1000},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.label);
        mf::set_process(w.euid, w.egid, 022);
        mf::reset(w.entries);
        std::vector<std::string> calls;
        mf::on_each_call([&](const char* call) { calls.push_back(call); });

        EXPECT_EQ(save(), w.outcome);

        mf::on_each_call(nullptr);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "pwrite") == 1, w.in_place);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "renameat"),
                  w.outcome == "returned" && !w.in_place ? 1 : 0);
        EXPECT_EQ(mf::file_at(w.file), w.bytes);
        EXPECT_EQ(listing() + "| " + listing("keep"), w.folders) << "a temporary file was left";
        struct stat info {};
        ASSERT_EQ(mf::CALLS.fstatat(AT_FDCWD, w.file.c_str(), &info, 0), 0);
        EXPECT_EQ(info.st_mode & 07777, w.mode);
        EXPECT_EQ(info.st_uid, w.owner);
        EXPECT_EQ(info.st_gid, w.group);
        EXPECT_EQ(mf::open_files(), 0u);
    }
}

// --- Shared folders -----------------------------------------------------------

// What a save does with the account file's entry.
enum class Done {
    followed,   // written in place through the link, where it leads
    in_place,   // written where it stands
    replaced,   // a new file under the name by the rename; other names as they were
    made,       // a new file where there was none
    denied,     // "Access denied", all as it was
    not_found,  // "File not found", all as it was: a link that leads nowhere
};

struct Rule {
    const char* label;
    mode_t folder;     // the working folder's mode; its owner is root
    uid_t euid;        // who plays
    mf::Kind kind;     // acct.dat: a file (with `linked`, of two names) or a link
    uid_t owner;       // of acct.dat
    bool linked;       // a file with a second name in keep/, or a link to keep/acct.dat
    Done save;         // what a save does
    std::string load;  // what a load of it gives: "found", "not found" or the stop
};

TEST_F(SaveTest, InASharedFolderOnlyTheKernelsRulesFollowOrWrite) {
    using K = mf::Kind;
    constexpr uid_t ME = 1000, OTHER = 65534, ROOT = 0;
    constexpr mode_t TMP = 01777, NOT_STICKY = 0777, GROUP_TMP = 01775, OWNERS = 01755;
    const std::string DENIED = "stopped: Access denied";
    const std::vector<Rule> rules = {
        {"another's link in /tmp", TMP, ME, K::link, OTHER, true, Done::denied, DENIED},
        {"another's link in /tmp, as root", TMP, ROOT, K::link, OTHER, true, Done::denied, DENIED},
        {"another's link leading nowhere", TMP, ME, K::link, OTHER, false, Done::denied, DENIED},
        {"my own link in /tmp", TMP, ME, K::link, ME, true, Done::followed, "found"},
        {"the folder owner's link", TMP, ME, K::link, ROOT, true, Done::followed, "found"},
        {"my own link leading nowhere", TMP, ME, K::link, ME, false, Done::not_found, "not found"},
        {"another's link, folder not sticky", NOT_STICKY, ME, K::link, OTHER, true, Done::followed,
         "found"},
        {"another's link, sticky folder only its group writes", GROUP_TMP, ME, K::link, OTHER, true,
         Done::followed, "found"},
        {"another's file in /tmp", TMP, ME, K::file, OTHER, false, Done::denied, "found"},
        {"another's file in /tmp, as root", TMP, ROOT, K::file, OTHER, false, Done::denied,
         "found"},
        {"another's file, sticky folder its group writes", GROUP_TMP, ME, K::file, OTHER, false,
         Done::denied, "found"},
        {"another's file, sticky folder only its owner writes", OWNERS, ME, K::file, OTHER, false,
         Done::in_place, "found"},
        {"another's file, folder not sticky", NOT_STICKY, ME, K::file, OTHER, false, Done::in_place,
         "found"},
        {"another's file, folder not sticky, as root", NOT_STICKY, ROOT, K::file, OTHER, false,
         Done::replaced, "found"},
        {"the folder owner's file in /tmp", TMP, ME, K::file, ROOT, false, Done::in_place, "found"},
        {"my own file in /tmp", TMP, ME, K::file, ME, false, Done::replaced, "found"},
        {"my own file of two names in /tmp", TMP, ME, K::file, ME, true, Done::replaced, "found"},
        {"root's file of two names in /tmp, as root", TMP, ROOT, K::file, ROOT, true,
         Done::replaced, "found"},
        {"the folder owner's file of two names in /tmp: not mine to give", TMP, ME, K::file, ROOT,
         true, Done::denied, "found"},
        {"my own file of two names, folder not sticky", NOT_STICKY, ME, K::file, ME, true,
         Done::in_place, "found"},
        {"no file yet in /tmp", TMP, ME, K::file, ME, false, Done::made, "found"},
    };
    for (const auto& r : rules) {
        SCOPED_TRACE(r.label);
        const bool none = r.save == Done::made;
        std::vector<mf::Entry> entries = {{".", K::folder, "", r.folder, ROOT, ROOT},
                                          {"keep", K::folder, "", 0777}};
        if (r.kind == K::link) {
            if (r.linked) entries.push_back({"keep/acct.dat", K::file, OLD, 0666, OTHER, OTHER});
            entries.push_back({"acct.dat", K::link, "keep/acct.dat", 0777, r.owner, r.owner});
        } else if (!none) {
            entries.push_back({"acct.dat", K::file, OLD, 0666, r.owner, r.owner});
            if (r.linked) entries.push_back({"keep/other", K::file, "", 0, 0, 0, "acct.dat"});
        }
        mf::set_process(r.euid, r.euid, 022);
        mf::reset(entries);
        const std::string before = listing() + "| " + listing("keep");
        std::vector<std::string> calls;
        mf::on_each_call([&](const char* call) { calls.push_back(call); });

        const std::string saved = save();

        mf::on_each_call(nullptr);
        const bool wrote = r.save != Done::denied && r.save != Done::not_found;
        EXPECT_EQ(saved, r.save == Done::denied      ? DENIED
                         : r.save == Done::not_found ? "stopped: File not found"
                                                     : "returned");
        const bool through = r.save == Done::followed || r.save == Done::in_place;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "pwrite"), through ? 1 : 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "renameat"), wrote && !through ? 1 : 0);
        const bool dangling = r.kind == K::link && !r.linked;
        EXPECT_EQ(mf::file_at("acct.dat"), wrote              ? std::optional(NEW)
                                           : none || dangling ? std::nullopt
                                                              : std::optional(OLD));
        // The other name, or the link's target, holds the save only where it
        // was written through.
        const char* other = r.kind == K::link ? "keep/acct.dat" : "keep/other";
        if (r.linked) {
            EXPECT_EQ(mf::file_at(other), through ? NEW : OLD);
        }
        EXPECT_EQ(listing() + "| " + listing("keep"), none ? "acct.dat keep | " : before)
            << "an entry was made, lost or left";
        struct stat info {};
        if (r.kind == K::link) {
            ASSERT_EQ(mf::CALLS.fstatat(AT_FDCWD, "acct.dat", &info, AT_SYMLINK_NOFOLLOW), 0);
            EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        } else if (!none) {
            ASSERT_EQ(mf::CALLS.fstatat(AT_FDCWD, "acct.dat", &info, 0), 0);
            EXPECT_EQ(info.st_uid, r.owner);
            EXPECT_EQ(info.st_mode & 07777, 0666u);
        }
        EXPECT_EQ(mf::open_files(), 0u);

        AccountBytes bytes{};
        std::size_t got = 0;
        bool found = false;
        const std::string loaded =
            outcome_of([&] { found = read_account_file("acct.dat", bytes, got); });
        EXPECT_EQ(loaded == "returned" ? found ? "found" : "not found" : loaded, r.load);
        EXPECT_EQ(mf::open_files(), 0u);
    }
}

// --- Opens --------------------------------------------------------------------

// The opens of a save or a load: the name and the flags of each.
std::vector<std::pair<std::string, int>> opens;

int recorded_openat(int dir, const char* name, int flags, mode_t mode) {
    opens.emplace_back(name, flags);
    return mf::CALLS.openat(dir, name, flags, mode);
}

// Every open of the working folder, the account file and the temporary file
// neither waits on a pipe, nor takes a terminal for the game's own, nor
// passes to a program the game starts; and only the open made for a link
// that was looked at follows one.
TEST_F(SaveTest, EveryOpenNeitherWaitsNorTakesATerminalNorPassesOnAndFollowsOnlyALinkLookedAt) {
    using K = mf::Kind;
    struct Layout {
        const char* label;
        std::vector<mf::Entry> entries;
        int following;  // opens of the account file that follow a link
    };
    const std::vector<Layout> layouts = {
        {"a first save", {}, 0},
        {"a file", {{"acct.dat", K::file, OLD}}, 0},
        {"a file of two names",
         {{"acct.dat", K::file, OLD}, {"other.dat", K::file, "", 0, 0, 0, "acct.dat"}},
         0},
        {"the player's link",
         {{"keep", K::folder},
          {"keep/acct.dat", K::file, OLD},
          {"acct.dat", K::link, "keep/acct.dat"}},
         1},
        {"a folder that may be written but not read",
         {{".", K::folder, "", 0333}, {"acct.dat", K::file, OLD}},
         0},
    };
    constexpr int NEVER_WAITS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (const auto& l : layouts) {
        for (const bool load : {false, true}) {
            SCOPED_TRACE(std::string(l.label) + (load ? ", load" : ", save"));
            mf::reset(l.entries);
            ACCOUNT_FILE_CALLS.openat = recorded_openat;
            opens.clear();
            if (load) {
                AccountBytes bytes{};
                std::size_t got = 0;
                outcome_of([&] { read_account_file("acct.dat", bytes, got); });
            } else {
                save();
            }
            EXPECT_GE(opens.size(), 2u);
            int following = 0;
            for (const auto& [name, flags] : opens) {
                EXPECT_EQ(flags & NEVER_WAITS, NEVER_WAITS) << name;
                if (name != "." && (flags & O_NOFOLLOW) == 0) ++following;
            }
            EXPECT_EQ(following, l.following);
        }
    }
}

// --- Power cuts ---------------------------------------------------------------

struct Cut {
    const char* label;
    std::vector<mf::Entry> entries;
    std::vector<std::string> names;  // every name the account is read under
    std::optional<std::string> old;  // what it held before the save, if anything
    uid_t euid = 1000;               // who saves
    // What the new bytes must come with: the file's mode, owner and group.
    mode_t mode = 0644;
    uid_t owner = 1000;
    gid_t group = 1000;
};

TEST_F(SaveTest, APowerCutAtAnyCallLeavesTheOldOrTheNewBytesAndAfterTheSaveTheNew) {
    const std::vector<Cut> cuts = {
        {"a first save", {}, {"acct.dat"}, std::nullopt},
        {"a later save", {{"acct.dat", mf::Kind::file, OLD + "tail"}}, {"acct.dat"}, OLD + "tail"},
        {"a save through a link",
         {{"keep", mf::Kind::folder},
          {"keep/acct.dat", mf::Kind::file, OLD},
          {"acct.dat", mf::Kind::link, "keep/acct.dat"}},
         {"acct.dat", "keep/acct.dat"},
         OLD},
        {"a save in place",
         {{"acct.dat", mf::Kind::file, OLD + "tail"},
          {"other.dat", mf::Kind::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, "acct.dat"}},
         {"acct.dat", "other.dat"},
         OLD + "tail"},
        {"a second hard link in a shared folder, replaced",
         {{".", mf::Kind::folder, "", 01777, 0, 0},
          {"keep", mf::Kind::folder},
          {"acct.dat", mf::Kind::file, OLD + "tail"},
          {"keep/other", mf::Kind::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, "acct.dat"}},
         {"acct.dat"},
         OLD + "tail"},
        {"root saving another's file",
         {{"acct.dat", mf::Kind::file, OLD, 0640, 65534, 65534}},
         {"acct.dat"},
         OLD,
         0,
         0640,
         65534,
         65534},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.label);
        mf::set_process(c.euid, c.euid, 022);
        mf::reset(c.entries);
        int points = 0, states = 0;
        std::vector<std::string> bad;
        // What a load finds: the first 8 bytes of a file of 8 bytes or more.
        auto loads = [](std::optional<std::string> bytes) -> std::optional<std::string> {
            if (!bytes || bytes->size() < 8) return std::nullopt;
            return bytes->substr(0, 8);
        };
        auto check = [&](const char* at, bool returned) {
            ++points;
            mf::each_power_cut([&] {
                ++states;
                for (const auto& name : c.names) {
                    auto now = mf::file_at(name);
                    const bool was_old = c.old ? loads(now) == loads(c.old) : !now;
                    if (loads(now) == NEW) {
                        // The new bytes never come without the file's own
                        // mode, owner and group.
                        struct stat info {};
                        if (mf::CALLS.fstatat(AT_FDCWD, name.c_str(), &info, 0) == 0 &&
                            (info.st_mode & 07777) == c.mode && info.st_uid == c.owner &&
                            info.st_gid == c.group) {
                            continue;
                        }
                        bad.push_back(name + " holds the new bytes with another mode or owner " +
                                      "after a cut " + at);
                        continue;
                    }
                    if (!returned && was_old) continue;
                    bad.push_back(name + " holds " +
                                  (now ? std::to_string(now->size()) + " bytes" : "nothing") +
                                  " after a cut " + at);
                }
            });
        };
        mf::on_each_call(
            [&](const char* call) { check((std::string("before ") + call).c_str(), false); });
        EXPECT_EQ(save(), "returned");
        mf::on_each_call(nullptr);
        check("once the save had returned", true);

        EXPECT_TRUE(bad.empty()) << bad.size() << " bad states, the first: " << bad.front();
        EXPECT_GT(states, points) << "no call left anything unflushed";
    }
}

}  // namespace
