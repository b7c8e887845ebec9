/*
 * Turns request lines into finished answers, running the whole calculation once for each accepted
 * request inside a single process. serve_requests reports whether the inputs are usable, stores
 * the global model in template_model and then hands over one line at a time. answer_line splits
 * and checks the line in place, and run_candidate restores the store, puts in the request's
 * material, runs the stages and prints the results. Requests share the model, the template and the
 * request buffer, so they are handled strictly one after another. start_serving has to run before
 * the inputs are read and before anything goes to standard error.
 */
#include "driver/serve_mode.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

#include "driver/calculation_stages.h"
#include "driver/solver_run.h"
#include "io/console_problems.h"
#include "io/main_input.h"
#include "io/mesh_file.h"
#include "io/progress_console.h"
#include "io/result_writers.h"
#include "io/run_files.h"
#include "io/second_stage_files.h"
#include "material/stiffness_law.h"
#include "model/model_store.h"

namespace kestrin {

namespace {

// The console of a server goes to its log: buffered, so that a run's
// totals cost one write instead of one per line.
char console_buffer[1 << 16];

// The store as the inputs left it, copied back before every run: whatever a
// run changes (stresses, hardening, displacements, forces, counters, the
// constraints that the second stage adds) starts from the same state.
model_store template_model;
// Index of the one material set that requests replace; serve_requests finds it before the first
// request.
int candidate_set = 0;

constexpr int max_request = 4096;
constexpr int max_id = 64;
// Two characters beyond the limit hold the LF and the closing NUL, so a line of exactly 4096
// characters still arrives whole.
char request[max_request + 2];

// Points into the request buffer and has no NUL of its own: use it with its length, and only until
// the next line is read.
struct word {
    const char* text;
    int length;
};
constexpr int max_words = 2 + material_field_count + 1; // one more to tell "too many"

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Returns the number of words on the line even when it exceeds max_words; the surplus is counted
// but not stored, so callers must check the count before indexing.
int split_words(char* line, word* words) {
    int count = 0;
    char* p = line;
    for (;;) {
        while (is_blank(*p)) ++p;
        if (*p == '\0') break;
        char* start = p;
        while (*p != '\0' && !is_blank(*p)) ++p;
        if (count < max_words) words[count] = {start, static_cast<int>(p - start)};
        ++count;
    }
    return count;
}

bool word_is(const word& w, const char* text) {
    return w.length == static_cast<int>(std::strlen(text)) && std::strncmp(w.text, text, w.length) == 0;
}

// A real as the readers of the input files take it: the decimal text
// correctly rounded, a leading '+' allowed.
bool parse_real(const word& w, double& out) {
    const char* begin = w.text;
    const char* end = w.text + w.length;
    // std::from_chars takes no leading '+', so it is stepped over here. A second sign is refused,
    // otherwise "+-5" would pass as -5.
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && (*begin == '+' || *begin == '-')) return false;
    }
    const auto result = std::from_chars(begin, end, out, std::chars_format::general);
    // Conversion stops at the first character that does not fit, so "1.5x" ends before the x and
    // is refused.
    if (result.ptr != end) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: an infinity, or a zero for a tiny
        // value, as the input readers take it.
        const char* e = begin;
        while (e < end && *e != 'e' && *e != 'E') ++e;
        // The sign of the exponent tells the two cases apart: "1e-400" becomes 0.0, "-1e400" minus
        // infinity.
        const bool tiny = e + 1 < end && e[1] == '-';
        out = tiny ? 0.0 : __builtin_inf();
        if (*begin == '-') out = -out;
        return true;
    }
    // A lone "+" leaves an empty range, where the end pointer matches and only the error code
    // shows that no number was read.
    return result.ec == std::errc();
}

// The announced count must equal the lines that follow, since the reader relies on it. An
// unterminated last line is counted and given its LF: "a\nb" is announced as 2. Empty text gives a
// count of 0 and no lines.
void put_section_line(std::FILE* out, const char* head, const served_text& text) {
    int lines = 0;
    for (std::size_t i = 0; i < text.length; ++i) lines += text.text[i] == '\n';
    const bool open_end = text.length > 0 && text.text[text.length - 1] != '\n';
    std::fprintf(out, "%s %d\n", head, lines + (open_end ? 1 : 0));
    std::fwrite(text.text, 1, text.length, out);
    if (open_end) std::fputc('\n', out);
}

