// How a save replaces the account file, on files kept in memory: the way it
// takes for each kind of file and owner, what it keeps (links, owner, group,
// mode), and a power cut at every call of a save losing nothing saved.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
         {{"keep", K::folder, "", 0300},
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
         {{".", K::folder, "", 0300}, keep, {"acct.dat", K::file, OLD + "tail", 0600}},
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
         {{".", K::folder, "", 0300}, keep},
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
        ASSERT_EQ(mf::stat_at(w.file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, w.mode);
        EXPECT_EQ(info.st_uid, w.owner);
        EXPECT_EQ(info.st_gid, w.group);
        EXPECT_EQ(mf::open_files(), 0u);
    }
}

// --- The way to the file ----------------------------------------------------

// What a save does with the account file's entry.
enum class Done {
    followed,   // written in place through the links, where they lead
    in_place,   // written where it stands
    replaced,   // a new file under the name by the rename; other names as they were
    made,       // a new file where there was none
    denied,     // "Access denied", all as it was
    not_found,  // "File not found", all as it was: a link that leads nowhere
};

struct Rule {
    const char* label;
    uid_t euid;          // who plays
    mode_t folder;       // the working folder's mode
    uid_t folder_owner;  // and owner (PROCESS_ID: the player)
    std::vector<mf::Entry> entries;
    Done save;                     // what a save of acct.dat does
    const char* saved_at;          // the file that then holds the save, through links
    bool found;                    // whether a load finds an account afterwards
    uid_t owner = mf::PROCESS_ID;  // the owner the replaced or made file has (PROCESS_ID: any)
    mode_t mode = 0;               // and its mode (0: any)
};

// One entry of the layer as it stands.
struct Seen {
    mf::Kind kind;
    std::string bytes;
    mode_t mode;
    uid_t owner;
};

// Every entry of the layer, by its path.
std::map<std::string, Seen> tree() {
    std::map<std::string, Seen> seen;
    std::vector<std::string> folders = {"."};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        for (const auto& e : mf::list(folder)) {
            std::string path =
                folder == "." ? std::string(e.name) : folder + "/" + std::string(e.name);
            seen[path] = {e.kind, std::string(e.bytes), e.mode, e.owner};
            if (e.kind == mf::Kind::folder) folders.push_back(path);
        }
    }
    return seen;
}

ino_t inode(const std::string& path, bool follow) {
    struct stat info {};
    return mf::stat_at(path, &info, follow) == 0 ? info.st_ino : 0;
}

