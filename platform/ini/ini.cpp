/*
 * Reads a settings file into a preamble plus an ordered list of sections, each made of Line
 * records that keep their raw text and line ending, with names and decoded values added for item
 * lines. render joins those raw texts back, so lines that were not touched are written out as they
 * were read. Putters rewrite only the text of the item they set. When a read fails, the object
 * records the path and the device and inode of the file, and a later write to that file is
 * refused. Lookups are linear and match names exactly; the integer getters parse with from_chars
 * and check the type's range.
 */
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One line of the file. Lines that are not items (comments, blanks, anything unparsed) keep
// only their text; items also carry their name and decoded value.
struct Line {
    // render writes this text back unchanged for every line except an item set by Ini_PutString,
    // which regenerates it from name and value.
    std::string text;   // as read, without its line ending
    // Kept per line, so a file that mixes "\n" and "\r\n" endings keeps each line's own ending.
    bool crlf = false;  // ended in "\r\n"
    bool isItem = false;
    std::string name;
    std::string value;  // decoded: quotes and escapes removed
};

// The header is kept as a Line so that its text as read (spacing, anything after the ']') is
// written back unchanged; name is the trimmed text between the brackets.
struct Section {
    Line header;
    std::string name;
    std::vector<Line> lines;
};

// Only spaces and tabs are trimmed: " a b\t" gives "a b", and an all-blank string gives an empty
// view.
std::string_view trim(std::string_view s)
{
    const char* blanks = " \t";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// At least two characters are needed, so a value that is a single '"' does not count as quoted.
bool isQuoted(std::string_view v) { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

// Only quoted values are unescaped: "\"a\\tb\"" gives a, tab, b. An unknown escape such as \x
// keeps its backslash, and the x is copied on the next pass.
std::string decodeValue(std::string_view v)
{
    if (!isQuoted(v)) return std::string(v);
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        // The i + 2 bound keeps the closing quote from being taken as escaped: in "\"ab\\\"" the
        // last backslash is kept as a literal.
        if (c == '\\' && i + 2 < v.size()) {
            char e = v[i + 1];
            const char* known = "\\\"nrt";
            const char* decoded = "\\\"\n\r\t";
            // strchr also matches the terminating zero, so this test stops an embedded NUL after a
            // backslash from counting as an escape.
            if (const char* k = std::strchr(known, e); k && e != '\0') {
                out += decoded[k - known];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Quotes only when a raw write would not read back the same: " x" becomes "\" x\"". Other values,
// even ones with backslashes or inner quotes, are written raw, because decodeValue unescapes only
// enclosed values.
std::string encodeValue(std::string_view v)
{
    bool needsQuotes = trim(v).size() != v.size() || v.find_first_of("\r\n") != std::string_view::npos ||
                       isQuoted(v);
    if (!needsQuotes) return std::string(v);
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Fills the name and value of an item line; leaves other lines as plain text.
void classify(Line& line)
{
    // A '[' line reaches this point only when headerName rejected it (for example "[broken", which
    // has no ']'), and it stays plain text. "=x" has an empty name and is not an item either.
    std::string_view t = trim(line.text);
    if (t.empty() || t.front() == ';' || t.front() == '[') return;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view name = trim(t.substr(0, eq));
    if (name.empty()) return;
    line.isItem = true;
    line.name = std::string(name);
    line.value = decodeValue(trim(t.substr(eq + 1)));
}

// The section name of a header line "[Name]", or false when the line is not one.
bool headerName(const std::string& text, std::string& name)
{
    std::string_view t = trim(text);
    if (t.empty() || t.front() != '[') return false;
    // The first ']' ends the name and anything after it is ignored: "[A] ; note" names section A.
    // For this reason Ini_PutString rejects ']' in a section name.
    size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = std::string(trim(t.substr(1, close - 1)));
    return true;
}

// Identifies the unread file by device and inode, so a write to the same file under another path
// is refused as well.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
};

}  // namespace

struct IniSettings {
    // Preamble lines are never classified, so an item placed before the first section cannot be
    // seen by the getters.
    std::vector<Line> preamble;  // lines before the first section: kept, not looked up
    std::vector<Section> sections;
    bool byteOrderMark = false;
    // False when the file's last line had no '\n'; render then writes no ending after the last
    // line.
    bool finalNewline = true;
    bool crlfDefault = false;  // line ending of lines we add: the file's own
    // A file that existed but could not be read; never written over by this object.
    std::string unreadPath;
    // False when stat failed too; then only an exact match of the path string blocks a write.
    bool unreadHasIdentity = false;
    FileIdentity unreadIdentity;

    // The first match wins. A later duplicate section is never looked up, but it is still
    // rendered.
    Section* findSection(const char* name)
    {
        for (Section& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    }

    Line* findItem(const char* section, const char* item)
    {
        Section* s = findSection(section);
        if (!s) return nullptr;
        for (Line& l : s->lines)
            if (l.isItem && l.name == item) return &l;
        return nullptr;
    }

    // Returns the line render would write last, or nullptr for an empty object. Ini_PutString uses
    // it to decide whether a blank line goes before a new section.
    Line* lastLine()
    {
        if (!sections.empty()) return sections.back().lines.empty() ? &sections.back().header : &sections.back().lines.back();
        return preamble.empty() ? nullptr : &preamble.back();
    }
};

namespace {

// A settings file is a few hundred bytes; anything past this is not one and is not read.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

// Checks for null only; empty names are accepted here and match nothing that was parsed.
bool validNames(const char* section, const char* item) { return section && item; }

// Splits on '\n' and strips a '\r' only when a '\n' followed it. For example, "a\r\nb" gives "a"
// with crlf set and "b" without it, and finalNewline is false.
void parse(IniSettings& ini, std::string_view content)
{
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    ini.byteOrderMark = content.substr(0, bom.size()) == bom;
    if (ini.byteOrderMark) content.remove_prefix(bom.size());
    // Empty content counts as ending in a newline, so the first line added to an empty file gets a
    // line ending.
    ini.finalNewline = content.empty() || content.back() == '\n';
    bool first = true;
    while (!content.empty()) {
        size_t nl = content.find('\n');
        std::string_view raw = content.substr(0, nl);
        content.remove_prefix(nl == std::string_view::npos ? content.size() : nl + 1);
        Line line;
        line.crlf = !raw.empty() && raw.back() == '\r' && nl != std::string_view::npos;
        if (line.crlf) raw.remove_suffix(1);
        line.text = std::string(raw);
        // The first line's ending becomes the ending for every line that is added later.
        if (first) ini.crlfDefault = line.crlf;
        first = false;
        std::string name;
        if (headerName(line.text, name)) {
            ini.sections.push_back(Section{std::move(line), std::move(name), {}});
            continue;
        }
        if (ini.sections.empty()) {
            ini.preamble.push_back(std::move(line));
        } else {
            classify(line);
            ini.sections.back().lines.push_back(std::move(line));
        }
    }
}

std::string render(const IniSettings& ini)
{
    std::vector<const Line*> lines;
    for (const Line& l : ini.preamble) lines.push_back(&l);
    for (const Section& s : ini.sections) {
        lines.push_back(&s.header);
        for (const Line& l : s.lines) lines.push_back(&l);
    }
    std::string out;
    if (ini.byteOrderMark) out += "\xEF\xBB\xBF";
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& l = *lines[k];
        const bool lastWithoutEnd = k + 1 == lines.size() && !ini.finalNewline;
        // A lone CR that ended the file's last line would, with an LF after it, be read as part of
        // the line end and vanish from the value: such an item is written quoted.
        if (!lastWithoutEnd && !l.crlf && l.isItem && !l.text.empty() && l.text.back() == '\r')
            out += l.name + " = " + encodeValue(l.value);
        else
            out += l.text;
        // The last line gets no ending only when the file had none there, which keeps a file read
        // unchanged the same length.
        if (!lastWithoutEnd) out += l.crlf ? "\r\n" : "\n";
    }
    return out;
}

// Accepts blanks around the number and one leading '+'. " 42 " gives 42, while "+-5" and "42x"
// fail because from_chars must use up all the text. An out-of-range value fails as well, either
// through from_chars' error or through the bounds check.
bool parseInteger(std::string_view text, long long lowest, long long highest, long long& value)
{
    text = trim(text);
    // from_chars takes no '+', and must not see a sign after one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= lowest && value <= highest;
}

// Returns 0 for a missing item, so the public getters leave their output untouched in that case.
int getInteger(IniSettings* ini, const char* section, const char* item, long long lowest, long long highest,
               long long& value)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!validNames(section, item)) return INI_ERR_BAD_ARGUMENT;
    const Line* line = ini->findItem(section, item);
    if (!line) return 0;
    return parseInteger(line->value, lowest, highest, value) ? 1 : INI_ERR_NOT_INTEGER;
}

}  // namespace

const char* Ini_ErrorString(int code)
{
    switch (code) {
    case INI_ERR_NO_OBJECT: return "No settings object";
    case INI_ERR_FILE_NOT_FOUND: return "Settings file not found";
    case INI_ERR_FILE_READ: return "Settings file could not be read";
    case INI_ERR_FILE_WRITE: return "Settings file could not be written";
    case INI_ERR_NOT_INTEGER: return "Settings value is not an integer";
    case INI_ERR_BAD_ARGUMENT: return "Invalid argument";
    case INI_ERR_UNREAD_FILE_KEPT: return "Settings file was not read and is kept unchanged";
    default: return "";
    }
}

IniSettings* Ini_New(int automaticSorting)
{
    if (automaticSorting != 0) return nullptr;
    // With nothrow, a failed allocation returns null instead of throwing.
    return new (std::nothrow) IniSettings();
}

void Ini_Dispose(IniSettings* ini) { delete ini; }

int Ini_ReadFromFile(IniSettings* ini, const char* path)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!path) return INI_ERR_BAD_ARGUMENT;
    std::string content;
    int rc = ReadSmallRegularFile(path, kMaxSettingsFileBytes, &content);
    // Only the not-found code is passed on as such; every other non-zero code from the reader
    // becomes INI_ERR_FILE_READ and marks the file as unread.
    if (rc == UTIL_ERR_NOT_FOUND) return INI_ERR_FILE_NOT_FOUND;
    if (rc != 0) {
        struct stat st;
        ini->unreadPath = path;
        ini->unreadHasIdentity = stat(path, &st) == 0;
        if (ini->unreadHasIdentity) ini->unreadIdentity = {st.st_dev, st.st_ino};
        return INI_ERR_FILE_READ;
    }
    // fresh has an empty unreadPath, so a later successful read replaces the content and also
    // lifts the block on writing.
    IniSettings fresh;
    parse(fresh, content);
    *ini = std::move(fresh);
    return 0;
}

