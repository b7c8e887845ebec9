// Post-processing results in GiD's ASCII "GiD Post Results File 1.0" format:
// a header with the Gauss-point sets of the five element kinds and the result
// range tables, then per increment the nodal displacements and the strains
// and stresses at the Gauss points.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "elements/element_kinds.h"
#include "io/console_problems.h"
#include "io/real_text_cache.h"
#include "io/result_writers.h"
#include "io/rewrite_file.h"
#include "model/model_store.h"

namespace kestrin {

namespace {

void put_e(std::FILE* f, double v) {
    write_real(f, v);
}

void write_header(std::FILE* f) {
    std::fputs("GiD Post Results File 1.0\n", f);
    std::fputs("\nGaussPoints \"T3\" ElemType Triangle\n"
               "Number of Gauss Points: 1\n"
               "Nodes not included\n"
               "Natural Coordinates: Internal\n"
               "End GaussPoints\n",
               f);
    std::fputs("\nGaussPoints \"T6\" ElemType Triangle\n"
               "Number of Gauss Points: 3\n"
               "Nodes not included\n"
               "Natural Coordinates: Given\n"
               "0.0 0.5\n"
               "0.5 0.0\n"
               "0.5 0.5\n"
               "End GaussPoints\n",
               f);
    std::fputs("\nGaussPoints \"Q4\" ElemType Quadrilateral\n"
               "Number of Gauss Points: 4\n"
               "Nodes not included\n"
               "Natural Coordinates: Internal\n"
               "End GaussPoints\n",
               f);
    std::fputs("\nGaussPoints \"Q8Q9\" ElemType Quadrilateral\n"
               "Number of Gauss Points: 9\n"
               "Nodes not included\n"
               "Natural Coordinates: Internal\n"
               "End GaussPoints\n",
               f);
    std::fputs("\nResultRangesTable \"stress\"\n-1000.0 - 1000.0: \"ok\"\nEnd ResultRangesTable\n", f);
    std::fputs("\nResultRangesTable \"displacement\"\n-1.0 - 1.0: \"ok\"\nEnd ResultRangesTable\n", f);
    std::fputs("\nResultRangesTable \"deformation\"\n-1.0 - 1.0: \"ok\"\nEnd ResultRangesTable\n", f);
}

// The Gauss-point set of the header that an element kind's results refer to.
const char* gauss_set_of(int type) {
    switch (type) {
    case kind_T3:
        return "T3";
    case kind_Q4:
        return "Q4";
    case kind_T6:
        return "T6";
    case kind_Q8:
    case kind_Q9:
        return "Q8Q9";
    default:
        return nullptr;
    }
}

int element_total() {
    return model.element_count < 0
               ? 0
               : (model.element_count > max_elements ? max_elements : model.element_count);
}

void write_displacements(std::FILE* f, const char* file_name, int step) {
    std::fprintf(f, "\nResult \"Displacements\" \"%s\" %d Vector OnNodes \n", file_name, step);
    std::fputs("ResultRangesTable \"displacement\"\nComponentNames \"ur\", \"uz\", \"ut\"\nValues\n", f);
    const int nodes =
        model.node_count < 0 ? 0 : (model.node_count > max_nodes ? max_nodes : model.node_count);
    for (int n = 0; n < nodes; ++n) {
        std::fprintf(f, "%d  ", n + 1);
        put_e(f, model.u_act[2 * n]);
        std::fputs("  ", f);
        put_e(f, model.u_act[2 * n + 1]);
        std::fputs("  ", f);
        put_e(f, 0.0);
        std::fputs("\n", f);
    }
    std::fputs("End Values\n", f);
}

// One block of 4-vectors per Gauss point (strain or stress) for the elements
// whose kind belongs to `set`. GiD ties a result on Gauss points to one
// Gauss-point set, so a mesh of several kinds gets one block per set.
void write_gauss_block(std::FILE* f, const char* file_name, int step, const char* set, bool stresses) {
    if (stresses) {
        std::fprintf(f, "\nResult \"Stresses\" \"%s\" %d PlainDeformationMatrix OnGaussPoints \"%s\"\n",
                     file_name, step, set);
        std::fputs("ResultRangesTable \"stress\"\n"
                   "ComponentNames \"sigr\", \"sigz\", \"taurz\", \"sigt\"\nValues\n",
                   f);
    } else {
        std::fprintf(f, "\nResult \"Deformations\" \"%s\" %d PlainDeformationMatrix OnGaussPoints \"%s\"\n",
                     file_name, step, set);
        std::fputs("ResultRangesTable \"deformation\"\n"
                   "ComponentNames \"epsr\", \"epsz\", \"gamrz\", \"epst\"\nValues\n",
                   f);
    }
    for (int e = 0; e < element_total(); ++e) {
        const element_record& el = model.elements[e];
        const char* own_set = gauss_set_of(el.type);
        if (own_set == nullptr || std::strcmp(own_set, set) != 0) continue;
        int points = kind_gauss_count(el.type);
        if (points > max_gauss_points) points = max_gauss_points;
        for (int g = 0; g < points; ++g) {
            const double* v = stresses ? el.gp_stress[g] : el.gp_strain[g];
            if (g == 0) {
                std::fprintf(f, "%d  ", e + 1);
            } else {
                std::fputs("    ", f);
            }
            for (int k = 0; k < 4; ++k) {
                put_e(f, v[k]);
                std::fputs(k < 3 ? "  " : "\n", f);
            }
        }
    }
    std::fputs("End Values\n", f);
}

} // namespace

void write_gid(const char* file_name, int step) {
    // The header starts the file afresh (rewrite_file.h); the steps append.
    std::FILE* f = step == 0 ? open_rewrite(file_name) : std::fopen(file_name, "at");
    if (f == nullptr) {
        report_unwritable(file_name);
        return;
    }
    if (step == 0) {
        write_header(f);
        if (!close_rewrite(f, file_name)) report_unwritable(file_name);
        return;
    }

    write_displacements(f, file_name, step);
    // Gauss-point sets in the order in which the mesh first uses them; a mesh
    // of one kind (the usual case) gets exactly one strain and one stress block.
    for (bool stresses : {false, true}) {
        for (int e = 0; e < element_total(); ++e) {
            const char* set = gauss_set_of(model.elements[e].type);
            if (set == nullptr) continue;
            bool seen_before = false;
            for (int d = 0; d < e; ++d) {
                const char* earlier = gauss_set_of(model.elements[d].type);
                if (earlier != nullptr && std::strcmp(earlier, set) == 0) seen_before = true;
            }
            if (!seen_before) write_gauss_block(f, file_name, step, set, stresses);
        }
    }
    std::fclose(f);
}

} // namespace kestrin
