// Cutting UTF-8 text to fit a buffer, and the GBK codec for the files kept in that code page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

// "参数" and "名称": three bytes a character in UTF-8, two in GBK.
const std::string kParam = "\xE5\x8F\x82\xE6\x95\xB0";
const std::string kName = "\xE5\x90\x8D\xE7\xA7\xB0";
const std::string kParamGbk = "\xB2\xCE\xCA\xFD";
const std::string kEmoji = "\xF0\x9F\x98\x80";   // U+1F600, outside GBK
const std::string kThai = "\xE0\xB8\x81";        // U+0E01, outside GBK

TEST(Utf8Cut, EndsOnACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t capacity;
    std::size_t expected;
  };
  const Case cases[] = {
      {"abc", 10, 3},                 // fits whole
      {"abc", 2, 2},
      {kParam, 0, 0},
      {kParam, 2, 0},                 // not even the first character fits
      {kParam, 3, 3},
      {kParam, 5, 3},                 // the second character would be cut
      {"a" + kEmoji, 4, 1},           // a four-byte character
      {"a" + kEmoji, 5, 5},
      {"ab\xFF\x80\x80\x80\x80", 5, 5},  // not UTF-8: cut where asked, never further back
      {"\x80\x80\x80\x80\x80", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " in " + std::to_string(c.capacity));
    EXPECT_EQ(Utf8FitLength(c.text, c.capacity), c.expected);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(CopyUtf8ToBuffer(c.text, buffer, c.capacity + 1), long(c.expected));
    EXPECT_EQ(std::string(buffer), c.text.substr(0, c.expected));
  }
  char one = '#';
  EXPECT_EQ(CopyUtf8ToBuffer("abc", &one, 0), -1);
  EXPECT_EQ(one, '#');
  EXPECT_EQ(CopyUtf8ToBuffer("abc", nullptr, 4), -1);
}

// ASCII is checked a word at a time: a character, or a byte that is none, must be found at
// every place within a word and across the edge of one, and at the very end of the text.
TEST(Utf8Check, FindsEveryCharacterAndFaultWhereverItLies) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"\x7F", true},                  {"\xC3\xA9", true},          {"\xE5\x8F\x82", true},
      {kEmoji, true},                 {"\x80", false},              {"\xFF", false},
      {"\xC3", false},                 {"\xE5\x8F", false},          {"\xC0\xAF", false},   // cut short, overlong
      {"\xE0\x80\xAF", false},         {"\xED\xA0\x80", false},      {"\xF4\x90\x80\x80", false},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 17; ++at) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(at));
      const std::string before(at, 'a');
      EXPECT_EQ(IsValidUtf8(before + c.bytes + std::string(24, 'b')), c.valid);
      EXPECT_EQ(IsValidUtf8(before + c.bytes), c.valid);
    }
  }
  for (std::size_t length = 0; length < 18; ++length) EXPECT_TRUE(IsValidUtf8(std::string(length, 'a')));
}

TEST(Gbk, RoundTripsWhatGbkHolds) {
  const std::string texts[] = {"", "Speed loop gain 1", kParam + " " + kName + ": 12.5 rpm", "\xE2\x82\xAC"};
  for (const std::string& utf8 : texts) {
    std::string gbk, back;
    ASSERT_EQ(Utf8ToGbk(utf8, &gbk), 0) << utf8;
    ASSERT_EQ(GbkToUtf8(gbk, &back), 0) << utf8;
    EXPECT_EQ(back, utf8);
  }
  std::string gbk;
  ASSERT_EQ(Utf8ToGbk(kParam, &gbk), 0);
  EXPECT_EQ(gbk, kParamGbk);
}

// A text GBK cannot hold is refused, never replaced: a file written with a stand-in would read
// back as another text. The caller learns where the first such character is.
TEST(Gbk, RefusesTextGbkCannotHoldAndReportsWhere) {
  struct Case {
    std::string utf8;
    int code;
    std::size_t at;
  };
  const Case cases[] = {
      {kParam + kEmoji + "x", TEXT_ERR_NOT_IN_GBK, 6},
      {"ab" + kThai, TEXT_ERR_NOT_IN_GBK, 2},
      {"ab\xC3", TEXT_ERR_NOT_UTF8, 2},              // cut inside a character
      {"\xED\xA0\x80", TEXT_ERR_NOT_UTF8, 0},        // a surrogate
      {"a\xC0\xAF", TEXT_ERR_NOT_UTF8, 1},           // an overlong '/'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    std::string gbk = "untouched";
    std::size_t at = 99;
    EXPECT_EQ(Utf8ToGbk(c.utf8, &gbk, &at), c.code);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(gbk, "untouched");
  }
  std::string utf8 = "untouched";
  std::size_t at = 99;
  EXPECT_EQ(GbkToUtf8("ab" + kParamGbk.substr(0, 3), &utf8, &at), TEXT_ERR_NOT_GBK);  // ends in half a character
  EXPECT_EQ(at, 4u);
  EXPECT_EQ(utf8, "untouched");
}

TEST(FileText, ValidUtf8IsReadAsUtf8ElseGbk) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8", kParam + ",1", 0, kParam + ",1"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + kName, 0, kName},
      {"GBK", kParamGbk + ",1", 0, kParam + ",1"},
      {"plain ASCII", "1,2,3\r\n", 0, "1,2,3\r\n"},
      {"neither", "a\xFF\xFF", TEXT_ERR_NOT_GBK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    EXPECT_EQ(DecodeFileText(c.bytes, &text), c.code);
    EXPECT_EQ(text, c.text);
  }
}

// The cut of a GBK text goes by what each character is: 0x80 (the euro sign) is one byte, a byte
// from 0x81 to 0xFE leads two.
TEST(Gbk, FitKeepsCharactersWhole) {
  const struct {
    std::string gbk;
    std::size_t capacity, fit;
  } cases[] = {
      {"\x80\xD6\xD0\xD6\xD0", 3, 3},  // euro, then one whole 中
      {"\x80\xD6\xD0\xD6\xD0", 4, 3},  // not half of the second
      {"\x80\x80\x80", 2, 2},
      {"a\xD6\xD0", 2, 1},
      {"a\xD6\xD0", 9, 3},
      {"", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GbkFitLength(c.gbk, c.capacity), c.fit) << c.capacity;
}

// A quoted text is one line of valid UTF-8 and bounded, whatever it holds.
TEST(Excerpt, IsOneBoundedLineOfUtf8) {
  const struct {
    std::string text;
    std::size_t max;
    std::string excerpt;
  } cases[] = {
      {"short", 10, "short"},
      {"two\r\nlines\tand\x01", 40, "two  lines and "},
      {"bad \xFF byte", 40, "bad ? byte"},
      {std::string(100000, 'x'), 8, "xxxxxxxx..."},
      {"\xE4\xB8\xAD\xE4\xB8\xAD", 5, "\xE4\xB8\xAD..."},  // no half character
  };
  for (const auto& c : cases) EXPECT_EQ(OneLineExcerpt(c.text, c.max), c.excerpt) << c.text.substr(0, 20);
}

}  // namespace
