/*
 * Declares a mode's options on a CLI11 app and keeps its own list of them, from which the help,
 * the usage and the refusal texts are written. All declarations must come before parse. Single
 * options, flags and groups are read by callbacks while CLI11 parses; repeatable options and
 * operands are only collected then and handed out afterwards in command-line order. Words CLI11
 * could not place are judged last. The readers at the end write straight into the caller's
 * variables, so these must outlive the parse.
 */
#include "option_table.h"

#include "number_text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace korvo::cli {

namespace {

// A value an option's reader refused; its text is the whole reason.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "-5" and "-.5" are numbers (a negative back pressure), not options.
bool looks_like_option(const std::string& word) {
    // A lone "-" and an empty word count as plain words. The cast is needed because isdigit is
    // undefined for negative char values.
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1])) &&
           word[1] != '.';
}

// Without "=", find gives npos and substr returns the whole word.
std::string before_equals(const std::string& word) {
    return word.substr(0, word.find('='));
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn one word into the other.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b. The first
    // column and row are the cost of deleting or inserting everything.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The comparison adds 0 for equal letters and 1 for a substitution.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Two swapped neighbours count as one edit: "--sede" is 1 away from "--seed", where
            // substitutions alone would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Descriptions start in this column unless the option's words are longer.
constexpr std::size_t description_column = 30;

} // namespace

