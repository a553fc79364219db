// The translation of the console window's key records into console events:
// characters up to U+00FF as their bytes, keys without one as the PC code of
// the shared key table, with Alt, Ctrl and Shift picking the PC's variants.
#include "screen/key_records.h"

#include <cstddef>

#include "screen/console.h"
#include "screen/keys.h"

namespace {

struct VirtualKey {
    int code;
    NamedKey key;
};
// The keys without a character, by their virtual key codes.
constexpr VirtualKey NAMED_KEYS[] = {
    {vk::UP, NamedKey::Up},         {vk::DOWN, NamedKey::Down},
    {vk::LEFT, NamedKey::Left},     {vk::RIGHT, NamedKey::Right},
    {vk::HOME, NamedKey::Home},     {vk::END, NamedKey::End},
    {vk::PRIOR, NamedKey::PageUp},  {vk::NEXT, NamedKey::PageDown},
    {vk::INSERT, NamedKey::Insert}, {vk::DELETE_KEY, NamedKey::Delete},
};

// The named key of a virtual key code; false where it names none.
bool named_key(int virtual_key, NamedKey& key) {
    if (virtual_key >= vk::F1 && virtual_key <= vk::F12) {
        key = static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (virtual_key - vk::F1));
        return true;
    }
    for (const VirtualKey& entry : NAMED_KEYS) {
        if (entry.code == virtual_key) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

// Alt with a key: the letters and digits by their virtual key codes, which
// name the key whatever the keyboard layout types on it; the punctuation by
// its character. -1 where the PC has no Alt code for the key.
int alt_event(const ConsoleRecord& r) {
    const int key = r.virtual_key;
    MaybeEvent event;
    if (key >= 'A' && key <= 'Z') {
        event = alt_key_event(key - 'A' + 'a');
    } else if (key >= '0' && key <= '9') {
        event = alt_key_event(key);
    } else if (r.character > 0 && r.character < 0x80) {
        event = alt_key_event(static_cast<int>(r.character));
    }
    return event.has_value() ? *event : -1;
}

// The one event of a key-down record, or -1 for none.
int event_of(const ConsoleRecord& r) {
    const bool alt = (r.state & (KEY_LEFT_ALT | KEY_RIGHT_ALT)) != 0;
    const bool ctrl = (r.state & (KEY_LEFT_CTRL | KEY_RIGHT_CTRL)) != 0;
    const bool shift = (r.state & KEY_SHIFT) != 0;
    NamedKey key;
    if (named_key(r.virtual_key, key)) {
        return modified_key_event(key, 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0));
    }
    if (r.virtual_key == vk::TAB && shift && !alt && !ctrl) {
        return named_key_event(NamedKey::ShiftTab);
    }
    // Esc: Wine's console gives it without its character.
    if (r.virtual_key == vk::ESCAPE && !alt) return 27;
    if (r.virtual_key == vk::CLEAR) return '5';
    // Alt alone picks the PC's Alt codes. Alt with Ctrl is AltGr when it
    // types a character (the console reports AltGr as right Alt and left
    // Ctrl): that character is typed.
    if (alt && !ctrl) return alt_event(r);
    if (r.character == 0 || r.character > 0xFF) return -1;
    return static_cast<int>(r.character);
}

}  // namespace

KeyEvents record_events(const ConsoleRecord& record) {
    int event = -1;
    if (record.kind != RECORD_KEY) {
        // Mouse, window size, menu and focus records are no keys.
    } else if (record.key_down) {
        event = event_of(record);
    } else if (record.virtual_key == vk::MENU && record.character != 0 &&
               record.character <= 0xFF) {
        // A character composed with Alt and the keypad's digits comes with
        // the release of Alt.
        event = static_cast<int>(record.character);
    }
    if (event < 0) return {};
    return {event, static_cast<std::size_t>(record.repeat > 0 ? record.repeat : 1)};
}
