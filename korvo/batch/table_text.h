// The text of a laboratory table as loggers and spreadsheets write it:
// line ends LF, CRLF or CR alone (old Mac); UTF-8 with or without a
// byte-order mark, or UTF-16 with one (read as UTF-8); data rows split by
// tabs, semicolons, commas or blanks; headings that may hold blanks
// ("Void ratio", "eta = q/p") or quotes ("Axial strain";"q").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvo {

struct TableLine {
    int number = 0;
    std::string text;
};

// All lines of the file, numbered from 1, without their line ends. Raises
// KorvoError naming the file for a file that cannot be opened, is not text
// (NUL bytes without a UTF-16 byte-order mark) or is broken UTF-16.
std::vector<TableLine> read_table_lines(const std::string& path);

// The separator of a data row: a tab, else a semicolon, else a comma when
// the row holds one, else blanks (' ').
char row_delimiter(const std::string& row);

// The cells of a row, trimmed. A cell in double quotes may hold the
// separator ("" is a quote inside it); the quotes are dropped. With ' '
// any run of blanks or tabs separates.
std::vector<std::string> split_cells(const std::string& line, char delimiter);

// The headings of a heading (or units) line whose data rows are split by
// `delimiter` and hold `cells` cells. A leading comment mark ("#", "**",
// "%", "//") is dropped. With the rows' separator in the line, the line is
// split by it; otherwise columns aligned by blanks are split at tabs and at
// runs of two or more blanks, so that a heading may hold single blanks; when
// the rows themselves use blanks and that does not give `cells` headings,
// every blank separates (and does in what is returned when neither fits).
// The result may still differ from `cells` in size.
std::vector<std::string> split_headings(const std::string& line, char delimiter, std::size_t cells);

// Drops empty cells at the end of a row (a trailing separator).
void drop_trailing_empty(std::vector<std::string>& cells);

// A cell as a finite number; with tabs or semicolons a decimal comma reads
// as a point. Empty optional for anything else.
std::optional<double> parse_cell(std::string cell, char delimiter);

// A number for a message: six significant digits, no float noise
// (398.303, 0.222339, 1000000).
std::string readable(double value);

} // namespace korvo
