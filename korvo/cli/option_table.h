// The option table of one mode of korvo's command line, on CLI11: every
// option is declared once, with the words of its value and one line of
// description, and the mode's help is written from those declarations.
//
// GNU conventions: "--name value" and "--name=value" alike, "-h"/"--help"
// anywhere, the last of a repeated single option counts. A value is checked
// where it is declared: a refused one is named with what it needs
// ("--seed needs a non-negative integer, not \"x\""), and so is a missing one
// ("--seed needs a non-negative integer"). Words that begin with "-" and are
// no option of the mode are refused as unknown options; a single-dash word
// may be let through for the window's toolkit (let_through_single_dash).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace korvo::cli {

// What reading a command line gave.
enum class Outcome {
    run,     // the options are read; the mode may run
    help,    // the mode's help was asked for: print help(), exit 0
    refused, // a usage error: print message(), exit 2
};

class OptionTable {
  public:
    // mode: the word that selects the mode ("--batch"; "" for the workbench);
    // synopsis: the usage lines, each starting "korvo"; summary: what the mode does.
    OptionTable(std::string mode, std::string synopsis, std::string summary);
    ~OptionTable();
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // An option without value that sets `target` to `value_when_given`.
    void flag(const std::string& name, bool& target, bool value_when_given, const std::string& description);
    // An option with one value, read by `accept` (false: refused, with
    // `needs`, which completes "--name needs ...").
    void value(const std::string& name, const std::string& value_name, const std::string& needs,
               std::function<bool(const std::string&)> accept, const std::string& description);
    // The same for a repeatable option: accept is called for every
    // occurrence, in the order given among the operands.
    void repeated(const std::string& name, const std::string& value_name, const std::string& needs,
                  std::function<bool(const std::string&)> accept, const std::string& description);
    // An option with `fewest` to `most` values (the last occurrence counts),
    // handed over whole.
    void group_of(const std::string& name, const std::string& value_names, int fewest, int most,
                  const std::string& needs, std::function<bool(const std::vector<std::string>&)> accept,
                  const std::string& description);
    // An option with `count` values, each occurrence handed over whole.
    void group(const std::string& name, const std::string& value_names, int count, const std::string& needs,
               std::function<bool(const std::vector<std::string>&)> accept, const std::string& description);
    // A word that is not an option, in its place among the others; the last
    // one declared with `many` takes every further word. `accept` is called
    // for each word in the order given, repeated options among them.
    void operand(const std::string& name, bool many, std::function<void(const std::string&)> accept,
                 const std::string& description);
    // Lines printed after the options (exit codes, signals, formats).
    void notes(const std::string& text);
    // Single-dash words that are no option go to `target` instead of being refused.
    void let_through_single_dash(std::vector<std::string>& target);
    // Words an unknown option may be a slip of, besides the table's own
    // options (the mode words, for the workbench's table).
    void suggest_also(std::vector<std::string> words);

    // Reads the words (without the program's name and the mode word).
    Outcome parse(const std::vector<std::string>& words);
    // After Outcome::refused: the reason and the usage, ready to print.
    const std::string& message() const { return message_; }
    // Refuses after parse, for a rule between options: the text of the reason.
    Outcome refuse(const std::string& reason);

    std::string help() const;
    std::string usage() const;
    const std::string& mode() const { return mode_; }
    const std::string& summary() const { return summary_; }
    // The long names of the options, "-h, --help" included, in table order.
    std::vector<std::string> option_names() const;

  private:
    struct Entry {
        std::string names;      // "--seed", or an operand's name
        std::string value_name; // "N", "EXP FEM", "" for a flag
        std::string description;
        std::string needs;
        bool operand = false;
    };
    std::string prefix() const;
    std::string synopsis_lines() const;
    void add(const std::string& name, const std::string& value_name, const std::string& needs,
             const std::string& description, bool operand);
    const Entry* entry_of(const std::string& word) const;
    std::string unknown_option(const std::string& word) const;

    std::string mode_, synopsis_, summary_, notes_;
    // Repeated options and operands, handed their words in the order given.
    struct InOrder {
        const CLI::Option* option;
        std::string name, needs;
        std::function<bool(const std::string&)> accept;
    };
    std::unique_ptr<CLI::App> app_;
    std::vector<Entry> entries_;
    std::vector<InOrder> in_order_;
    std::vector<std::string>* single_dash_ = nullptr;
    std::vector<std::string> also_suggested_;
    std::string message_;
};

// Readers of option values for OptionTable::value, each storing what it read.
std::function<bool(const std::string&)> whole_number(int& target, long long low, long long high);
std::function<bool(const std::string&)> whole_number(long long& target, long long low, long long high);
std::function<bool(const std::string&)> finite_real(double& target);
std::function<bool(const std::string&)> positive_real(double& target);
std::function<bool(const std::string&)> any_text(std::string& target);
std::function<bool(const std::string&)> one_of(std::string& target, std::vector<std::string> choices);
// "a whole number from LOW to HIGH"
std::string whole_number_from(long long low, long long high);

} // namespace korvo::cli