// The rule for every step from the working folder to the file, as a table:
// the kind and owner of each link, folder and file on the way, and the
// owner, sticky, group-write and others-write bits of the folders that hold
// them, against what a save and a load do. The layer keeps none of the
// kernel's protected_* rules, so what is refused here the game refuses by
// its own checks.
TEST_F(SaveTest, EveryStepOfTheWayIsJudgedByTheFolderThatHoldsIt) {
    using K = mf::Kind;
    constexpr uid_t ME = 1000, OTHER = 65534, ROOT = 0, P = mf::PROCESS_ID;
    constexpr mode_t MINE = 0755, TMP = 01777, GROUP_TMP = 01775, OWNERS = 01755, OPEN = 0777;
    auto file = [](const char* path, uid_t owner = mf::PROCESS_ID) {
        return mf::Entry{path, K::file, OLD, 0666, owner, owner};
    };
    auto link = [](const char* path, const char* to, uid_t owner = mf::PROCESS_ID) {
        return mf::Entry{path, K::link, to, 0777, owner, owner};
    };
    auto folder = [](const char* path, mode_t mode, uid_t owner = mf::PROCESS_ID) {
        return mf::Entry{path, K::folder, "", mode, owner, owner};
    };
    auto name = [](const char* path, const char* same_as) {
        return mf::Entry{path, K::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, same_as};
    };
    // The player's own folder and file, and a sticky folder everyone may write.
    const mf::Entry keep = folder("keep", 0755), kept = file("keep/acct.dat");
    const mf::Entry pub = folder("pub", TMP, ROOT);
    const auto to_keep = [&](uid_t owner) {
        return std::vector<mf::Entry>{keep, kept, link("acct.dat", "keep/acct.dat", owner)};
    };
    const auto D = Done::denied, F = Done::followed, I = Done::in_place, R = Done::replaced;
    std::vector<Rule> rules = {
        // A link in the working folder.
        {"my link in my folder", ME, MINE, P, to_keep(P), F, "keep/acct.dat", true},
        // Anyone who may write another folder can move a link of mine or
        // root's from there into /tmp: none there is followed.
        {"my link in /tmp", ME, TMP, ROOT, to_keep(P), D, "", false},
        {"root's link in /tmp", ME, TMP, ROOT, to_keep(ROOT), D, "", false},
        {"root's link in /tmp, as root", ROOT, TMP, ROOT, to_keep(ROOT), D, "", false},
        {"another's link in /tmp", ME, TMP, ROOT, to_keep(OTHER), D, "", false},
        {"another's link in /tmp, as root", ROOT, TMP, ROOT, to_keep(OTHER), D, "", false},
        {"a group member's link in a sticky folder its group may write", ME, GROUP_TMP, ROOT,
         to_keep(OTHER), D, "", false},
        {"another's link in a folder others may write, not sticky", ME, OPEN, ROOT, to_keep(OTHER),
         D, "", false},
        {"my link in a folder others may write, not sticky", ME, OPEN, ROOT, to_keep(P), D, "",
         false},
        {"another's link in their folder, as root", ROOT, MINE, OTHER, to_keep(OTHER), D, "",
         false},
        {"another's link in their sticky folder, as root", ROOT, TMP, OTHER, to_keep(OTHER), D, "",
         false},
        {"another's link in my folder", ME, MINE, P, to_keep(OTHER), D, "", false},
        {"root's link of two names in /tmp, as root",
         ROOT,
         TMP,
         ROOT,
         {keep, kept, link("acct.dat", "keep/acct.dat", ROOT), name("keep/alias", "acct.dat")},
         D,
         "",
         false},
        {"my link of two names in my folder",
         ME,
         MINE,
         P,
         {keep, kept, link("acct.dat", "keep/acct.dat"), name("keep/alias", "acct.dat")},
         D,
         "",
         false},
        // Where the link leads.
        {"my link into a folder others may write",
         ME,
         MINE,
         P,
         {folder("open", OPEN, ROOT), file("open/acct.dat"), link("acct.dat", "open/acct.dat")},
         D,
         "",
         false},
        {"my link into a folder another owns",
         ME,
         MINE,
         P,
         {folder("theirs", 0755, OTHER), file("theirs/acct.dat"),
          link("acct.dat", "theirs/acct.dat")},
         D,
         "",
         false},
        {"my link to another's file in /tmp",
         ME,
         MINE,
         P,
         {pub, file("pub/acct.dat", OTHER), link("acct.dat", "pub/acct.dat")},
         D,
         "",
         false},
        {"my link to my file in /tmp",
         ME,
         MINE,
         P,
         {pub, file("pub/acct.dat"), link("acct.dat", "pub/acct.dat")},
         F,
         "pub/acct.dat",
         true},
        {"my link to my file of two names in /tmp: the link is replaced",
         ME,
         MINE,
         P,
         {pub, file("pub/acct.dat"), name("pub/other", "pub/acct.dat"),
          link("acct.dat", "pub/acct.dat")},
         R,
         "acct.dat",
         true,
         ME},
        {"my link to root's file in /tmp: the link is replaced",
         ME,
         MINE,
         P,
         {pub, file("pub/acct.dat", ROOT), link("acct.dat", "pub/acct.dat")},
         R,
         "acct.dat",
         true,
         ME},
        {"my link up and down again",
         ME,
         MINE,
         P,
         {keep, kept, link("acct.dat", "keep/../keep/./acct.dat")},
         F,
         "keep/acct.dat",
         true},
        {"my absolute link",
         ME,
         MINE,
         P,
         {keep, kept, link("acct.dat", "/keep/acct.dat")},
         F,
         "keep/acct.dat",
         true},
        {"my link leading nowhere",
         ME,
         MINE,
         P,
         {keep, link("acct.dat", "keep/none.dat")},
         Done::not_found,
         "",
         false},
        {"my link through a file",
         ME,
         MINE,
         P,
         {keep, kept, link("acct.dat", "keep/acct.dat/x")},
         Done::not_found,
         "",
         false},
        {"another's link leading nowhere in /tmp",
         ME,
         TMP,
         ROOT,
         {keep, link("acct.dat", "keep/none.dat", OTHER)},
         D,
         "",
         false},
        {"my link to a folder", ME, MINE, P, {keep, link("acct.dat", "keep/")}, D, "", false},
        {"my link to itself", ME, MINE, P, {link("acct.dat", "acct.dat")}, D, "", false},
        {"my link to nothing in a folder others may write",
         ME,
         MINE,
         P,
         {folder("open", OPEN, ROOT), link("acct.dat", "open/acct.dat")},
         D,
         "",
         false},
        // Chains, and links in the middle of the way.
        {"my chain through my folders",
         ME,
         MINE,
         P,
         {keep, folder("end", 0700), file("end/acct.dat"), link("keep/next", "../end/acct.dat"),
          link("acct.dat", "keep/next")},
         F,
         "end/acct.dat",
         true},
        {"my chain through another's link in /tmp",
         ME,
         MINE,
         P,
         {keep, kept, pub, link("pub/next", "../keep/acct.dat", OTHER),
          link("acct.dat", "pub/next")},
         D,
         "",
         false},
        {"my chain through another's link in /tmp, as root",
         ROOT,
         MINE,
         P,
         {keep, kept, pub, link("pub/next", "../keep/acct.dat", OTHER),
          link("acct.dat", "pub/next")},
         D,
         "",
         false},
        {"another's folder link in the middle, in /tmp, as root",
         ROOT,
         MINE,
         P,
         {keep, kept, pub, link("pub/nd", "../keep", OTHER), link("acct.dat", "pub/nd/acct.dat")},
         D,
         "",
         false},
        {"my folder link in the middle, in /tmp",
         ME,
         MINE,
         P,
         {keep, kept, pub, link("pub/nd", "../keep"), link("acct.dat", "pub/nd/acct.dat")},
         D,
         "",
         false},
        // A file in the working folder.
        {"my file in my folder", ME, MINE, P, {keep, file("acct.dat")}, R, "acct.dat", true, ME},
        {"my file of two names in my folder",
         ME,
         MINE,
         P,
         {keep, file("acct.dat"), name("keep/other", "acct.dat")},
         I,
         "acct.dat",
         true},
        {"another's file in my folder",
         ME,
         MINE,
         P,
         {keep, file("acct.dat", OTHER)},
         I,
         "acct.dat",
         true},
        {"another's file in my folder, as root",
         ROOT,
         MINE,
         P,
         {keep, file("acct.dat", OTHER)},
         R,
         "acct.dat",
         true,
         OTHER},
        {"another's file in a sticky folder only its owner writes",
         ME,
         OWNERS,
         ROOT,
         {keep, file("acct.dat", OTHER)},
         I,
         "acct.dat",
         true},
        {"my file in /tmp", ME, TMP, ROOT, {keep, file("acct.dat")}, R, "acct.dat", true, ME},
        {"my file of two names in /tmp",
         ME,
         TMP,
         ROOT,
         {keep, file("acct.dat"), name("keep/other", "acct.dat")},
         R,
         "acct.dat",
         true,
         ME},
        {"root's file in /tmp: not mine to replace",
         ME,
         TMP,
         ROOT,
         {keep, file("acct.dat", ROOT)},
         D,
         "",
         true},
        {"root's file of two names in /tmp, as root",
         ROOT,
         TMP,
         ROOT,
         {keep, file("acct.dat"), name("keep/other", "acct.dat")},
         R,
         "acct.dat",
         true,
         ROOT},
        {"another's file in /tmp", ME, TMP, ROOT, {keep, file("acct.dat", OTHER)}, D, "", true},
        {"another's file in /tmp, as root",
         ROOT,
         TMP,
         ROOT,
         {keep, file("acct.dat", OTHER)},
         R,
         "acct.dat",
         true,
         OTHER},
        {"another's file in a sticky folder its group may write",
         ME,
         GROUP_TMP,
         ROOT,
         {keep, file("acct.dat", OTHER)},
         D,
         "",
         true},
        {"another's file in a folder others may write, not sticky",
         ME,
         OPEN,
         ROOT,
         {keep, file("acct.dat", OTHER)},
         R,
         "acct.dat",
         true,
         ME},
        {"another's set-user-id file in a folder others may write: mine, without the bit",
         ME,
         OPEN,
         ROOT,
         {keep, {"acct.dat", K::file, OLD, 04666, OTHER, OTHER}},
         R,
         "acct.dat",
         true,
         ME,
         0666},
        {"another's file in a folder others may write, not sticky, as root",
         ROOT,
         OPEN,
         ROOT,
         {keep, file("acct.dat", OTHER)},
         R,
         "acct.dat",
         true,
         OTHER},
        {"my file of two names in a folder others may write, not sticky",
         ME,
         OPEN,
         ROOT,
         {keep, file("acct.dat"), name("keep/other", "acct.dat")},
         R,
         "acct.dat",
         true,
         ME},
        {"root's file of two names in a folder another owns, as root",
         ROOT,
         MINE,
         OTHER,
         {keep, file("acct.dat"), name("keep/other", "acct.dat")},
         R,
         "acct.dat",
         true,
         ROOT},
        {"a second name of root's set-id file in /tmp, as root: root's, without the bits",
         ROOT,
         TMP,
         ROOT,
         {keep, {"keep/tool", K::file, OLD, 06755, ROOT, ROOT}, name("acct.dat", "keep/tool")},
         R,
         "acct.dat",
         true,
         ROOT,
         0755},
        {"a second name of root's set-id file in a folder another owns, as root: without the bits",
         ROOT,
         MINE,
         OTHER,
         {keep, {"keep/tool", K::file, OLD, 06755, ROOT, ROOT}, name("acct.dat", "keep/tool")},
         R,
         "acct.dat",
         true,
         ROOT,
         0755},
        {"no file yet in /tmp", ME, TMP, ROOT, {keep}, Done::made, "acct.dat", true, ME},
        {"no file yet in a folder another owns",
         ME,
         OPEN,
         OTHER,
         {keep},
         Done::made,
         "acct.dat",
         true,
         ME},
    };
    // Chains of 40 links, as many as the kernel follows, and of 41.
    for (const int links : {40, 41}) {
        static std::vector<std::string> names;
        names.clear();
        for (int i = 0; i < links; ++i)
            names.push_back(i == 0 ? "acct.dat" : "l" + std::to_string(i));
        std::vector<mf::Entry> entries = {keep, kept};
        for (int i = 0; i < links; ++i) {
            const std::string to = i + 1 < links ? names[i + 1] : "keep/acct.dat";
            entries.push_back({names[i], K::link, to, 0777, P, P});
        }
        rules.push_back({links == 40 ? "a chain of 40 links" : "a chain of 41 links", ME, MINE, P,
                         entries, links == 40 ? F : D, links == 40 ? "keep/acct.dat" : "",
                         links == 40});
    }
    for (const auto& r : rules) {
        SCOPED_TRACE(r.label);
        mf::set_process(r.euid, r.euid, 022);
        std::vector<mf::Entry> entries = {
            {".", K::folder, "", r.folder, r.folder_owner, r.folder_owner}};
        entries.insert(entries.end(), r.entries.begin(), r.entries.end());
        mf::reset(entries);
        const auto before = tree();
        std::vector<std::string> calls;
        mf::on_each_call([&](const char* call) { calls.push_back(call); });

        const std::string saved = save();

        mf::on_each_call(nullptr);
        EXPECT_EQ(saved, r.save == Done::denied      ? "stopped: Access denied"
                         : r.save == Done::not_found ? "stopped: File not found"
                                                     : "returned");
        const bool through = r.save == Done::followed || r.save == Done::in_place;
        const bool renamed = r.save == Done::replaced || r.save == Done::made;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "pwrite"), through ? 1 : 0);
        // A refused replacement may have been tried: the kernel's rule on a
        // sticky folder refuses the rename over another's entry.
        if (r.save != Done::denied) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "renameat"), renamed ? 1 : 0);
        }
        if (*r.saved_at != '\0') {
            EXPECT_EQ(mf::file_at(r.saved_at), NEW);
        }
        // Nothing else was made, lost or changed: only the names of the file
        // written hold the save, and only a replaced name is another entry.
        const auto after = tree();
        std::vector<std::string> names_before, names_after;
        for (const auto& [path, seen] : before) names_before.push_back(path);
        for (const auto& [path, seen] : after) names_after.push_back(path);
        if (r.save == Done::made) names_before.push_back("acct.dat");
        std::sort(names_before.begin(), names_before.end());
        EXPECT_EQ(names_after, names_before) << "an entry was made, lost or left";
        const ino_t written = through ? inode(r.saved_at, true) : 0;
        for (const auto& [path, was] : before) {
            if (renamed && path == "acct.dat") continue;
            SCOPED_TRACE(path);
            const auto now = after.find(path);
            if (now == after.end()) continue;
            EXPECT_EQ(now->second.kind, was.kind);
            EXPECT_EQ(now->second.owner, was.owner);
            EXPECT_EQ(now->second.mode, was.mode);
            const bool holds_save =
                was.kind == K::file && written != 0 && inode(path, false) == written;
            EXPECT_EQ(now->second.bytes, holds_save ? NEW : was.bytes);
        }
        if (renamed) {
            struct stat info {};
            ASSERT_EQ(mf::stat_at("acct.dat", &info, false), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_nlink, 1u);
            if (r.owner != P) {
                EXPECT_EQ(info.st_uid, r.owner);
            }
            if (r.mode != 0) {
                EXPECT_EQ(info.st_mode & 07777, r.mode);
            }
        }
        EXPECT_EQ(mf::open_files(), 0u);

        AccountBytes bytes{};
        std::size_t got = 0;
        bool found = false;
        EXPECT_EQ(outcome_of([&] { found = read_account_file("acct.dat", bytes, got); }),
                  "returned");
        EXPECT_EQ(found, r.found);
        EXPECT_EQ(mf::open_files(), 0u);
    }
}

