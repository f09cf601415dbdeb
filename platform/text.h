// Text helpers of the run-time layer: cutting UTF-8 text to fit a caller's buffer, and the one
// GBK codec for the files that carry texts in the GBK code page (monitor lists, graph files).
//
// Every text in memory is UTF-8. These files hold their texts in GBK; a file that is valid UTF-8
// is read as UTF-8, so files saved by this program in either form read back.
// All functions are safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr int TEXT_ERR_NOT_UTF8 = -1;        // the input is not valid UTF-8
constexpr int TEXT_ERR_NOT_GBK = -2;         // the input is not valid GBK
constexpr int TEXT_ERR_NOT_IN_GBK = -3;      // a character GBK cannot hold
constexpr int TEXT_ERR_NO_CODEC = -4;        // the system offers no GBK converter

// The length of the longest start of `text` that is at most `capacity` bytes and does not end
// inside a UTF-8 character (the whole text when it fits). Bytes that are not UTF-8 count one by
// one, so a cut never runs back further than one character.
std::size_t Utf8FitLength(std::string_view text, std::size_t capacity);

// Copies `text` into `buffer` of `size` bytes with a terminating NUL, cut at a character boundary
// when it does not fit. Returns the bytes copied (without the NUL), or -1 when there is no room
// even for the NUL (buffer null or size 0; nothing is written).
long CopyUtf8ToBuffer(std::string_view text, char* buffer, std::size_t size);

bool IsValidUtf8(std::string_view text);

// A text quoted in a one-line message: line breaks and other control characters become blanks,
// bytes that are not UTF-8 become '?', and a text longer than `maxBytes` is cut at a character and
// ends in "...". The result is valid UTF-8, one line, and at most maxBytes + 3 bytes.
std::string OneLineExcerpt(std::string_view text, std::size_t maxBytes);

// The length of the longest start of the GBK text `gbk` that is at most `capacity` bytes and does
// not end inside a character. A byte from 0x81 to 0xFE leads a two-byte character; every other
// byte (ASCII, and 0x80, the euro sign) is a character of its own.
std::size_t GbkFitLength(std::string_view gbk, std::size_t capacity);

// UTF-8 to GBK. A character GBK cannot hold (an emoji, Thai, most accented Latin letters) is not
// replaced: the conversion is refused with TEXT_ERR_NOT_IN_GBK, so a file is never written with
// texts that would read back as something else. `*failedAt`, when given, receives the byte offset
// in `utf8` of the character that could not be converted. 0 on success.
int Utf8ToGbk(std::string_view utf8, std::string* gbk, std::size_t* failedAt = nullptr);

// GBK to UTF-8; 0, or TEXT_ERR_NOT_GBK with `*failedAt` the offset of the first bad byte.
int GbkToUtf8(std::string_view gbk, std::string* utf8, std::size_t* failedAt = nullptr);

// The text of a file read from disk: a UTF-8 byte-order mark is skipped; valid UTF-8 is taken
// as it stands, anything else is read as GBK. 0, or TEXT_ERR_NOT_GBK when it is neither.
int DecodeFileText(std::string_view bytes, std::string* utf8);

// True when the GBK bytes of a text would be taken for another text by DecodeFileText: they are
// not all ASCII and yet valid UTF-8. A writer then keeps the text in UTF-8.
bool GbkReadsAsUtf8(std::string_view gbk);
