// A small JSON reader for tests: enough of the grammar to read recordings back (objects, arrays,
// strings with escapes, numbers, true, false, null).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

struct json_value {
    enum kind_t { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    double value = 0.0;
    std::string text;
    std::vector<json_value> items;
    std::map<std::string, json_value> members;

    // Looks up a member by key and returns a shared, static null value when the key is absent, so
    // chained lookups such as v["a"]["b"] on missing keys yield null instead of throwing.
    const json_value& operator[](const std::string& key) const {
        static const json_value missing;
        const auto found = members.find(key);
        return found == members.end() ? missing : found->second;
    }
};

// Parses one JSON value from the whole of text; ok is false on any syntax error or trailing text.
class json_reader {
public:
    // Keeps a reference to text rather than a copy, so the string must outlive the reader.
    explicit json_reader(const std::string& text) : s(text) {}

    json_value parse(bool& ok) {
        ok = true;
        json_value v = value(ok);
        space();
        // Text left over after the value, other than whitespace, sets ok to false, but the parsed
        // value is still returned.
        if (pos != s.size()) ok = false;
        return v;
    }

private:
    const std::string& s;
    std::size_t pos = 0;

    void space() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    }
    // Skips whitespace first and consumes c only when it matches, so a failed take leaves pos at
    // the next non-space character.
    bool take(char c) {
        space();
        if (pos < s.size() && s[pos] == c) return ++pos, true;
        return false;
    }
    // Matches the literal exactly at pos, without skipping whitespace first.
    bool word(const char* w) {
        const std::string ws(w);
        if (s.compare(pos, ws.size(), ws) != 0) return false;
        pos += ws.size();
        return true;
    }
    // Writes one code point as one to three UTF-8 bytes; for example, 0xE9 becomes 0xC3 0xA9.
    static void put_utf8(std::string& out, std::uint32_t u) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    // Called after the opening quote has been consumed; it reads up to the closing quote and then
    // steps past it.
    std::string string_body(bool& ok) {
        std::string out;
        while (pos < s.size() && s[pos] != '"') {
            const unsigned char c = static_cast<unsigned char>(s[pos++]);
            // A raw control character marks the input bad, but it is still copied and reading goes
            // on.
            if (c < 0x20) ok = false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos >= s.size()) break;
            const char e = s[pos++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    if (pos + 4 > s.size()) return ok = false, out;
                    put_utf8(out, static_cast<std::uint32_t>(std::strtoul(s.substr(pos, 4).c_str(), nullptr, 16)));
                    pos += 4;
                    break;
                default: ok = false;
            }
        }
        // Reaching the end of the text with no closing quote is an error.
        if (pos >= s.size()) ok = false;
        ++pos;
        return out;
    }
    // Recursive descent: it dispatches on the first non-space character and calls itself for each
    // nested element.
    json_value value(bool& ok) {
        json_value v;
        space();
        if (pos >= s.size()) return ok = false, v;
        const char c = s[pos];
        if (c == '{') {
            ++pos;
            v.kind = json_value::object;
            if (take('}')) return v;
            do {
                if (!take('"')) return ok = false, v;
                const std::string key = string_body(ok);
                if (!take(':')) return ok = false, v;
                // If a key appears twice, the later value replaces the earlier one.
                v.members[key] = value(ok);
            } while (ok && take(','));
            if (!take('}')) ok = false;
        } else if (c == '[') {
            ++pos;
            v.kind = json_value::array;
            if (take(']')) return v;
            do v.items.push_back(value(ok));
            while (ok && take(','));
            if (!take(']')) ok = false;
        } else if (c == '"') {
            ++pos;
            v.kind = json_value::string;
            v.text = string_body(ok);
        } else if (word("true") || word("false")) {
            v.kind = json_value::boolean;
            // Tells true from false by the last two characters consumed: "true" ends in 'u','e'
            // and "false" ends in 's','e'.
            v.flag = s[pos - 1] == 'e' && s[pos - 2] == 'u';
        } else if (word("null")) {
        } else {
            char* end = nullptr;
            v.kind = json_value::number;
            v.value = std::strtod(s.c_str() + pos, &end);
            // If strtod consumes nothing, the input is neither a number nor a known word.
            if (end == s.c_str() + pos) ok = false;
            pos = static_cast<std::size_t>(end - s.c_str());
        }
        return v;
    }
};