struct Load {
    const char* label;
    uid_t euid;          // who plays
    mode_t folder;       // the working folder's mode
    uid_t folder_owner;  // and owner (PROCESS_ID: the player)
    std::vector<mf::Entry> entries;
    bool found;  // whether a load of acct.dat finds an account
};

// A file of two names is loaded only where a save would write it in place:
// in a private folder reached by trusted steps. Anywhere else its second
// name may be another user's, given to a private file of root's or the
// player's (as fs.protected_hardlinks=0 lets anyone), and what a load shows
// of it the next save would give to whoever then owns the name.
TEST_F(SaveTest, ALoadShowsNoFileOfTwoNamesThatAnotherMayHaveNamed) {
    using K = mf::Kind;
    constexpr uid_t ME = 1000, OTHER = 65534, ROOT = 0, P = mf::PROCESS_ID;
    auto file = [](const char* path, uid_t owner = mf::PROCESS_ID) {
        return mf::Entry{path, K::file, OLD, 0600, owner, owner};
    };
    auto name = [](const char* path, const char* same_as) {
        return mf::Entry{path, K::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, same_as};
    };
    const mf::Entry keep{"keep", K::folder, "", 0700}, link{"acct.dat", K::link, "keep/acct.dat"};
    const mf::Entry pub{"keep", K::folder, "", 01777, ROOT, ROOT};
    const std::vector<Load> loads = {
        {"my file of two names in my folder",
         ME,
         0755,
         P,
         {keep, file("acct.dat"), name("keep/other", "acct.dat")},
         true},
        {"my link to my file of two names in my folder",
         ME,
         0755,
         P,
         {keep, file("keep/acct.dat"), name("keep/other", "keep/acct.dat"), link},
         true},
        {"root's file of one name in /tmp, as root", ROOT, 01777, ROOT, {file("acct.dat")}, true},
        {"another's file of one name in their folder, as root",
         ROOT,
         0755,
         OTHER,
         {file("acct.dat", OTHER)},
         true},
        {"root's file of two names in /tmp, as root",
         ROOT,
         01777,
         ROOT,
         {keep, file("keep/secret"), name("acct.dat", "keep/secret")},
         false},
        {"root's file of two names in a folder another owns, as root",
         ROOT,
         0755,
         OTHER,
         {keep, file("keep/secret"), name("acct.dat", "keep/secret")},
         false},
        {"my file of two names in a folder others may write, not sticky",
         ME,
         0777,
         ROOT,
         {keep, file("keep/secret"), name("acct.dat", "keep/secret")},
         false},
        {"my link to my file of two names in /tmp",
         ME,
         0755,
         P,
         {pub, file("keep/acct.dat"), name("keep/other", "keep/acct.dat"), link},
         false},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.label);
        mf::set_process(l.euid, l.euid, 022);
        std::vector<mf::Entry> entries = {
            {".", K::folder, "", l.folder, l.folder_owner, l.folder_owner}};
        entries.insert(entries.end(), l.entries.begin(), l.entries.end());
        mf::reset(entries);
        const auto before = tree();

        AccountBytes bytes{};
        std::size_t got = 0;
        bool found = false;
        EXPECT_EQ(outcome_of([&] { found = read_account_file("acct.dat", bytes, got); }),
                  "returned");

        EXPECT_EQ(found, l.found);
        const std::string shown(reinterpret_cast<const char*>(bytes), found ? got : 0);
        EXPECT_EQ(shown, l.found ? OLD : "");
        const auto after = tree();
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [path, was] : before) {
            SCOPED_TRACE(path);
            ASSERT_EQ(after.count(path), 1u);
            EXPECT_EQ(after.at(path).bytes, was.bytes);
        }
        EXPECT_EQ(mf::open_files(), 0u);
    }
}

