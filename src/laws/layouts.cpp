/*
 * Holds one constant record per supported program, tying its data file and report names, parameter
 * names and observation format to the model that computes its errors. The records are reached
 * through a single table, either as a whole or by looking up a program or data file name.
 */
#include "kinetics/laws/layouts.hpp"
#include "kinetics/records/text_case.hpp"

#include <cctype>

#include "kinetics/laws/enzyme.hpp"
#include "kinetics/laws/growth.hpp"

namespace kin {

// The width and decimals here are repeated as obs_width 12 and obs_decimals 4 in each layout that
// uses this format, so they must change together.
constexpr const char* GROWTH_OBS = "(1X,2G12.4)";

const DataFileLayout VARSO_FILE = {
    .program = "VARSO", .file_name = "VARSIN.DAT", .report_name = "VARSOUT.DAT",
    .NP = 3, .parameters = {"KS", "YLD", "Umax"}, .second_value = "X0", .letters_swapped = false,
    .obs_format = GROWTH_OBS, .obs_width = 12, .obs_decimals = 4, .weight_letter_is_b = false,
    .model = model_ops<Varso>(),
};
const DataFileLayout BRELKAN_FILE = {
    .program = "BRELKAN", .file_name = "BRELIN.DAT", .report_name = "BRELOUT.DAT",
    .NP = 3, .parameters = {"KC", "YLD", "Umax"}, .second_value = "X0", .letters_swapped = false,
    .obs_format = GROWTH_OBS, .obs_width = 12, .obs_decimals = 4, .weight_letter_is_b = false,
    .model = model_ops<Brelkan>(),
};
const DataFileLayout QUERVAL_FILE = {
    .program = "QUERVAL", .file_name = "QUERVAL.DAT", .report_name = "QUERVOUT.DAT",
    .NP = 3, .parameters = {"KU", "KM", "VM"}, .second_value = "CI", .letters_swapped = false,
    .obs_format = GROWTH_OBS, .obs_width = 12, .obs_decimals = 4, .weight_letter_is_b = false,
    .model = model_ops<Querval>(),
};
const DataFileLayout FADRIEL_FILE = {
    .program = "FADRIEL", .file_name = "FADRIN.DAT", .report_name = "FADROUT.DAT",
    .NP = 3, .parameters = {"KC", "KM", "VM"}, .second_value = "CI", .letters_swapped = false,
    .obs_format = GROWTH_OBS, .obs_width = 12, .obs_decimals = 4, .weight_letter_is_b = false,
    .model = model_ops<Fadriel>(),
};
// A null second_value means that this layout names no second value.
const DataFileLayout PIVRAXEN_FILE = {
    .program = "PIVRAXEN", .file_name = "PIVRIN.DAT", .report_name = "PIVROUT.DAT",
    .NP = 3, .parameters = {"KM", "KI", "VM"}, .second_value = nullptr, .letters_swapped = false,
    .obs_format = GROWTH_OBS, .obs_width = 12, .obs_decimals = 4, .weight_letter_is_b = false,
    .model = model_ops<Pivraxen>(),
};
// Differs from the others in several ways: two parameters, so the third name is null, swapped
// letters, wider observation fields, and B instead of Y as the letter that asks for bisquare
// weights.
const DataFileLayout SOLKAR_FILE = {
    .program = "SOLKAR", .file_name = "SOLKIN.DAT", .report_name = "SOLKOUT.DAT",
    .NP = 2, .parameters = {"KS", "Umax", nullptr}, .second_value = nullptr, .letters_swapped = true,
    .obs_format = "(1X,2G15.6)", .obs_width = 15, .obs_decimals = 6, .weight_letter_is_b = true,
    .model = model_ops<Solkar>(),
};

namespace {

// A new layout must be added here as well, or neither the listing nor the lookup will find it.
constexpr const DataFileLayout* ALL[] = {&VARSO_FILE,   &BRELKAN_FILE,  &QUERVAL_FILE,
                                         &FADRIEL_FILE, &PIVRAXEN_FILE, &SOLKAR_FILE};

}  // namespace

std::span<const DataFileLayout* const> all_layouts() { return ALL; }

// Both VARSO and VARSIN.DAT lead to the same layout; report names are not compared. The result is
// null when nothing matches, so callers must test it.
const DataFileLayout* find_layout(std::string_view program_or_file) {
  for (const DataFileLayout* l : ALL)
    if (same_any_case(program_or_file, l->program) || same_any_case(program_or_file, l->file_name)) return l;
  return nullptr;
}

}  // namespace kin