int Ini_WriteToFile(IniSettings* ini, const char* path)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!path || !*path) return INI_ERR_BAD_ARGUMENT;
    if (!ini->unreadPath.empty()) {
        struct stat st;
        // A file that is reached by a different path but has the same device and inode counts as
        // the unread file.
        bool sameFile = ini->unreadHasIdentity && stat(path, &st) == 0 && st.st_dev == ini->unreadIdentity.dev &&
                        st.st_ino == ini->unreadIdentity.ino;
        if (sameFile || ini->unreadPath == path) return INI_ERR_UNREAD_FILE_KEPT;
    }
    // Any non-zero result from ReplaceFileContents is reported as INI_ERR_FILE_WRITE.
    return ReplaceFileContents(path, render(*ini)) == 0 ? 0 : INI_ERR_FILE_WRITE;
}

int Ini_NumberOfSections(IniSettings* ini)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    return static_cast<int>(ini->sections.size());
}

int Ini_NthSectionName(IniSettings* ini, int index, const char** name)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!name) return INI_ERR_BAD_ARGUMENT;
    // An index outside 1..count returns 0 and leaves *name as it was.
    if (index < 1 || static_cast<size_t>(index) > ini->sections.size()) return 0;
    *name = ini->sections[static_cast<size_t>(index) - 1].name.c_str();
    return 1;
}

