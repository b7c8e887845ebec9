// The option tables of korvo's tools beside the identification: --make-exp,
// --import, --new-test, --estimate and --collect, and what each reads (the
// hand-over to the tool's own code in batch/).
#pragma once

#include "import_table.h"
#include "make_exp.h"
#include "new_test.h"
#include "option_table.h"

#include <string>
#include <vector>

namespace korvo {

struct NewTestCommand {
    NewTestRequest request;
    std::string widen; // --widen NAME: widen a range in DIR/GA/*.GA instead
};

struct EstimateRequest {
    std::string measured_path;
    int drainage = -1; // -1 read from the file, 0 drained, 1 undrained
    bool clay = false;
};

// The folders of --collect in the order given: a folder, or a folder list (--list).
struct FolderSource {
    bool list = false;
    std::string path;
};
struct CollectRequest {
    std::vector<FolderSource> sources;
};

} // namespace korvo

namespace korvo::cli {

// Each reads the words after "korvo" without its mode word; as read_batch_arguments.
Outcome read_make_exp(const std::vector<std::string>& words, MakeExpRequest& r, std::string& text);
Outcome read_import(const std::vector<std::string>& words, ImportRequest& r, std::string& text);
Outcome read_new_test(const std::vector<std::string>& words, NewTestCommand& r, std::string& text);
Outcome read_estimate(const std::vector<std::string>& words, EstimateRequest& r, std::string& text);
Outcome read_collect(const std::vector<std::string>& words, CollectRequest& r, std::string& text);

// Their usage lines, for the overview of the modes.
const char* make_exp_synopsis();
const char* import_synopsis();
const char* new_test_synopsis();
const char* estimate_synopsis();
const char* collect_synopsis();

} // namespace korvo::cli
