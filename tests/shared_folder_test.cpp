// Attacks on the account file in a shared folder, by another process of the
// test's own: a pipe swapped in and out, a folder link flipped during saves,
// the temporary files of saves over that user's file swapped or removed.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/unix/file_calls.h"
#include "game_test_support.h"
#include "screen/console.h"

namespace {

using namespace game_test;

const AccountBytes SAVED_BYTES = {0xDE, 0x03, 0xCA, 0x03, 0x0A, 0x00, 0x1E, 0x00};
const Bytes SAVED_BYTES_OF_THEIRS = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};

// A process of the test's own that runs `body` until the test ends it.
class Helper {
  public:
    explicit Helper(const std::function<void()>& body) {
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            body();
            _exit(0);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() { end(); }
    pid_t pid() const { return pid_; }
    // Ends it (by its id) and gives how it ended.
    int end() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
        return status_;
    }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// A save or a load of acct.dat: "returned", "found", "not found" or the stop.
std::string save_step() {
    return outcome_of([] { write_account_file("acct.dat", SAVED_BYTES); });
}
std::string load_step(AccountBytes& bytes) {
    std::size_t got = 0;
    bool found = false;
    std::string outcome = outcome_of([&] { found = read_account_file("acct.dat", bytes, got); });
    return outcome != "returned" ? outcome : found ? "found" : "not found";
}

// Puts `make`'s new entry in place of `name` at once, as a rename does.
void swap_in(const char* name, const std::function<int(const char*)>& make) {
    const std::string fresh = std::string(name) + ".new";
    unlink(fresh.c_str());
    if (make(fresh.c_str()) == 0) rename(fresh.c_str(), name);
}

class SharedFolder : public GameTest {};

// The account file swapped, over and over, between a file of two names
// (which the save writes in place) and a pipe that nobody writes or reads:
// every load and save ends within 2 s, found or not, saved or refused.
TEST_F(SharedFolder, APipeSwappedInAndOutNeverHoldsAFileCall) {
    write_file("file", {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(link("file", "other.dat"), 0);
    ASSERT_EQ(link("file", "acct.dat"), 0);
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    Helper swapper([] {
        for (;;) {
            swap_in("acct.dat", [](const char* p) { return link("pipe", p); });
            swap_in("acct.dat", [](const char* p) { return link("file", p); });
        }
    });
    int steps[2];
    ASSERT_EQ(pipe(steps), 0);
    constexpr int STEPS = 400;
    Helper player([&] {
        close(steps[0]);
        for (int i = 0; i < STEPS; ++i) {
            AccountBytes bytes{};
            std::string outcome = i % 2 == 0 ? load_step(bytes) : save_step();
            const std::set<std::string> expected = {"found", "not found", "returned",
                                                    "stopped: Access denied"};
            char result = expected.count(outcome) != 0 ? 'o' : 'x';
            if (write(steps[1], &result, 1) != 1) _exit(1);
        }
    });
    close(steps[1]);
    int done = 0, odd = 0;
    for (; done < STEPS; ++done) {
        struct pollfd fd = {steps[0], POLLIN, 0};
        char result = 0;
        if (poll(&fd, 1, 2000) != 1 || read(steps[0], &result, 1) != 1) break;
        odd += result == 'o' ? 0 : 1;
    }
    close(steps[0]);
    player.end();
    swapper.end();
    EXPECT_EQ(done, STEPS) << "step " << done + 1 << " took more than 2 s: a file call waited";
    EXPECT_EQ(odd, 0) << "steps that ended other than found, not found, saved or refused";
}

// The other user of the attacks below, and root's private bytes they must
// never reach.
constexpr uid_t OTHER = 65534;
const Bytes SECRET = {0x53, 0x45, 0x43, 0x52, 0x45, 0x54, 0x21, 0x21};

// In the helper process: becomes the other user, or ends with status 2.
void become_other() {
    if (setgroups(0, nullptr) != 0 || setresgid(OTHER, OTHER, OTHER) != 0 ||
        setresuid(OTHER, OTHER, OTHER) != 0) {
        _exit(2);
    }
}

// The test's folder opened to others to read, and `file`, holding SECRET,
// made in a folder "private" that only root may enter, readable by root
// alone.
void make_private(const char* file) {
    ASSERT_EQ(chmod(".", 0755), 0);
    std::filesystem::create_directory("private");
    ASSERT_EQ(chmod("private", 0700), 0);
    write_file(file, SECRET);
    ASSERT_EQ(chmod(file, 0600), 0);
}

struct Snapshot {
    std::vector<std::string> names;
    std::vector<Bytes> bytes;
    std::vector<std::string> owners;
    bool operator==(const Snapshot&) const = default;
};

// The names of a folder with the bytes, owner and mode of each.
Snapshot snapshot(const std::string& folder) {
    Snapshot s;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        lstat(entry.path().c_str(), &info);
        s.names.push_back(entry.path().filename());
        s.bytes.push_back(file_bytes(entry.path()).value_or(Bytes{}));
        s.owners.push_back(std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
                           std::to_string(info.st_mode & 07777));
    }
    return s;
}

// Root plays in a sticky folder that everyone writes, as /tmp. Another user
// flips the account file between nothing, a file of theirs and links of
// theirs, to a private file of root's and through a link to a folder that
// they flip between a folder of theirs and root's private folder. Over
// hundreds of saves and loads nothing in root's private folder is made,
// changed or given away, and no load shows its file.
TEST_F(SharedFolder, AFolderLinkFlippedDuringSavesReachesNothingOutside) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to play beside a user of uid 65534";
    ASSERT_NO_FATAL_FAILURE(make_private("private/acct.dat"));
    std::filesystem::create_directory("tmp");
    ASSERT_EQ(chmod("tmp", 01777), 0);
    std::filesystem::create_directory("tmp/theirs");
    ASSERT_EQ(chown("tmp/theirs", OTHER, OTHER), 0);
    const Snapshot before = snapshot("private");
    ASSERT_EQ(chdir("tmp"), 0);

    Helper other([] {
        become_other();
        for (unsigned i = 0;; ++i) {
            swap_in("flip", [&](const char* p) {
                return symlink(i % 2 == 0 ? "../private" : "theirs", p);
            });
            switch (i % 4) {
                case 0:
                    // The name left free a moment, for new accounts to take.
                    unlink("acct.dat");
                    usleep(100);
                    break;
                case 1:
                    swap_in("acct.dat", [](const char* p) { return symlink("flip/acct.dat", p); });
                    break;
                case 2:
                    swap_in("acct.dat",
                            [](const char* p) { return symlink("../private/acct.dat", p); });
                    break;
                case 3:
                    swap_in("acct.dat", [](const char* p) {
                        int fd = open(p, O_WRONLY | O_CREAT | O_EXCL, 0666);
                        return fd < 0 ? -1 : close(fd);
                    });
                    break;
            }
        }
    });
    std::map<std::string, int> outcomes;
    int shown = 0;
    for (int i = 0; i < 300; ++i) {
        AccountBytes bytes{};
        // Every link here is the other's: none is followed, so none can lead
        // to where nothing is ("File not found").
        ++outcomes[save_step()];
        ++outcomes[load_step(bytes)];
        shown += Bytes(bytes, bytes + sizeof bytes) == SECRET ? 1 : 0;
        // A file of root's own under the name ends the other's part: it may
        // not rename or remove it. It goes, so the race goes on.
        struct stat info {};
        if (lstat("acct.dat", &info) == 0 && info.st_uid == 0) unlink("acct.dat");
    }
    int status = other.end();
    EXPECT_TRUE(WIFSIGNALED(status)) << "the other user's process could not start";
    ASSERT_EQ(chdir(".."), 0);

    EXPECT_TRUE(snapshot("private") == before) << "root's private folder was changed";
    EXPECT_EQ(shown, 0) << "a load showed root's private file";
    std::string seen;
    for (const auto& [outcome, count] : outcomes)
        seen += outcome + " x" + std::to_string(count) + "; ";
    for (const auto& [outcome, count] : outcomes) {
        const std::set<std::string> expected = {"returned", "found", "not found",
                                                "stopped: Access denied"};
        EXPECT_EQ(expected.count(outcome), 1u) << seen;
    }
    // The other's links and files were met, and so was a name left free.
    EXPECT_GT(outcomes["stopped: Access denied"], 0) << seen;
    EXPECT_GT(outcomes["returned"], 0) << seen;
}

// Root saves over another user's file in a sticky folder that everyone
// writes: the temporary file takes that user's owner before its rename, and
// from then on they may rename or remove it there. Their process swaps every
// temporary file it sees for a link or a pipe of theirs, or removes it. A
// save that returns has its own bytes under the name, whatever they did;
// the others are refused.
TEST_F(SharedFolder, AnotherUsersFileReplacedByRootIsSavedOrRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to play beside a user of uid 65534";
    ASSERT_EQ(chmod(".", 0755), 0);
    std::filesystem::create_directory("tmp");
    ASSERT_EQ(chmod("tmp", 01777), 0);
    ASSERT_EQ(chdir("tmp"), 0);
    Helper other([] {
        become_other();
        for (;;) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
                const std::string name = entry.path().filename();
                // The game's temporary files, not the entries made here.
                if (name.rfind(".acct.dat.", 0) != 0 || name.find(".new") != std::string::npos) {
                    continue;
                }
                // Each name meets one of the three, the same every time it is seen.
                switch (static_cast<unsigned char>(name.back()) % 3) {
                    case 0:
                        swap_in(name.c_str(),
                                [](const char* p) { return symlink("their.dat", p); });
                        break;
                    case 1:
                        swap_in(name.c_str(), [](const char* p) { return mkfifo(p, 0600); });
                        break;
                    case 2:
                        unlink(name.c_str());
                        break;
                }
            }
        }
    });
    std::map<std::string, int> outcomes;
    int wrong = 0;
    // 1000 saves at least, and more until one was refused: on a loaded
    // machine their process may not run for a while, and a run that never
    // saw a swap shows nothing.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int saves = 0;
    for (; saves < 1000 ||
           (outcomes["stopped: Access denied"] == 0 && std::chrono::steady_clock::now() < give_up);
         ++saves) {
        std::filesystem::remove_all("acct.dat");
        write_file("acct.dat", SAVED_BYTES_OF_THEIRS);
        ASSERT_EQ(chown("acct.dat", OTHER, OTHER), 0);
        const std::string outcome = save_step();
        ++outcomes[outcome];
        if (outcome == "returned") {
            struct stat info {};
            const bool saved = lstat("acct.dat", &info) == 0 && S_ISREG(info.st_mode) &&
                               file_bytes("acct.dat") == Bytes(SAVED_BYTES, SAVED_BYTES + 8);
            wrong += saved ? 0 : 1;
        }
    }
    int status = other.end();
    EXPECT_TRUE(WIFSIGNALED(status)) << "the other user's process stopped: " << status;
    ASSERT_EQ(chdir(".."), 0);

    std::string seen;
    for (const auto& [outcome, count] : outcomes)
        seen += outcome + " x" + std::to_string(count) + "; ";
    EXPECT_EQ(wrong, 0) << "saves reported done with their entry under the name; " << seen;
    EXPECT_GT(outcomes["stopped: Access denied"], 0) << seen;
    EXPECT_EQ(outcomes["returned"] + outcomes["stopped: Access denied"], saves) << seen;
}