int Ini_NumberOfItems(IniSettings* ini, const char* section)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!section) return INI_ERR_BAD_ARGUMENT;
    const Section* s = ini->findSection(section);
    int count = 0;
    if (s)
        for (const Line& l : s->lines) count += l.isItem;
    return count;
}

int Ini_NthItemName(IniSettings* ini, const char* section, int index, const char** name)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!section || !name) return INI_ERR_BAD_ARGUMENT;
    const Section* s = ini->findSection(section);
    if (!s || index < 1) return 0;
    for (const Line& l : s->lines) {
        // Counts down over item lines only: index 2 gives the second item, and comments and blank
        // lines are skipped.
        if (l.isItem && --index == 0) {
            *name = l.name.c_str();
            return 1;
        }
    }
    return 0;
}

int Ini_SectionExists(IniSettings* ini, const char* section)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!section) return INI_ERR_BAD_ARGUMENT;
    return ini->findSection(section) ? 1 : 0;
}

int Ini_ItemExists(IniSettings* ini, const char* section, const char* item)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!validNames(section, item)) return INI_ERR_BAD_ARGUMENT;
    return ini->findItem(section, item) ? 1 : 0;
}

int Ini_GetInt(IniSettings* ini, const char* section, const char* item, int* value)
{
    // A null output pointer is INI_ERR_BAD_ARGUMENT, except with a null object, where
    // INI_ERR_NO_OBJECT takes precedence.
    if (!value) return ini ? INI_ERR_BAD_ARGUMENT : INI_ERR_NO_OBJECT;
    long long v = 0;
    int result = getInteger(ini, section, item, INT_MIN, INT_MAX, v);
    if (result == 1) *value = static_cast<int>(v);
    return result;
}

