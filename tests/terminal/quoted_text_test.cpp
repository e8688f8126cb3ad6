// Quoted text: control bytes and invalid UTF-8 come out as escapes, valid text as it is, and a short
// buffer cuts between characters.
#include <gtest/gtest.h>

#include <string>

#include "terminal/quoted_text.h"

namespace {

std::string quoted(const std::string& text, std::size_t size = 1024) {
    char out[1024];
    return quote_for_terminal(text.c_str(), out, size);
}

TEST(QuotedText, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain name.mp3", "plain name.mp3"},
        {"", ""},
        {"x\x1b]2;PWNED\x07", "x\\033]2;PWNED\\a"},
        {"\x1b[31m\x1b" "P", "\\033[31m\\033P"},
        {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"\x01\x1f\x7f", "\\001\\037\\177"},
        {"\xc2\x80\xc2\x9b\xc2\x9f", "\\302\\200\\302\\233\\302\\237"},  // C1 controls in UTF-8
        {"\x9b\x9d", "\\233\\235"},                                       // raw C1 bytes
        {"\xff\xfe", "\\377\\376"},
        {"\xc0\xaf", "\\300\\257"},                  // overlong '/'
        {"\xe0\x80\xaf", "\\340\\200\\257"},         // overlong '/' in three bytes
        {"\xed\xa0\x80", "\\355\\240\\200"},         // a surrogate
        {"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},  // above U+10FFFF
        {"\xe6\xbc", "\\346\\274"},                  // a character cut short at the end
        {"\xe6\xbc" "a", "\\346\\274a"},
        {"caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x8e\xb5"},
        {"\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},    // the first characters after C1 are text
        {"it's a\\b", "it\\'s a\\\\b"},              // quote and backslash, so the text reads back
    };
    for (const auto& c : cases) EXPECT_EQ(quoted(c.text), c.shown) << ::testing::PrintToString(std::string(c.text));
}

TEST(QuotedText, ShortBufferCutsBetweenCharactersAndEscapes) {
    const struct {
        const char* text;
        std::size_t size;
        const char* shown;
    } cases[] = {
        {"abc", 1, ""},
        {"abc", 3, "ab"},
        {"a\x1b", 4, "a"},           // "\033" needs four bytes and the terminator a fifth
        {"a\x1b", 6, "a\\033"},
        {"a\xe6\xbc\xa2", 4, "a"},   // no half character
        {"a\xe6\xbc\xa2", 5, "a\xe6\xbc\xa2"},
        {"\xc2\x9b", 8, ""},         // a C1 control is escaped whole or not at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted(c.text, c.size), c.shown) << ::testing::PrintToString(std::string(c.text)) << " in " << c.size;
    }
}

TEST(QuotedText, CapacityHoldsTheWorstCase) {
    const std::string worst(100, '\x9b');
    char out[quoted_text_capacity(100)];
    EXPECT_EQ(std::string(quote_for_terminal(worst.c_str(), out, sizeof out)).size(), 400u);
}

}  // namespace
