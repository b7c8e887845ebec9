#include "io/second_stage_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "io/console_problems.h"
#include "io/run_files.h"
#include "model/model_store.h"
#include "text_scanner.h"

namespace kestrin {

namespace {

struct stage_record {
    int node;
    double r;
    double z;
};

// A loading path after the records of a loads file:
//   PATH
//   N
//   N lines "end factor": up to the load factor `end` (ends rising, above 0)
//   each step applies `factor` (finite, not 0) times its loads and
//   prescribed displacements.
struct loading_path {
    int count;
    double end[max_path_segments];
    double factor[max_path_segments];
};

// Reads the path section if the file goes on after its records; false,
// with the reason in read_problem(), when it is there but unusable.
bool read_path(textio::TextScanner& in, const char* file_name, loading_path& path) {
    path.count = 0;
    char line[64];
    for (;;) {
        if (!in.read_line(line, sizeof line)) return true; // the file ends: no path
        const char* c = line;
        while (*c == ' ' || *c == '\t' || *c == '\r') ++c;
        if (*c != '\0') break;
    }
    const char* word = line;
    while (*word == ' ' || *word == '\t') ++word;
    if (std::strncmp(word, "PATH", 4) != 0) {
        set_read_problem("%s: line %d: after the records only a loading path (PATH) may follow.", file_name,
                         in.line() - 1);
        return false;
    }
    long long n = 0;
    if (in.read_integer(n) != textio::Scan::ok || n < 1 || n > max_path_segments) {
        set_read_problem("%s: line %d: PATH needs its number of segments, 1 to %d.", file_name, in.line(),
                         max_path_segments);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        double end = 0.0, factor = 0.0;
        if (in.read_double(end) != textio::Scan::ok || in.read_double(factor) != textio::Scan::ok ||
            !std::isfinite(end) || !std::isfinite(factor) || factor == 0.0 ||
            !(end > (i == 0 ? 0.0 : path.end[i - 1]))) {
            set_read_problem(
                "%s: line %d: path segment %d of %lld: \"end factor\" with the ends rising above 0 "
                "and a finite factor other than 0.",
                file_name, in.line(), i + 1, n);
            path.count = 0;
            return false;
        }
        path.end[i] = end;
        path.factor[i] = factor;
        path.count = i + 1;
    }
    return true;
}

// Longest file that can be applied: every record must fit the constraint
// table or name a node of the mesh (at most max_nodes distinct nodes, but
// forces on one node may repeat, so loads are checked record by record).
constexpr int max_records = 64;

// Reads and checks the whole file into `records`; returns a status and the count.
// A value that is not a number is refused: as a force or as a prescribed
// displacement it would turn every result into NaN. An infinite value is
// accepted only where it has a meaning, as the free marker of a displacement.
int read_records(const char* file_name, stage_record* records, int& count, bool infinite_allowed,
                 loading_path* path) {
    count = 0;
    if (path != nullptr) path->count = 0;
    std::FILE* f = std::fopen(file_name, "r");
    if (f == nullptr) {
        set_read_problem("Cannot open %s.", file_name);
        return stage_file_missing;
    }
    textio::TextScanner in(f);
    long long k = 0;
    int status = stage_file_ok;
    if (in.read_integer(k) != textio::Scan::ok) {
        set_read_problem("%s: line %d: number of records expected.", file_name, in.line());
        status = stage_file_unreadable;
    } else if (k > max_records) {
        set_read_problem("%s: %lld records, at most %d.", file_name, k, max_records);
        status = stage_file_unreadable;
    }
    for (long long i = 0; status == stage_file_ok && i < k; ++i) {
        long long node = 0;
        stage_record rec{};
        if (in.read_integer(node) != textio::Scan::ok || in.read_double(rec.r) != textio::Scan::ok ||
            in.read_double(rec.z) != textio::Scan::ok) {
            set_read_problem("%s: line %d: record %lld of %lld incomplete (node, value r, value z).",
                             file_name, in.line(), i + 1, k);
            status = stage_file_unreadable;
        } else if (std::isnan(rec.r) || std::isnan(rec.z) ||
                   (!infinite_allowed && (std::isinf(rec.r) || std::isinf(rec.z)))) {
            set_read_problem("%s: line %d: record %lld of %lld holds a value that is not a finite number.",
                             file_name, in.line(), i + 1, k);
            status = stage_file_unreadable;
        } else if (node < 0 || node >= model.node_count) {
            set_read_problem("%s: line %d: node %lld outside the mesh (0..%d).", file_name, in.line(), node,
                             model.node_count - 1);
            status = stage_file_bad_node;
        } else {
            rec.node = static_cast<int>(node);
            records[count++] = rec;
        }
    }
    if (status == stage_file_ok && path != nullptr && !read_path(in, file_name, *path))
        status = stage_file_unreadable;
    std::fclose(f);
    return status;
}

// What keep_second_stage_files keeps of one file.
struct kept_file {
    bool kept;
    char name[max_path];
    int status;
    char problem[max_path + 256];
    stage_record records[max_records];
    int count;
    loading_path path;
};
bool keeping = false;
kept_file kept_files[2]; // loads, prescribed displacements

int read_kept_records(const char* file_name, stage_record* records, int& count, bool infinite_allowed,
                      loading_path* path) {
    if (!keeping) return read_records(file_name, records, count, infinite_allowed, path);
    kept_file& k = kept_files[infinite_allowed ? 1 : 0];
    if (!k.kept || std::strcmp(k.name, file_name) != 0) {
        if (std::strlen(file_name) >= sizeof k.name)
            return read_records(file_name, records, count, infinite_allowed, path);
        k.status = read_records(file_name, k.records, k.count, infinite_allowed,
                                path != nullptr ? &k.path : nullptr);
        std::snprintf(k.problem, sizeof k.problem, "%s", read_problem());
        std::snprintf(k.name, sizeof k.name, "%s", file_name);
        k.kept = true;
    }
    count = k.count;
    for (int i = 0; i < count; ++i) records[i] = k.records[i];
    if (path != nullptr) *path = k.path;
    set_read_problem("%s", k.problem);
    return k.status;
}

} // namespace

void keep_second_stage_files(bool keep) {
    keeping = keep;
    for (kept_file& k : kept_files) k.kept = false;
}

int read_loads(const char* file_name, bool apply) {
    clear_read_problem();
    stage_record records[max_records];
    int count = 0;
    loading_path path{};
    const int status = read_kept_records(file_name, records, count, false, &path);
    if (status != stage_file_ok || !apply) return status;
    for (int i = 0; i < count; ++i) add_nodal_force(records[i].node, records[i].r, records[i].z);
    model.path_count = path.count;
    for (int i = 0; i < path.count; ++i) {
        model.path_end[i] = path.end[i];
        model.path_factor[i] = path.factor[i];
    }
    return stage_file_ok;
}

int read_prescribed_displacements(const char* file_name, bool apply) {
    clear_read_problem();
    stage_record records[max_records];
    int count = 0;
    const int status = read_kept_records(file_name, records, count, true, nullptr);
    if (status != stage_file_ok) return status;
    if (model.constraint_count + count > max_constraints) {
        set_read_problem(
            "%s: %d prescribed displacements after the mesh's %d constraints exceed the table of %d.",
            file_name, count, model.constraint_count, max_constraints);
        return stage_file_table_full;
    }
    if (!apply) return stage_file_ok;
    for (int i = 0; i < count; ++i) add_constraint(records[i].node, records[i].r, records[i].z);
    return stage_file_ok;
}

} // namespace kestrin
