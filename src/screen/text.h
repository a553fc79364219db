// Text: the game's string value, up to 255 8-bit characters held in place,
// as every text of the game is bounded. Nothing here needs a heap or the
// hosted library, so the same type serves every platform.
#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>

class Text;

// A string type of the hosted library (std::string, std::string_view): what
// Text converts from and to, so that platform code and tests keep theirs.
template <typename S>
concept HostedString = !std::is_same_v<std::remove_cvref_t<S>, Text> && requires(const S& s) {
    typename S::traits_type;
    { s.data() } -> std::convertible_to<const char*>;
    { s.size() } -> std::convertible_to<std::size_t>;
};

class Text {
  public:
    static constexpr std::size_t LIMIT = 255;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    constexpr Text() { chars_[0] = '\0'; }
    // The first 255 characters of a C string, or of `count` characters.
    constexpr Text(const char* s) {
        while (s[length_] != '\0' && length_ < LIMIT) {
            chars_[length_] = s[length_];
            ++length_;
        }
        chars_[length_] = '\0';
    }
    constexpr Text(const char* s, std::size_t count) {
        chars_[0] = '\0';
        append(s, count);
    }
    template <HostedString S>
    Text(const S& s) : Text(s.data(), s.size()) {}
    constexpr Text(const Text& other) { assign(other); }
    constexpr Text& operator=(const Text& other) {
        if (this != &other) assign(other);
        return *this;
    }

    // The text as a string of the hosted library.
    template <HostedString S>
    operator S() const {
        return S(chars_, length_);
    }

    constexpr std::size_t size() const { return length_; }
    constexpr std::size_t length() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    static constexpr std::size_t max_size() { return LIMIT; }
    constexpr const char* data() const { return chars_; }
    constexpr const char* c_str() const { return chars_; }
    constexpr char& operator[](std::size_t i) { return chars_[i]; }
    constexpr const char& operator[](std::size_t i) const { return chars_[i]; }
    constexpr char* begin() { return chars_; }
    constexpr char* end() { return chars_ + length_; }
    constexpr const char* begin() const { return chars_; }
    constexpr const char* end() const { return chars_ + length_; }
    constexpr char& back() { return chars_[length_ - 1]; }
    constexpr const char& back() const { return chars_[length_ - 1]; }

    constexpr void clear() {
        length_ = 0;
        chars_[0] = '\0';
    }
    // A character beyond the 255th is dropped.
    constexpr void push_back(char c) {
        if (length_ == LIMIT) return;
        chars_[length_++] = c;
        chars_[length_] = '\0';
    }
    constexpr void pop_back() {
        if (length_ > 0) chars_[--length_] = '\0';
    }
    // Cuts to `count` characters, or fills up to it with `fill`.
    constexpr void resize(std::size_t count, char fill = '\0') {
        if (count > LIMIT) count = LIMIT;
        while (length_ < count) chars_[length_++] = fill;
        length_ = count;
        chars_[length_] = '\0';
    }
    // Appends `count` characters of `s`, keeping the first 255 of the whole.
    constexpr Text& append(const char* s, std::size_t count) {
        if (count > LIMIT - length_) count = LIMIT - length_;
        copy(chars_ + length_, s, count);
        length_ += count;
        chars_[length_] = '\0';
        return *this;
    }
    constexpr Text& append(const Text& t) { return append(t.chars_, t.length_); }
    // Appends up to `count` characters of `t` from `position` on.
    constexpr Text& append(const Text& t, std::size_t position, std::size_t count) {
        if (position > t.length_) position = t.length_;
        if (count > t.length_ - position) count = t.length_ - position;
        return append(t.chars_ + position, count);
    }
    constexpr Text& operator+=(const Text& t) { return append(t); }
    constexpr Text& operator+=(const char* s) { return append(Text(s)); }
    constexpr Text& operator+=(char c) {
        push_back(c);
        return *this;
    }

    // The first position of `c` from `position` on, or npos.
    constexpr std::size_t find(char c, std::size_t position = 0) const {
        for (std::size_t i = position; i < length_; ++i) {
            if (chars_[i] == c) return i;
        }
        return npos;
    }
    // The first position of any of the characters of `set`, or npos.
    constexpr std::size_t find_first_of(const char* set, std::size_t position = 0) const {
        for (std::size_t i = position; i < length_; ++i) {
            for (const char* s = set; *s != '\0'; ++s) {
                if (chars_[i] == *s) return i;
            }
        }
        return npos;
    }
    // Up to `count` characters from `position` on.
    constexpr Text substr(std::size_t position = 0, std::size_t count = npos) const {
        Text part;
        part.append(*this, position, count);
        return part;
    }
    constexpr void swap(Text& other) {
        Text kept = other;
        other = *this;
        *this = kept;
    }

    friend constexpr bool operator==(const Text& a, const Text& b) {
        return same(a, b.chars_, b.length_);
    }
    friend constexpr bool operator==(const Text& a, const char* s) {
        std::size_t n = 0;
        while (s[n] != '\0') ++n;
        return same(a, s, n);
    }
    template <HostedString S>
    friend bool operator==(const Text& a, const S& s) {
        return same(a, s.data(), s.size());
    }
    // Joins two texts, keeping the first 255 characters.
    friend constexpr Text operator+(Text a, const Text& b) { return a.append(b); }

  private:
    constexpr void assign(const Text& other) {
        length_ = other.length_;
        copy(chars_, other.chars_, length_ + 1);
    }
    // Copies `count` characters: memcpy at run time, the only library routine
    // Text needs, since every platform gives it.
    static constexpr void copy(char* to, const char* from, std::size_t count) {
        if (std::is_constant_evaluated()) {
            for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
        } else {
            __builtin_memcpy(to, from, count);
        }
    }
    static constexpr bool same(const Text& a, const char* s, std::size_t n) {
        if (a.length_ != n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (a.chars_[i] != s[i]) return false;
        }
        return true;
    }

    std::size_t length_ = 0;
    // NUL-terminated, for c_str; what lies past the end is never read.
    char chars_[LIMIT + 1];
};
