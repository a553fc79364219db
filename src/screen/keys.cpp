// Key table: PC scan codes for named keys and for Alt with a character.
#include "screen/keys.h"

#include <cctype>

#include "screen/console.h"

int named_key_event(NamedKey key) {
    switch (key) {
        case NamedKey::Up:
            return extended(72);
        case NamedKey::Down:
            return extended(80);
        case NamedKey::Left:
            return extended(75);
        case NamedKey::Right:
            return extended(77);
        case NamedKey::Home:
            return extended(71);
        case NamedKey::End:
            return extended(79);
        case NamedKey::PageUp:
            return extended(73);
        case NamedKey::PageDown:
            return extended(81);
        case NamedKey::Insert:
            return extended(82);
        case NamedKey::Delete:
            return extended(83);
        case NamedKey::F11:
            return extended(133);
        case NamedKey::F12:
            return extended(134);
        case NamedKey::Enter:
            return 13;
        case NamedKey::Backspace:
            return 8;
        default:
            // F1..F10 are 59..68 in order.
            return extended(59 + (static_cast<int>(key) - static_cast<int>(NamedKey::F1)));
    }
}

std::optional<int> alt_key_event(int byte) {
    static constexpr char TOP_ROW[] = "qwertyuiop";      // 16..25
    static constexpr char HOME_ROW[] = "asdfghjkl";      // 30..38
    static constexpr char LOW_ROW[] = "zxcvbnm";         // 44..50
    static constexpr char DIGIT_ROW[] = "1234567890-=";  // 120..131
    if (byte < 0 || byte > 127) return std::nullopt;
    int c = std::tolower(byte);
    auto find = [c](const char* row, int first) -> std::optional<int> {
        for (int i = 0; row[i] != '\0'; ++i) {
            if (row[i] == c) return extended(first + i);
        }
        return std::nullopt;
    };
    if (auto e = find(TOP_ROW, 16)) return e;
    if (auto e = find(HOME_ROW, 30)) return e;
    if (auto e = find(LOW_ROW, 44)) return e;
    if (auto e = find(DIGIT_ROW, 120)) return e;
    switch (c) {
        case ',':
            return extended(51);
        case '.':
            return extended(52);
        case '/':
            return extended(53);
        default:
            return std::nullopt;
    }
}

int byte_event(int byte) {
    return byte == 127 ? 8 : byte;
}

std::vector<int> decode_escape(const std::function<int()>& next) {
    int first = next();
    if (first < 0) return {27};
    if (first == '[' || first == 'O') {
        // A control sequence the terminal library did not name: swallow it up
        // to its final byte so that none of it reaches the game as keys.
        int c = next();
        if (first == '[') {
            while (c >= 0x20 && c <= 0x3F) c = next();
        }
        return {};
    }
    if (auto alt = alt_key_event(first)) return {*alt};
    return {};
}