void put_answer_head(std::FILE* out, const char* id, int status, const char* message) {
    std::fprintf(out, "answer %s %d%s%s\n", id, status, message[0] != '\0' ? " " : "", message);
}

// Without the flush a buffered output could hold the answer back while the client waits for it.
void finish_answer(std::FILE* out, const char* id) {
    std::fprintf(out, "end %s\n", id);
    std::fflush(out);
    std::fflush(console());
}

void refuse(std::FILE* out, const char* id, const char* format, ...) __attribute__((format(printf, 3, 4)));
void refuse(std::FILE* out, const char* id, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    put_answer_head(out, id, exit_bad_request, message);
    finish_answer(out, id);
}

// Covers the same stores that put_results prints, and is asked before the answer's head goes out,
// because a status already sent cannot be withdrawn.
bool results_fit() {
    if (served_table().overflow || served_control().overflow) return false;
    for (int m = 0; m < model.monitor_count && m < max_monitor_nodes; ++m)
        if (served_monitor(model.monitor_nodes[m]).overflow) return false;
    return true;
}

void put_results(std::FILE* out) {
    put_section_line(out, "table", served_table());
    put_section_line(out, "control", served_control());
    for (int m = 0; m < model.monitor_count && m < max_monitor_nodes; ++m) {
        const int node = model.monitor_nodes[m];
        bool repeated = false;
        // Monitored nodes 5, 9, 5 give two sections: the third entry matches the first and is
        // skipped.
        for (int k = 0; k < m; ++k) repeated = repeated || model.monitor_nodes[k] == node;
        if (repeated) continue;
        char head[32];
        std::snprintf(head, sizeof head, "monitor %d", node);
        put_section_line(out, head, served_monitor(node));
    }
}

// One candidate from the template state.
void run_candidate(std::FILE* out, const char* id, int line_no, const double* values, int value_count) {
    // A full copy is needed because a run leaves its final forces in f_act, which run_calculation
    // reads as the self weight, and a run stopped between the stages leaves dLoad at LoadEnd.
    model = template_model;
    start_served_results();
    char source[64];
    std::snprintf(source, sizeof source, "request line %d", line_no);
    // The request's values replace the first ones of the main input's
    // material line; the optional values it leaves out stay the main input's.
    const material_record& given = template_model.materials[candidate_set];
    double line[material_field_count];
    int line_count = value_count;
    // The main input's optional values as its line wrote them (E_oed is
    // read in thousands of the stress unit, like E).
    for (int v = 0; v < material_field_count; ++v)
        line[v] = v < value_count ? values[v] : material_line_value(given, v);
    // The line keeps the request's length only if the optional values left out are all at their
    // defaults. With 18 values given and one later value of the main input set, line_count becomes
    // material_field_count and the whole merged line is passed on.
    for (int v = value_count; v < material_field_count; ++v) {
        const double absent = v == mat_pref ? default_reference_stress : 0.0;
        if (material_line_value(given, v) != absent) line_count = material_field_count;
    }
    if (!material_from_line(line, line_count, candidate_set, source, model.materials[candidate_set])) {
        put_answer_head(out, id, exit_main_input, read_problem());
        finish_answer(out, id);
        return;
    }
    if (!rebuild_element_materials(files.msh)) {
        put_answer_head(out, id, exit_mesh, read_problem());
        finish_answer(out, id);
        return;
    }
    const int code = run_calculation();
    // Takes precedence over the run's own code, so a cut-off table is not sent as a complete one.
    if (!results_fit()) {
        put_answer_head(out, id, exit_results_too_long,
                        "the run's results exceed the server's store (too many steps)");
        finish_answer(out, id);
        return;
    }
    put_answer_head(out, id, code, code == exit_ok ? "Run completed." : calculation_outcome());
    put_results(out);
    finish_answer(out, id);
}