// --- Opens --------------------------------------------------------------------

// The opens of a save or a load: the folder, the name and the flags of each.
struct Open {
    int dir;
    std::string name;
    int flags;
};
std::vector<Open> opens;

int recorded_openat(int dir, const char* name, int flags, mode_t mode) {
    opens.push_back({dir, name, flags});
    return mf::CALLS.openat(dir, name, flags, mode);
}

// Every open of the working folder, of a step of the way, of the account
// file and of the temporary file neither waits on a pipe, nor takes a
// terminal for the game's own, nor passes to a program the game starts; none
// but those of the working folder and of "/" (where an absolute link starts)
// follows a link or looks up more than one name, and each is relative to a
// folder's descriptor. The way's own steps only name what they find.
TEST_F(SaveTest, EveryOpenNeitherWaitsNorTakesATerminalNorPassesOnNorFollowsALink) {
    using K = mf::Kind;
    const mf::Entry keep{"keep", K::folder}, file{"keep/acct.dat", K::file, OLD};
    const std::vector<std::pair<const char*, std::vector<mf::Entry>>> layouts = {
        {"a first save", {}},
        {"a file", {{"acct.dat", K::file, OLD}}},
        {"a file of two names",
         {{"acct.dat", K::file, OLD}, {"other.dat", K::file, "", 0, 0, 0, "acct.dat"}}},
        {"the player's link", {keep, file, {"acct.dat", K::link, "keep/acct.dat"}}},
        {"the player's chain",
         {keep, file, {"keep/next", K::link, "acct.dat"}, {"acct.dat", K::link, "keep/next"}}},
        {"a folder link in the middle",
         {keep, file, {"via", K::link, "keep"}, {"acct.dat", K::link, "via/acct.dat"}}},
        {"an absolute link", {keep, file, {"acct.dat", K::link, "/keep/acct.dat"}}},
        {"a folder that may be written but not read",
         {{".", K::folder, "", 0300}, {"acct.dat", K::file, OLD}}},
    };
    constexpr int NEVER_WAITS = O_NONBLOCK | O_NOCTTY;
    for (const auto& [label, entries] : layouts) {
        for (const bool load : {false, true}) {
            SCOPED_TRACE(std::string(label) + (load ? ", load" : ", save"));
            mf::reset(entries);
            ACCOUNT_FILE_CALLS.openat = recorded_openat;
            opens.clear();
            std::string outcome;
            if (load) {
                AccountBytes bytes{};
                std::size_t got = 0;
                bool found = false;
                outcome = outcome_of([&] { found = read_account_file("acct.dat", bytes, got); });
                if (outcome == "returned") outcome = found ? "found" : "not found";
            } else {
                outcome = save();
            }
            EXPECT_EQ(outcome, load && entries.empty() ? "not found" : load ? "found" : "returned");
            EXPECT_GE(opens.size(), 2u);
            int named_only = 0;
            for (const auto& o : opens) {
                SCOPED_TRACE(o.name);
                EXPECT_NE(o.flags & O_CLOEXEC, 0);
                const bool step = (o.flags & O_PATH) != 0;
                named_only += step ? 1 : 0;
                if (!step) {
                    EXPECT_EQ(o.flags & NEVER_WAITS, NEVER_WAITS);
                }
                if (o.dir == AT_FDCWD) {
                    EXPECT_TRUE(o.name == "." || (o.name == "/" && step));
                } else {
                    EXPECT_NE(o.flags & O_NOFOLLOW, 0);
                    EXPECT_EQ(o.name.find('/'), std::string::npos);
                }
            }
            EXPECT_GT(named_only, 0);
        }
    }
}

