// The steps of an identification that have ended, kept beside the GA file as
// GA/NAME.ended: one step's name a line, in the order they ended. The
// genetic search keeps its own state in the engine's files; what comes after
// it (the best of several starts appended to the best file, the polish, the
// identifiability analysis) leaves no other trace of having finished, so a
// stop during one of them would otherwise be taken up by running an ended
// step again: the polish from its own polished point, or a second
// best-of-starts record. With this record `--continue` takes up the first
// step that had not ended and runs no ended step again, and on a finished
// identification it changes nothing.
#pragma once

#include <string>

namespace korvo {

// search_and_polish: the genetic search and the polish after it (or its
// absence with --no-polish); the best file holds the identification's answer.
enum class EndedStep { best_of_starts, search_and_polish, identifiability };

// GA/NAME.ended for the GA file GA/NAME.GA.
std::string ended_steps_file(const std::string& ga_path);

// True when the record lists the step (no record: none has ended).
bool step_ended(const std::string& ga_path, EndedStep step);

// Appends the step to the record; raises KorvoError naming the file when it
// cannot be written.
void mark_step_ended(const std::string& ga_path, EndedStep step);

// Removes the record, when a search goes on with more generations than the
// ones whose steps it lists; raises KorvoError naming the file when it
// cannot.
void forget_ended_steps(const std::string& ga_path);

} // namespace korvo