// One request line (without its line end). False at "quit".
bool answer_line(std::FILE* out, char* line, int line_no) {
    word words[max_words];
    const int count = split_words(line, words);
    // Only a bare "quit" ends the server; with further words it is refused below like other
    // unknown requests.
    if (count == 1 && word_is(words[0], "quit")) return false;
    // Even an empty line gets an answer, which keeps answers and request lines in step.
    if (count == 0) {
        refuse(out, "-", "request line %d is empty; expected \"run ID V1 ... V18 [V19 ... V30]\" or \"quit\"",
               line_no);
        return true;
    }
    if (!word_is(words[0], "run")) {
        refuse(out, "-",
               "request line %d: expected \"run ID V1 ... V18 [V19 ... V30]\" or \"quit\", found \"%.*s\"",
               line_no, words[0].length > 40 ? 40 : words[0].length, words[0].text);
        return true;
    }
    if (count < 2) {
        refuse(out, "-", "request line %d: the id after \"run\" is missing", line_no);
        return true;
    }
    if (words[1].length > max_id) {
        refuse(out, "-", "request line %d: the id is longer than %d characters", line_no, max_id);
        return true;
    }
    char id[max_id + 1];
    std::memcpy(id, words[1].text, static_cast<std::size_t>(words[1].length));
    id[words[1].length] = '\0';
    const int value_count = count - 2;
    // This check also keeps the indexing of words and values below within their arrays.
    if (value_count < material_line_values || value_count > material_field_count) {
        refuse(out, id, "request line %d: %d to %d material values expected after the id, found %d", line_no,
               material_line_values, material_field_count, value_count);
        return true;
    }
    double values[material_field_count];
    for (int v = 0; v < value_count; ++v) {
        if (!parse_real(words[2 + v], values[v])) {
            refuse(out, id, "request line %d: material value %d \"%.*s\" is not a number", line_no, v + 1,
                   words[2 + v].length > 40 ? 40 : words[2 + v].length, words[2 + v].text);
            return true;
        }
    }
    run_candidate(out, id, line_no, values, value_count);
    return true;
}

} // namespace

void start_serving() {
    // setvbuf must precede other use of the stream, and the buffer is static because the stream
    // keeps using it.
    std::setvbuf(stderr, console_buffer, _IOFBF, sizeof console_buffer);
    set_console(stderr);
    keep_second_stage_files(true);
}

int serve_requests(int read_status, std::FILE* in, std::FILE* out) {
    int status = read_status;
    const char* problem = read_problem()[0] != '\0' ? read_problem() : "the inputs cannot be used";
    char message[max_path + 256];
    if (status == exit_ok) {
        int sets = 0;
        for (int set = 0; set < max_material_sets; ++set) {
            if (!model.material_defined[set]) continue;
            if (sets == 0) candidate_set = set;
            ++sets;
        }
        // With no set, or with several, it would be undecided which one a request's values
        // replace.
        if (sets != 1) {
            std::snprintf(message, sizeof message,
                          "%s: a server needs a main input of one material set, not %d.", files.inp, sets);
            problem = message;
            status = exit_main_input;
        }
    }
    if (status != exit_ok) {
        std::fprintf(out, "kestrin-serve %d failed %d %s\n", serve_version, status, problem);
        std::fflush(out);
        std::fflush(console());
        return status;
    }
    template_model = model;
    std::fprintf(out, "kestrin-serve %d ready\n", serve_version);
    std::fflush(out);
    std::fflush(console());

    for (int line_no = 1;; ++line_no) {
        if (std::fgets(request, sizeof request, in) == nullptr) break;
        std::size_t length = std::strlen(request);
        const bool whole = length > 0 && request[length - 1] == '\n';
        // A missing LF alone does not make a line too long: the last line of the input may lack it
        // and is still answered. Only a full buffer with no LF counts.
        if (!whole && !std::feof(in) && length >= sizeof request - 1) {
            // Too long for a request: skip the rest of the line.
            int c = 0;
            while ((c = std::fgetc(in)) != EOF && c != '\n') {
            }
            refuse(out, "-", "request line %d is longer than %d characters", line_no, max_request);
            continue;
        }
        // A CR is not a blank to split_words, so one left in place would stick to the last value
        // and make parse_real refuse it.
        while (length > 0 && (request[length - 1] == '\n' || request[length - 1] == '\r'))
            request[--length] = '\0';
        if (!answer_line(out, request, line_no)) break;
    }
    std::fflush(console());
    return exit_ok;
}

} // namespace kestrin
