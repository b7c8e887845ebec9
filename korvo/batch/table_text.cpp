/*
 * Turns the bytes of a table file into numbered lines, and a line into cells, headings and
 * numbers. The reader first settles the encoding from the leading bytes, so that what follows sees
 * UTF-8 or plain bytes alone, then cuts lines. A caller finds the delimiter from a data row and
 * passes it on to the splitting of rows and headings and to the parsing of cells, since it also
 * decides how a comma is read. Both ways of splitting, at a delimiter or at blanks, go through one
 * quote-aware loop that differs only in the function measuring the separator.
 */
#include "table_text.h"

#include "korvo_error.h"
#include "number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvo {

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The lead byte's high bits tell the length and each further byte carries six bits: 0xE9 becomes
// C3 A9, 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 (after its byte-order mark) as UTF-8; spreadsheets on some systems
// save "Unicode text" this way.
std::string utf16_to_utf8(const std::string& path, const std::string& bytes, bool little_endian) {
    // An even size is what lets unit(i) read bytes i and i + 1 without a bounds check of its own.
    if (bytes.size() % 2 != 0)
        fail_file(path, "UTF-16 text with an odd number of bytes: the file is cut short");
    auto unit = [&](std::size_t i) {
        const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return little_endian ? a | (b << 8) : (a << 8) | b;
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    // Starts at 2 to pass over the byte-order mark.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        unsigned code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate at the very end gets 0 as its partner, which the range check below
            // refuses like any other wrong partner.
            const unsigned low = i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                fail_file(path, "broken UTF-16 text: a lone surrogate at byte " + std::to_string(i));
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra step of i then passes over the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail_file(path, "broken UTF-16 text: a lone surrogate at byte " + std::to_string(i));
        }
        if (code == 0) fail_file(path, "UTF-16 text with a NUL character: not a table");
        append_utf8(out, code);
    }
    return out;
}

// A cell's text without its surrounding quotes ("" inside is one quote).
std::string unquote(const std::string& cell) {
    const std::string text = trim(cell);
    // The size check keeps a lone quote, which is both front and back, from counting as a quoted
    // cell.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
    std::string out;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        out += text[i];
        if (text[i] == '"' && text[i + 1] == '"') ++i;
    }
    return trim(out);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits at every position where `separator_length(i)` is > 0 outside quotes.
template <typename SeparatorLength>
std::vector<std::string> split_outside_quotes(const std::string& line, SeparatorLength separator_length) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        // A doubled quote flips the state twice and so leaves it as it was. The quotes stay in the
        // cell's text here, because unquote needs them to recognise a quoted cell.
        if (line[i] == '"') quoted = !quoted;
        const std::size_t length = quoted ? 0 : separator_length(i);
        if (length > 0) {
            cells.push_back(unquote(cell));
            cell.clear();
            i += length;
        } else {
            cell += line[i++];
        }
    }
    // The last cell has no separator after it, so it is added here: "a;" gives two cells, the
    // second empty, and an empty line gives one empty cell.
    cells.push_back(unquote(cell));
    return cells;
}

// Blank-separated: runs of blanks between cells, none at the ends.
std::vector<std::string> split_blanks(const std::string& line, bool single_blank_separates) {
    const std::string text = trim(line);
    if (text.empty()) return {};
    return split_outside_quotes(text, [&](std::size_t i) -> std::size_t {
        if (!is_blank(text[i])) return 0;
        std::size_t end = i;
        while (end < text.size() && is_blank(text[end])) ++end;
        // With single blanks kept, "Void ratio  q" gives "Void ratio" and "q": the run of one
        // blank returns 0 and joins the cell, the run of two separates.
        const bool separates =
            single_blank_separates || text[i] == '\t' || end - i >= 2 || text.find('\t', i) < end;
        return separates ? end - i : 0;
    });
}

std::string drop_comment_mark(const std::string& line) {
    std::string text = trim(line);
    std::size_t marks = 0;
    // Only a double slash counts as a mark; a single one stays as part of the heading.
    while (marks < text.size() && (text[marks] == '#' || text[marks] == '*' || text[marks] == '%' ||
                                   (text[marks] == '/' && marks + 1 < text.size() && text[marks + 1] == '/')))
        marks += text[marks] == '/' ? 2 : 1;
    return trim(text.substr(marks));
}

} // namespace