int Ini_GetUInt(IniSettings* ini, const char* section, const char* item, unsigned int* value)
{
    if (!value) return ini ? INI_ERR_BAD_ARGUMENT : INI_ERR_NO_OBJECT;
    long long v = 0;
    // Both bounds fit in long long, and a negative value fails the lower bound of 0.
    int result = getInteger(ini, section, item, 0, UINT_MAX, v);
    if (result == 1) *value = static_cast<unsigned int>(v);
    return result;
}

int Ini_GetPointerToString(IniSettings* ini, const char* section, const char* item, const char** value)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!validNames(section, item) || !value) return INI_ERR_BAD_ARGUMENT;
    const Line* line = ini->findItem(section, item);
    if (!line) return 0;
    *value = line->value.c_str();
    return 1;
}

int Ini_GetStringIntoBuffer(IniSettings* ini, const char* section, const char* item, char* buffer,
                            size_t bufferSize)
{
    const char* value = nullptr;
    // These checks run only with an object, so a null object still returns INI_ERR_NO_OBJECT from
    // the call below.
    if (ini && (!buffer || bufferSize == 0)) return INI_ERR_BAD_ARGUMENT;
    int result = Ini_GetPointerToString(ini, section, item, &value);
    if (result != 1) return result;
    CopyUtf8ToBuffer(value, buffer, bufferSize);
    return 1;
}

int Ini_PutString(IniSettings* ini, const char* section, const char* item, const char* value)
{
    if (!ini) return INI_ERR_NO_OBJECT;
    if (!validNames(section, item) || !value || !*section || !*item) return INI_ERR_BAD_ARGUMENT;
    // A name that the reader would not give back the same way cannot be stored.
    if (trim(item) != item || std::strpbrk(item, "=\r\n") || item[0] == ';' || item[0] == '[' ||
        trim(section) != section || std::strpbrk(section, "]\r\n"))
        return INI_ERR_BAD_ARGUMENT;
    Section* s = ini->findSection(section);
    if (!s) {
        // Before a new section, a blank line is appended to the preamble or to the last section
        // when the last line is not already blank.
        if (Line* last = ini->lastLine(); last && !trim(last->text).empty()) {
            Line blank;
            blank.crlf = ini->crlfDefault;
            (ini->sections.empty() ? ini->preamble : ini->sections.back().lines).push_back(blank);
        }
        Section fresh;
        fresh.name = section;
        fresh.header.text = "[" + fresh.name + "]";
        fresh.header.crlf = ini->crlfDefault;
        ini->sections.push_back(std::move(fresh));
        s = &ini->sections.back();
    }
    Line* line = nullptr;
    size_t insertAt = 0;
    // insertAt ends up just after the last item line, so a new item goes before trailing blanks
    // and comments. In [a=1, b=2, blank, ;c], a new item is inserted at index 2.
    for (size_t i = 0; i < s->lines.size(); ++i) {
        if (!s->lines[i].isItem) continue;
        insertAt = i + 1;
        if (s->lines[i].name == item) {
            line = &s->lines[i];
            break;
        }
    }
    if (!line) {
        Line fresh;
        fresh.isItem = true;
        fresh.name = item;
        fresh.crlf = ini->crlfDefault;
        // insert may reallocate the vector, which is why the pointer is taken from its result.
        line = &*s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(fresh));
    }
    line->value = value;
    // The line's former formatting is lost: "x=1" set to 5 becomes "x = 5".
    line->text = line->name + " = " + encodeValue(line->value);
    return 0;
}

int Ini_PutInt(IniSettings* ini, const char* section, const char* item, int value)
{
    // Decimal text from to_string, which Ini_GetInt reads back as the same value.
    return Ini_PutString(ini, section, item, std::to_string(value).c_str());
}

int Ini_PutUInt(IniSettings* ini, const char* section, const char* item, unsigned int value)
{
    return Ini_PutString(ini, section, item, std::to_string(value).c_str());
}
