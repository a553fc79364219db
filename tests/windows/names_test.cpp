// Account names on Windows at the game's prompts: a name typed in Latin-1
// finds its own file again and the file's name shows it, and the names that
// would change what the path means are refused like '/'.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "accounts/account.h"
#include "accounts/account_file.h"
#include "screen/console.h"
#include "shell/state.h"
#include "support/test_console.h"
#include "windows/windows_test_support.h"

namespace {

using namespace windows_test;

class WindowsNamesTest : public FolderTest {};

TEST_F(WindowsNamesTest, ANameTypedInLatin1FindsItsOwnFileAgainUnderThatName) {
    // "Jürgen" as the console gives it, one byte for the ü.
    const std::string name = "J\xFCrgen";
    start_test_console(keys_of(name + "\r"));
    ASSERT_EQ(outcome_of(NEWGAME_INIT), "returned");
    BET_PLAYER = 10;
    BET_COMPUTER = 30;
    TOTAL_PLAYER = 990;
    TOTAL_COMPUTER = 970;
    ASSERT_EQ(outcome_of(SAVE), "returned");

    // The file's name shows the character itself.
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().wstring());
    }
    EXPECT_EQ(names, std::vector<std::wstring>{L"J\u00FCrgen.dat"});

    // A later run loads it by the same name; "x" at its betting ends the run.
    TOTAL_PLAYER = TOTAL_COMPUTER = 0;
    start_test_console(keys_of(name + "\rx"), [](int) { return 0; });
    EXPECT_EQ(outcome_of(LOADGAME), "ended 0");
    EXPECT_EQ(TOTAL_PLAYER, 990);
    EXPECT_EQ(SAVE_NAME, name + ".dat");
}

TEST_F(WindowsNamesTest, NamesThatChangeWhatThePathMeansAreRefusedAtThePrompt) {
    const std::vector<std::string> refused = {
        "a\\b",  "a/b",     "c:x",     "acct:s",  "CON",  "con",    "Con",     "PRN",   "aux",
        "NUL",   "COM1",    "com9",    "LPT1",    "lpt9", "CONIN$", "conout$", "con.x", "CON ",
        "nul.a", "COM\xB9", "lpt\xB2", "COM\xB3", "COM0", "lpt0",   "Com0.dat"};
    for (const auto& name : refused) EXPECT_FALSE(account_name_allowed(name)) << name;
    const std::vector<std::string> taken = {"bob",       "CONX", "xcon", "COM",  "COM00",
                                            "COM10",     "LPT",  "nu l", "..",   "a.b ",
                                            "J\xFCrgen", "a*b",  "a?b",  " con", "CON$"};
    for (const auto& name : taken) EXPECT_TRUE(account_name_allowed(name)) << name;
    // A long name at the load prompt, whose file name is cut to end in a dot.
    EXPECT_TRUE(account_name_allowed(std::string(254, 'n')));

    // At the prompt a refused name asks again, as an empty one does.
    start_test_console(keys_of("CON\rlpt1\ra\\b\rbob\r"));
    EXPECT_EQ(outcome_of(NEWGAME_INIT), "returned");
    EXPECT_EQ(ACCOUNT, "bob");
    EXPECT_EQ(keys_left(), 0u);
}

}  // namespace