std::vector<TableLine> read_table_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_file(path, std::string("cannot open: ") + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail_file(path, "cannot read");

    // The length is passed along because some marks hold NUL bytes, at which a C string would end.
    const auto starts_with = [&](const char* mark, std::size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), mark, length) == 0;
    };
    // Must come before the UTF-16 test: the little-endian UTF-32 mark begins with the same FF FE.
    if (starts_with("\xFF\xFE\0\0", 4) || starts_with("\0\0\xFE\xFF", 4))
        fail_file(path, "UTF-32 text: save the table as UTF-8 or plain text");
    if (starts_with("\xFF\xFE", 2)) {
        bytes = utf16_to_utf8(path, bytes, true);
    } else if (starts_with("\xFE\xFF", 2)) {
        bytes = utf16_to_utf8(path, bytes, false);
    } else {
        if (starts_with("\xEF\xBB\xBF", 3)) bytes.erase(0, 3);
        const std::size_t nul = bytes.find('\0');
        if (nul != std::string::npos)
            fail_file(path, "not a text table: a NUL byte at byte " + std::to_string(nul) +
                                " (UTF-16 text without a byte-order mark, or a binary file); save the "
                                "table as UTF-8 or plain text");
    }

    // Line ends: LF, CRLF, or CR alone as old Mac programs write them.
    std::vector<TableLine> lines;
    std::string text;
    int number = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            // CRLF is taken as one line end; otherwise each such line would be followed by an
            // empty one and the line numbers would run ahead.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines.push_back({number++, text});
            text.clear();
        } else {
            text += c;
        }
    }
    // Keeps a last line without a line end, while a file that ends in one gets no extra empty
    // line.
    if (!text.empty()) lines.push_back({number, text});
    return lines;
}

char row_delimiter(const std::string& row) {
    // The order matters: in a row such as "1,5;2,5" the semicolon wins and the commas are left as
    // decimal commas.
    for (char c : {'\t', ';', ','})
        if (row.find(c) != std::string::npos) return c;
    return ' ';
}

std::vector<std::string> split_cells(const std::string& line, char delimiter) {
    if (delimiter == ' ') return split_blanks(line, true);
    return split_outside_quotes(line, [&](std::size_t i) -> std::size_t { return line[i] == delimiter; });
}

void drop_trailing_empty(std::vector<std::string>& cells) {
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
}

std::vector<std::string> split_headings(const std::string& line, char delimiter, std::size_t cells) {
    const std::string text = drop_comment_mark(line);
    std::vector<std::string> headings;
    if (delimiter != ' ' && text.find(delimiter) != std::string::npos) {
        headings = split_cells(text, delimiter);
        drop_trailing_empty(headings);
        return headings;
    }
    headings = split_blanks(text, false);
    // When the rows use a delimiter that this line lacks, the aligned columns are returned
    // whatever their number.
    if (headings.size() == cells || delimiter != ' ') return headings;
    std::vector<std::string> words = split_blanks(text, true);
    return words; // blank-separated rows: every blank separates
}

std::optional<double> parse_cell(std::string cell, char delimiter) {
    cell = unquote(cell);
    // "0,75" reads as 0.75 here. With a comma as delimiter the text is left alone, since a comma
    // there can only come from inside quotes.
    if (delimiter == '\t' || delimiter == ';')
        for (char& c : cell)
            if (c == ',') c = '.';
    double value = 0.0;
    if (!parse_real(cell, value)) return std::nullopt;
    return value;
}

std::string readable(double value) {
    char text[64];
    // From 1e5 on whole digits are printed, as %.6g would turn 1000000 into 1e+06; from 1e15 the
    // exponent form is used again.
    if (std::fabs(value) >= 1e5 && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.6g", value);
    std::string out = text;
    for (char& c : out)
        if (c == ',') c = '.'; // a locale with a decimal comma
    // A negative zero would print its sign.
    return out == "-0" ? "0" : out;
}

} // namespace korvo