// Root loads in a folder another user owns, while that user flips the
// account's name, by renames, between a file of their own and a second name
// of root's private file (as fs.protected_hardlinks=0 would let them make;
// root makes it here): the walk may find the one and the open the other.
// No load shows the private file, and their own file is loaded.
TEST_F(SharedFolder, ASecondNameFlippedInAnothersFolderIsNeverShown) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to play beside a user of uid 65534";
    ASSERT_NO_FATAL_FAILURE(make_private("private/secret"));
    std::filesystem::create_directory("theirs");
    ASSERT_EQ(chown("theirs", OTHER, OTHER), 0);
    ASSERT_EQ(link("private/secret", "theirs/second"), 0);
    write_file("theirs/own", SAVED_BYTES_OF_THEIRS);
    ASSERT_EQ(chown("theirs/own", OTHER, OTHER), 0);
    ASSERT_EQ(chdir("theirs"), 0);

    Helper other([] {
        become_other();
        for (;;) {
            for (const char* name : {"second", "own"}) {
                if (rename(name, "acct.dat") != 0) _exit(3);
                if (rename("acct.dat", name) != 0) _exit(3);
            }
        }
    });
    std::map<std::string, int> outcomes;
    int shown = 0, theirs = 0;
    // 2000 loads at least, and more until one has caught the other user's
    // own file under the name: on a loaded machine their process may not run
    // for a while, and a run that never saw the name flip shows nothing.
    int loads = 0;
    for (; loads < 2000 || (outcomes["found"] == 0 && loads < 200000); ++loads) {
        AccountBytes bytes{};
        const std::string outcome = load_step(bytes);
        ++outcomes[outcome];
        if (outcome == "found") {
            const Bytes loaded(bytes, bytes + sizeof bytes);
            shown += loaded == SECRET ? 1 : 0;
            theirs += loaded == SAVED_BYTES_OF_THEIRS ? 1 : 0;
        }
    }
    int status = other.end();
    EXPECT_TRUE(WIFSIGNALED(status)) << "the other user's process stopped: " << status;
    ASSERT_EQ(chdir(".."), 0);

    EXPECT_EQ(shown, 0) << "a load showed root's private file";
    EXPECT_EQ(file_bytes("private/secret"), SECRET);
    std::string seen;
    for (const auto& [outcome, count] : outcomes)
        seen += outcome + " x" + std::to_string(count) + "; ";
    EXPECT_GT(outcomes["found"], 0) << seen;
    EXPECT_EQ(theirs, outcomes["found"]) << "a load showed neither file whole";
    EXPECT_EQ(outcomes["found"] + outcomes["not found"], loads) << seen;
}

}  // namespace
