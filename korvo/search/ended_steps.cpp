/*
 * Keeps a small text record beside the GA file of which steps have finished. Marking a step first
 * reads the record, so marking it again adds nothing. A record that does not exist counts as empty
 * when read and as already removed when forgotten.
 */
#include "ended_steps.h"

#include "korvo_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace korvo {

namespace {

// These words are the file's format: with changed wording, steps in existing records would no
// longer be recognised.
const char* step_name(EndedStep step) {
    switch (step) {
    case EndedStep::best_of_starts:
        return "best of starts";
    case EndedStep::search_and_polish:
        return "search and polish";
    case EndedStep::identifiability:
        return "identifiability";
    }
    return "";
}

} // namespace

std::string ended_steps_file(const std::string& ga_path) {
    std::string base = ga_path;
    if (base.size() > 3 && base.compare(base.size() - 3, 3, ".GA") == 0) base.resize(base.size() - 3);
    return base + ".ended";
}

bool step_ended(const std::string& ga_path, EndedStep step) {
    std::ifstream in(ended_steps_file(ga_path), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Accepts a record with CRLF line ends, since binary mode keeps the carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == step_name(step)) return true;
    }
    return false;
}

void mark_step_ended(const std::string& ga_path, EndedStep step) {
    if (step_ended(ga_path, step)) return;
    // Never half a line: a full disk leaves the file as it was.
    append_file_text(ended_steps_file(ga_path), std::string(step_name(step)) + "\n", "mark the step ended");
}

void forget_ended_steps(const std::string& ga_path) {
    const std::string path = ended_steps_file(ga_path);
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        fail_file(path, std::string("cannot remove: ") + std::strerror(errno));
}

} // namespace korvo