OptionTable::OptionTable(std::string mode, std::string synopsis, std::string summary)
    : mode_(std::move(mode)), synopsis_(std::move(synopsis)), summary_(std::move(summary)),
      app_(std::make_unique<CLI::App>()) {
    // The help is ours (written from entries_), asked for by -h or --help anywhere.
    app_->set_help_flag();
    // Words that match nothing are kept in remaining() instead of ending the parse, so that parse
    // can suggest an option or pass them to the toolkit.
    app_->allow_extras();
    // CLI11 copies these defaults into an option when it is added, so they must be set before the
    // first declaration. Options that need all their words override the policy themselves.
    app_->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Defined here because the header only forward-declares CLI::App, and unique_ptr needs the full
// type to delete it.
OptionTable::~OptionTable() = default;

// The order of the calls is the order of the help. Entry holds the description before needs, the
// reverse of the parameters here, and both are strings, so a mix-up would compile.
void OptionTable::add(const std::string& name, const std::string& value_name, const std::string& needs,
                      const std::string& description, bool operand) {
    entries_.push_back({name, value_name, description, needs, operand});
}

// The callback keeps a reference to the target. With value_when_given false, the flag switches off
// something that is on by default.
void OptionTable::flag(const std::string& name, bool& target, bool value_when_given,
                       const std::string& description) {
    add(name, "", "", description, false);
    app_->add_flag_callback(
        name, [&target, value_when_given] { target = value_when_given; }, description);
}

// The reader throws Refusal instead of returning false, because false would make CLI11 raise its
// own conversion error with its own wording. Refusal is no CLI11 error, so it reaches its own
// handler in parse. Of "--seed 1 --seed 2" the reader sees only "2".
void OptionTable::value(const std::string& name, const std::string& value_name, const std::string& needs,
                        std::function<bool(const std::string&)> accept, const std::string& description) {
    add(name, value_name, needs, description, false);
    app_->add_option(
            name,
            [name, needs, accept](const CLI::results_t& results) {
                const std::string& word = results.back();
                if (!accept(word)) throw Refusal(name + " needs " + needs + ", not \"" + word + "\"");
                return true;
            },
            description)
        ->type_name(value_name);
}

// No callback is given to CLI11: callbacks run option by option and would lose the order among the
// operands. The entry in in_order_ lets parse hand the words out later.
void OptionTable::repeated(const std::string& name, const std::string& value_name, const std::string& needs,
                           std::function<bool(const std::string&)> accept, const std::string& description) {
    add(name, value_name, needs, description, false);
    CLI::Option* option = app_->add_option(name, description);
    option->type_name(value_name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    in_order_.push_back({option, name, needs, std::move(accept)});
}

// CLI11 delivers the words of all occurrences in one flat list, which is cut into pieces of count.
// With count 2, "--name a b --name c d" arrives as four words and accept is called with a b, then
// with c d. A refusal stops at that piece, but what accept stored for earlier ones stays.
void OptionTable::group(const std::string& name, const std::string& value_names, int count,
                        const std::string& needs, std::function<bool(const std::vector<std::string>&)> accept,
                        const std::string& description) {
    add(name, value_names, needs, description, false);
    app_->add_option(
            name,
            [name, needs, accept, count](const CLI::results_t& results) {
                const auto size = static_cast<std::size_t>(count);
                for (std::size_t at = 0; at + size <= results.size(); at += size) {
                    const std::vector<std::string> words(results.begin() + static_cast<std::ptrdiff_t>(at),
                                                         results.begin() +
                                                             static_cast<std::ptrdiff_t>(at + size));
                    if (!accept(words)) {
                        std::string given;
                        for (const std::string& word : words)
                            given += (given.empty() ? "\"" : " \"") + word + "\"";
                        throw Refusal(name + " needs " + needs + ", not " + given);
                    }
                }
                return true;
            },
            description)
        ->type_name(value_names)
        ->type_size(count)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Each value is a separate word (type_size 1) and expected sets how many may follow, unlike group,
// where the words form one value of fixed size.
void OptionTable::group_of(const std::string& name, const std::string& value_names, int fewest, int most,
                           const std::string& needs,
                           std::function<bool(const std::vector<std::string>&)> accept,
                           const std::string& description) {
    add(name, value_names, needs, description, false);
    app_->add_option(
            name,
            [name, needs, accept, fewest, most](const CLI::results_t& results) {
                const auto size = static_cast<int>(results.size());
                // The count is tested before accept runs, so accept may index the first fewest
                // words without a check of its own.
                if (size < fewest || size > most || !accept(results)) {
                    std::string given;
                    for (const std::string& word : results) given += (given.empty() ? "\"" : " \"") + word + "\"";
                    throw Refusal(name + " needs " + needs + (given.empty() ? "" : ", not " + given));
                }
                return true;
            },
            description)
        ->type_name(value_names)
        ->type_size(1)
        ->expected(fewest, most)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// With many, the operand may also be absent, as its smallest count is 0. accept returns nothing,
// so the wrapper reports success and the empty needs text is never printed.
void OptionTable::operand(const std::string& name, bool many, std::function<void(const std::string&)> accept,
                          const std::string& description) {
    add(name, "", "", description, true);
    CLI::Option* option = app_->add_option(name, description);
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    if (many)
        option->expected(0, CLI::detail::expected_max_vector_size)->allow_extra_args();
    else
        option->expected(1);
    in_order_.push_back({option, name, "", [accept](const std::string& word) {
                             accept(word);
                             return true;
                         }});
}

void OptionTable::notes(const std::string& text) {
    notes_ = text;
}

// Only the address is kept, so the list must outlive parse. While it is null, single-dash words
// are refused like other unknown options.
void OptionTable::let_through_single_dash(std::vector<std::string>& target) {
    single_dash_ = &target;
}

void OptionTable::suggest_also(std::vector<std::string> words) {
    also_suggested_ = std::move(words);
}

// "unknown option "--seeds" (did you mean --seed?)": the nearest option
// within two edits, when there is one.
std::string OptionTable::unknown_option(const std::string& word) const {
    // The value is cut off first, so "--seeds=5" is compared as "--seeds".
    const std::string name = before_equals(word);
    std::vector<std::string> known = also_suggested_;
    for (const Entry& entry : entries_)
        if (!entry.operand) known.push_back(entry.names);
    known.push_back("--help");
    std::string nearest;
    // Starting at 3 with a strict comparison admits distances up to 2. On a tie the earlier
    // candidate wins: the extra words first, then the table's order, then --help.
    std::size_t best = 3;
    for (const std::string& candidate : known) {
        const std::size_t distance = edit_distance(name, candidate);
        if (distance < best) best = distance, nearest = candidate;
    }
    std::string text = "unknown option \"" + name + "\"";
    if (!nearest.empty()) text += " (did you mean " + nearest + "?)";
    return text;
}

std::string OptionTable::prefix() const {
    return mode_.empty() ? std::string("korvo: ") : "korvo: " + mode_ + ": ";
}

// Operand names are skipped, since they are labels in the help and not words to type. The pointer
// holds until the next declaration, which may move the entries.
const OptionTable::Entry* OptionTable::entry_of(const std::string& word) const {
    const std::string name = before_equals(word);
    for (const Entry& entry : entries_)
        if (!entry.operand && entry.names == name) return &entry;
    return nullptr;
}

// Returns the outcome as well as storing the text, so a caller can write "return refuse(...)".
Outcome OptionTable::refuse(const std::string& reason) {
    message_ = prefix() + reason + "\n" + usage();
    return Outcome::refused;
}

// Help is looked for before anything is checked, so it is given even beside a wrong value. After
// "--" the word -h is an operand. On a refusal, targets read earlier in the same parse keep their
// new values.
Outcome OptionTable::parse(const std::vector<std::string>& words) {
    message_.clear();
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "-h" || word == "--help") return Outcome::help;
    }
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        // Drops the words of an earlier parse; the callers' targets are not reset.
        app_->clear();
        app_->parse(reversed);
    } catch (const Refusal& refusal) {
        return refuse(refusal.what());
    } catch (const CLI::ArgumentMismatch&) {
        // An option too near the end for all its values: the last one given
        // that takes values.
        for (auto word = words.rbegin(); word != words.rend(); ++word) {
            const Entry* entry = entry_of(*word);
            // Flags are passed over, because they cannot lack a value.
            if (entry != nullptr && !entry->value_name.empty())
                return refuse(entry->names + " needs " + entry->needs);
        }
        return refuse("an option lacks its value");
    } catch (const CLI::ParseError& error) {
        // A flag given a value it cannot take ("--effective=maybe").
        for (const std::string& word : words) {
            const Entry* entry = entry_of(word);
            if (entry != nullptr && entry->value_name.empty() && word.find('=') != std::string::npos)
                return refuse(entry->names + " takes no value, or true or false, not \"" +
                              word.substr(word.find('=') + 1) + "\"");
        }
        return refuse(error.what());
    }
    // The words of repeated options and operands, in the order they came.
    std::vector<std::size_t> taken(in_order_.size(), 0);
    // taken[k] counts the words of entry k already handed out. For an operand and a repeatable
    // --add, "A --add x B --add y" gives A, x, B, y, although CLI11 stores A B and x y apart.
    // Options that are not in in_order_ match nothing here, as their callbacks have already run.
    for (const CLI::Option* option : app_->parse_order()) {
        for (std::size_t k = 0; k < in_order_.size(); ++k) {
            if (in_order_[k].option != option) continue;
            const CLI::results_t& results = option->results();
            if (taken[k] >= results.size()) break;
            const std::string& word = results[taken[k]++];
            if (!in_order_[k].accept(word))
                return refuse(in_order_[k].name + " needs " + in_order_[k].needs + ", not \"" + word + "\"");
        }
    }
    // A plain word is passed on only directly after a single-dash word: of the leftovers "-style
    // fusion extra", the first two go to the toolkit and "extra" is refused. Reading extra[1] is
    // allowed because looks_like_option requires two characters.
    bool after_single_dash = false;
    for (const std::string& extra : app_->remaining()) {
        if (extra == "--") continue; // the end of the options: what follows are operands
        const bool option = looks_like_option(extra);
        if (single_dash_ != nullptr && ((option && extra[1] != '-') || (!option && after_single_dash))) {
            // The toolkit's own options and their values.
            single_dash_->push_back(extra);
            after_single_dash = option;
            continue;
        }
        if (option) return refuse(unknown_option(extra));
        return refuse("unexpected argument \"" + extra + "\"");
    }
    return Outcome::run;
}

std::string OptionTable::synopsis_lines() const {
    std::string text;
    std::size_t start = 0;
    // The continuation indent is as wide as "usage: ", so the lines align. A newline at the end of
    // the synopsis adds no empty line.
    while (start < synopsis_.size()) {
        std::size_t end = synopsis_.find('\n', start);
        if (end == std::string::npos) end = synopsis_.size();
        text += (start == 0 ? "usage: " : "       ") + synopsis_.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return text;
}

std::string OptionTable::usage() const {
    return synopsis_lines() + "(korvo " + (mode_.empty() ? std::string("--window") : mode_) +
           " --help: every option)\n";
}

std::string OptionTable::help() const {
    std::string text = synopsis_lines() + summary_ + "\n";
    auto line = [&text](const std::string& words, const std::string& description) {
        std::string row = "  " + words;
        // "--seed N" makes a row of 10 characters and gets 20 spaces. Up to 26 characters of words
        // fit the column; longer ones are followed by two spaces.
        row +=
            row.size() + 2 <= description_column ? std::string(description_column - row.size(), ' ') : "  ";
        text += row + description + "\n";
    };
    bool operands = false;
    for (const Entry& entry : entries_) operands = operands || entry.operand;
    if (operands) {
        text += "\narguments:\n";
        for (const Entry& entry : entries_)
            if (entry.operand) line(entry.names, entry.description);
    }
    text += "\noptions:\n";
    for (const Entry& entry : entries_)
        if (!entry.operand)
            line(entry.value_name.empty() ? entry.names : entry.names + " " + entry.value_name,
                 entry.description);
    // Written by hand, because help is found by parse itself and has no entry.
    line("-h, --help", "this help");
    if (!notes_.empty()) text += "\n" + notes_;
    return text;
}

std::vector<std::string> OptionTable::option_names() const {
    std::vector<std::string> names;
    for (const Entry& entry : entries_)
        if (!entry.operand) names.push_back(entry.names);
    names.push_back("--help");
    return names;
}

// The bounds are inclusive and must fit an int, or the cast would change the value. A refused word
// leaves the target as it was.
std::function<bool(const std::string&)> whole_number(int& target, long long low, long long high) {
    return [&target, low, high](const std::string& word) {
        long long value = 0;
        if (!parse_whole(word, value) || value < low || value > high) return false;
        target = static_cast<int>(value);
        return true;
    };
}

std::function<bool(const std::string&)> whole_number(long long& target, long long low, long long high) {
    return [&target, low, high](const std::string& word) {
        long long value = 0;
        if (!parse_whole(word, value) || value < low || value > high) return false;
        target = value;
        return true;
    };
}

// parse_real gets the target itself, with no local value in between as in positive_real.
std::function<bool(const std::string&)> finite_real(double& target) {
    return [&target](const std::string& word) { return parse_real(word, target); };
}

std::function<bool(const std::string&)> positive_real(double& target) {
    return [&target](const std::string& word) {
        double value = 0.0;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // numbers.
        if (!parse_real(word, value) || !(value > 0.0)) return false;
        target = value;
        return true;
    };
}

std::function<bool(const std::string&)> any_text(std::string& target) {
    return [&target](const std::string& word) {
        target = word;
        return true;
    };
}

// The match is exact, case included. The choices are copied into the reader, so the caller's list
// need not live on.
std::function<bool(const std::string&)> one_of(std::string& target, std::vector<std::string> choices) {
    return [&target, choices](const std::string& word) {
        if (std::find(choices.begin(), choices.end(), word) == choices.end()) return false;
        target = word;
        return true;
    };
}

std::string whole_number_from(long long low, long long high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

} // namespace korvo::cli
