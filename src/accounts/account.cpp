// The account file: 8 bytes, four little-endian 16-bit values (the player's
// money, the computer's money, the player's stake, the computer's stake),
// saved at the start of every hand and read when an account is loaded.
#include "accounts/account.h"

#include <cstddef>
#include <cstdint>

#include "accounts/account_file.h"
#include "rules/game.h"
#include "screen/console.h"
#include "screen/runtime.h"
#include "shell/state.h"

Text save_temp_prefix(const Text& file_name) {
    // Within the length a file name may have.
    Text name = ".";
    name.append(file_name, 0, TEXT_LIMIT - 8);
    name.append(".");
    return name;
}

namespace {

// Divides `value` by 62 in place and gives the remainder, in 32-bit steps of
// 16 bits each: DOS has no 64-bit division.
unsigned divide_by_62(uint64_t& value) {
    uint64_t quotient = 0;
    uint32_t remainder = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        const uint32_t part = (remainder << 16) | static_cast<uint32_t>((value >> shift) & 0xFFFF);
        quotient |= static_cast<uint64_t>(part / 62) << shift;
        remainder = part % 62;
    }
    value = quotient;
    return remainder;
}

}  // namespace

Text temp_name_letters(uint64_t& state) {
    static const char SYMBOLS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    uint64_t draw = z ^ (z >> 31);
    Text letters;
    for (int i = 0; i < 6; ++i) letters += SYMBOLS[divide_by_62(draw)];
    return letters;
}

void SAVE() {
    AccountBytes bytes;
    const int16_t values[] = {TOTAL_PLAYER, TOTAL_COMPUTER, BET_PLAYER, BET_COMPUTER};
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = static_cast<uint16_t>(values[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    write_account_file(SAVE_NAME, bytes);
}

void NEWGAME_INIT() {
    for (;;) {
        clear_screen();
        write_text("Input account: (length<=8)(account <> x)");
        ACCOUNT = read_line();
        if (ACCOUNT.empty() || ACCOUNT.size() > 8 || ACCOUNT == "x" ||
            !account_name_allowed(ACCOUNT)) {
            continue;
        }
        break;
    }
    store(TOTAL_PLAYER, 1000);
    store(TOTAL_COMPUTER, 1000);
    store(BET_PLAYER, 0);
    store(BET_COMPUTER, 0);
    SAVE_NAME = join(ACCOUNT, ".dat");
}

void LOADGAME() {
    AccountBytes bytes{};
    std::size_t got = 0;
    for (;;) {
        clear_screen();
        goto_xy(1, 2);
        write_text("IF account=x then EXIT");
        goto_xy(1, 1);
        write_text("Input account: ");
        ACCOUNT = read_line();
        if (ACCOUNT == "x") end_program();
        if (account_name_allowed(ACCOUNT) && read_account_file(join(ACCOUNT, ".dat"), bytes, got)) {
            break;
        }
    }
    // Values are taken in file order; a file that ends first stops the run
    // at the first value it cuts short.
    int16_t* const values[] = {&TOTAL_PLAYER, &TOTAL_COMPUTER, &BET_PLAYER, &BET_COMPUTER};
    for (std::size_t i = 0; i < 4; ++i) {
        if (got < 2 * i + 2) run_error(ERR_READ_PAST_END);
        *values[i] =
            static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    SAVE_NAME = join(ACCOUNT, ".dat");
    GAME();
}