// Swaps the file of two names "swap" in for acct.dat before the first open of
// acct.dat that is no step of the way, as the one who may rename there can.
bool swapped = false;
int swapping_openat(int dir, const char* name, int flags, mode_t mode) {
    if (!swapped && (flags & O_PATH) == 0 && std::string(name) == "acct.dat") {
        swapped = true;
        EXPECT_EQ(mf::CALLS.renameat(AT_FDCWD, "swap", AT_FDCWD, "acct.dat"), 0);
    }
    return mf::CALLS.openat(dir, name, flags, mode);
}

// The file a step found is the file then opened, or the way is walked again:
// in a shared folder the player's own file of one name may be written in
// place, but what was swapped in for it (a file of two names) may not.
TEST_F(SaveTest, AFileSwappedInBeforeItsOpenIsJudgedAgain) {
    using K = mf::Kind;
    mf::reset({{".", K::folder, "", 01777, 0, 0},
               {"keep", K::folder},
               {"acct.dat", K::file, OLD},
               {"swap", K::file, OLD},
               {"keep/other", K::file, "", 0, mf::PROCESS_ID, mf::PROCESS_ID, "swap"}});
    swapped = false;
    ACCOUNT_FILE_CALLS.openat = swapping_openat;

    EXPECT_EQ(save(), "returned");

    EXPECT_TRUE(swapped);
    EXPECT_EQ(mf::file_at("acct.dat"), NEW);
    EXPECT_EQ(mf::file_at("keep/other"), OLD) << "the file swapped in was written in place";
    EXPECT_EQ(listing() + "| " + listing("keep"), "acct.dat keep | other ");
    EXPECT_EQ(mf::open_files(), 0u);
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
                        if (mf::stat_at(name.c_str(), &info) == 0 &&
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
