// The Python module's native part, `kinetics._kinetics`: the command's own input rules,
// assembly, analysis and JSON, reached with arrays instead of files. Results leave as the
// command's JSON turned into dictionaries and lists, so a key means in Python what it
// means in `kinetics fit --json`; kinetics/__init__.py turns them into objects.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_curves.hpp"
#include "batch/batch_run.hpp"
#include "commands/compare_command.hpp"
#include "commands/fit_args.hpp"
#include "input/input_rules.hpp"
#include "output/result_json.hpp"

namespace py = pybind11;

namespace kin::python {
namespace {

using cli::InputError;

// The exception Python sees for bad input: ValueError, with the command's message.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One curve as Python holds it: the observations as given (time in its unit), its
// settings, and the file and column it came from when it was read from one.
struct PyCurve {
  cli::RawCurve raw;
  std::string file;    // what the results call its file: the path, or the label
  std::string column;  // the concentration column of a CSV of several; empty otherwise
  std::string model;   // a data file's program, or a "# model =" line; empty when none
  bool from_file = false;  // its errors name the file's lines, not points of arrays
};

// A JSON value as Python's json.loads gives it, without the text in between.
py::object to_python(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      py::dict d;
      for (const auto& [key, value] : j.items()) d[py::str(key)] = to_python(value);
      return d;
    }
    case nlohmann::json::value_t::array: {
      py::list l;
      for (const auto& value : j) l.append(to_python(value));
      return l;
    }
    case nlohmann::json::value_t::string: return py::str(j.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean: return py::bool_(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return py::int_(j.get<long long>());
    case nlohmann::json::value_t::number_unsigned: return py::int_(j.get<unsigned long long>());
    case nlohmann::json::value_t::number_float: return py::float_(j.get<double>());
    default: return py::none();
  }
}

// The command's message for an error in a file; for arrays, "curve, point N: ...".
[[noreturn]] void rethrow_for_arrays(const InputError& e, bool from_file) {
  if (from_file || e.line() == 0) throw BadInput(e.what());
  throw BadInput(e.file() + ", point " + std::to_string(e.line()) + ": " + e.message());
}

cli::TimeUnit time_unit_of(const std::string& text) {
  std::optional<cli::TimeUnit> unit = cli::parse_time_unit(text);
  if (!unit) throw BadInput("time_unit \"" + text.substr(0, 20) + "\" is none of s, min, h, d");
  return *unit;
}

const analysis::ModelInfo& model_named(const std::string& name) {
  const analysis::ModelInfo* model = analysis::find_model(name);
  if (!model) throw BadInput("no model \"" + name.substr(0, 40) + "\" (" + cli::model_list() + ")");
  return *model;
}

// Finishing a curve checks it as the command checks a file's (times increasing, S0 known
// and positive, ...); the curve itself keeps its observations as given.
cli::LoadedCurve finished(cli::RawCurve raw, const std::string& file, bool from_file) {
  try {
    return cli::finish_curve(std::move(raw), file);
  } catch (const InputError& e) {
    rethrow_for_arrays(e, from_file);
  }
}

PyCurve make_curve(const std::vector<double>& t, const std::vector<double>& c, std::optional<double> s0,
                   std::optional<double> x0, std::optional<double> ci, const std::string& time_unit,
                   const std::string& label) {
  if (t.size() != c.size())
    throw BadInput(label + ": " + std::to_string(t.size()) + " times but " + std::to_string(c.size()) +
                   " concentrations");
  if (t.empty()) throw BadInput(label + ": no observations");
  for (const auto& [name, value] : {std::pair{"s0", s0}, std::pair{"x0", x0}, std::pair{"ci", ci}})
    if (value && !std::isfinite(*value)) throw BadInput(label + ": " + name + " is not a finite number");
  PyCurve curve;
  curve.file = label;
  curve.raw.label = label;
  curve.raw.s0 = s0;
  curve.raw.s0_source = s0 ? "s0" : "";
  curve.raw.x0 = x0;
  curve.raw.ci = ci;
  curve.raw.unit = time_unit_of(time_unit);
  for (size_t i = 0; i < t.size(); ++i) {
    const int point = static_cast<int>(i) + 1;
    if (!std::isfinite(t[i])) throw BadInput(label + ", point " + std::to_string(point) + ": the time is not a finite number");
    if (!std::isfinite(c[i]))
      throw BadInput(label + ", point " + std::to_string(point) + ": the concentration is not a finite number");
    curve.raw.rows.push_back({t[i], c[i], point, 1, 2});
  }
  finished(curve.raw, label, false);
  return curve;
}

// A curve read from a file, kept as the file gave it so that fitting it later follows the
// same rules as the command does with the file.
PyCurve from_loaded(const cli::LoadedCurve& loaded, const std::string& file) {
  PyCurve curve;
  curve.file = file;
  curve.from_file = true;
  const std::string& label = loaded.curve.label;
  if (label.size() > file.size() + 1 && label.compare(0, file.size() + 1, file + ":") == 0)
    curve.column = label.substr(file.size() + 1);
  curve.model = loaded.model ? std::string(loaded.model->name) : "";
  cli::RawCurve& raw = curve.raw;
  raw.label = label;
  raw.s0 = loaded.curve.s0;
  raw.s0_source = loaded.s0_source;
  raw.x0 = loaded.x0;
  raw.ci = loaded.ci;
  raw.unit = loaded.time_unit;
  raw.weighting = loaded.weighting;
  for (size_t i = 0; i < loaded.start.size(); ++i)
    raw.start.push_back(i < loaded.fixed.size() && loaded.fixed[i] ? -loaded.start[i] : loaded.start[i]);
  for (size_t i = 0; i < loaded.times.size(); ++i)
    raw.rows.push_back({loaded.times[i], loaded.concentrations[i], loaded.lines[i], 1, 2});
  return curve;
}

std::vector<PyCurve> read_file(const std::string& path, const cli::InputOptions& options) {
  std::vector<PyCurve> out;
  try {
    for (const cli::LoadedCurve& loaded : cli::load_curves(path, options)) out.push_back(from_loaded(loaded, path));
  } catch (const InputError& e) {
    throw BadInput(e.what());
  }
  return out;
}

std::vector<PyCurve> read_csv(const std::string& path, const std::string& model, const std::string& columns,
                              std::optional<double> s0, std::optional<double> x0, std::optional<double> ci,
                              const std::string& time_unit, const std::string& start) {
  cli::InputOptions options;
  options.model = model;
  options.columns = columns;
  options.s0 = s0;
  options.x0 = x0;
  options.ci = ci;
  options.time_unit = time_unit;
  options.start = start;
  return read_file(path, options);
}

std::vector<PyCurve> read_data_file(const std::string& path) {
  cli::InputOptions options;
  if (!cli::is_data_file_name(path, options))
    throw BadInput(path + ": not one of the programs' input data files (VARSIN.DAT, ..., SOLKIN.DAT)");
  return read_file(path, options);
}

// What fit, compare and batch share: the model (by name; empty: the curves' own, else
// solkar), the start values and the fit options as the command takes them.
struct FitSettings {
  std::string model;
  std::string start;  // "NAME=V,..."; a negative value holds the parameter fixed
  std::string weight;  // "none", "bisquare" or empty (what a data file says)
  double level = 0.95;
  std::string share = "all";
  bool profiles = true;
  bool programs = true;  // also the programs' own simplex, as `kinetics fit` shows it
};

cli::FitArgs fit_args(const FitSettings& s) {
  if (!(s.level > 0 && s.level < 1)) throw BadInput("level must lie between 0 and 1");
  if (!s.weight.empty() && s.weight != "none" && s.weight != "bisquare")
    throw BadInput("weight \"" + s.weight.substr(0, 20) + "\" is neither none nor bisquare");
  cli::FitArgs args;
  args.weight = s.weight;
  args.level = s.level;
  args.share = s.share;
  return args;
}

const analysis::ModelInfo& model_of(const FitSettings& s, const std::vector<PyCurve>& curves) {
  if (!s.model.empty()) return model_named(s.model);
  for (const PyCurve& c : curves)
    if (!c.model.empty()) return model_named(c.model);
  return model_named("solkar");
}

// The curves checked for the model as the command checks a file's for --model.
std::vector<cli::LoadedCurve> loaded_for(const std::vector<PyCurve>& curves, const analysis::ModelInfo* model,
                                         const std::string& start) {
  std::vector<cli::LoadedCurve> out;
  for (const PyCurve& c : curves) {
    cli::RawCurve raw = c.raw;
    raw.model = model;
    if (model && !start.empty()) {
      try {
        raw.start = cli::parse_start(start, *model, "start", 0, raw.start);
      } catch (const InputError& e) {
        throw BadInput(e.what());
      }
    }
    out.push_back(finished(std::move(raw), c.file, c.from_file));
  }
  return out;
}

std::vector<std::string> files_of(const std::vector<PyCurve>& curves) {
  std::vector<std::string> files;
  for (const PyCurve& c : curves) files.push_back(c.file);
  return files;
}

py::object fit_json(const std::vector<PyCurve>& curves, const FitSettings& s) {
  if (curves.empty()) throw BadInput("no curve to fit");
  const analysis::ModelInfo& model = model_of(s, curves);
  cli::Assembly assembly;
  try {
    assembly = cli::assemble(fit_args(s), loaded_for(curves, &model, s.start), files_of(curves), &model);
  } catch (const InputError& e) {
    throw BadInput(e.what());
  }
  assembly.options.profiles = s.profiles;
  assembly.options.programs_result = assembly.options.programs_result && s.programs;
  analysis::Result result;
  {
    py::gil_scoped_release unlocked;
    result = analysis::analyse(assembly.problem, assembly.options);
  }
  return to_python(cli::to_json(result, assembly));
}

py::object compare_json(const std::vector<PyCurve>& curves, const std::string& models, const FitSettings& s) {
  if (curves.empty()) throw BadInput("no curve to compare");
  cli::ComparedCurves compared;
  {
    std::vector<cli::LoadedCurve> loaded = loaded_for(curves, nullptr, "");
    try {
      py::gil_scoped_release unlocked;
      compared = cli::compare_curves(fit_args(s), std::move(loaded), files_of(curves), models);
    } catch (const InputError& e) {
      throw BadInput(e.what());
    }
  }
  return to_python(cli::comparison_json(compared));
}

// The batch summary's header and rows, each row a list of cells, for any number of jobs
// the same; each curve fitted alone as `kinetics batch` fits it.
std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>> batch_rows(
    const std::vector<PyCurve>& curves, const FitSettings& s, int jobs) {
  const analysis::ModelInfo& model = model_of(s, curves);
  cli::BatchFitSettings settings;
  settings.fit = fit_args(s);
  settings.profiles = s.profiles;
  std::vector<cli::BatchCurve> batch;
  for (const PyCurve& c : curves) {
    cli::BatchCurve b;
    b.source = {c.file, c.column};
    try {
      b.loaded = loaded_for({c}, &model, s.start).front();
    } catch (const BadInput& e) {
      b.error = e.what();
    }
    batch.push_back(std::move(b));
  }
  std::vector<std::string> rows(batch.size());
  {
    py::gil_scoped_release unlocked;
    cli::parallel_curves(batch.size(), jobs > 0 ? jobs : cli::machine_cores(),
                         [&](size_t i) { rows[i] = cli::fit_batch_curve(batch[i], model, settings).row; });
  }
  std::vector<std::string> header;
  std::string head = cli::batch_header(model);
  if (!head.empty() && head.back() == '\n') head.pop_back();
  cli::parse_csv_record(head, header);
  std::vector<std::vector<std::string>> cells(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string row = rows[i];
    if (!row.empty() && row.back() == '\n') row.pop_back();
    cli::parse_csv_record(row, cells[i]);
  }
  return {header, cells};
}

std::vector<double> concentrations(const std::string& name, const std::vector<double>& parameters, double s0,
                                   const std::vector<double>& t, std::optional<double> second,
                                   const std::string& time_unit) {
  const analysis::ModelInfo& model = model_named(name);
  if (parameters.size() != model.parameters.size())
    throw BadInput(std::string(model.name) + " has " + std::to_string(model.parameters.size()) + " parameters (" +
                   cli::parameter_list(model) + "), not " + std::to_string(parameters.size()));
  if (!model.second.empty() && !second)
    throw BadInput(std::string(model.name) + " needs " + std::string(model.second));
  const double factor = cli::hours_per(time_unit_of(time_unit));
  std::vector<double> hours;
  for (double v : t) {
    if (!std::isfinite(v) || v < 0) throw BadInput("times must be finite and not negative");
    hours.push_back(v * factor);
  }
  for (double p : parameters)
    if (!std::isfinite(p) || p <= 0) throw BadInput("parameters must be finite and positive");
  if (!std::isfinite(s0) || s0 <= 0) throw BadInput("s0 must be finite and positive");
  return analysis::concentrations(model, parameters, s0, second.value_or(0), hours);
}

py::list models() {
  py::list out;
  for (const analysis::ModelInfo& m : analysis::models()) {
    py::list parameters;
    for (size_t i = 0; i < m.parameters.size(); ++i)
      parameters.append(py::dict(py::arg("name") = m.parameters[i], py::arg("unit") = m.units[i]));
    out.append(py::dict(py::arg("name") = std::string(m.name), py::arg("program") = std::string(m.program),
                        py::arg("kind") = m.kind == analysis::ModelKind::growth ? "growth" : "enzyme",
                        py::arg("rate_law") = std::string(m.rate_law), py::arg("parameters") = parameters,
                        py::arg("needs") = m.second.empty() ? std::string() : std::string(m.second),
                        py::arg("data_file") = std::string(m.data_file),
                        py::arg("report_file") = std::string(m.report_file)));
  }
  return out;
}

}  // namespace
}  // namespace kin::python

PYBIND11_MODULE(_kinetics, m) {
  using namespace kin::python;
  m.doc() = "The native part of the kinetics module; use the functions of the kinetics package.";
  py::register_exception<BadInput>(m, "BadInput", PyExc_ValueError);

  py::class_<PyCurve>(m, "NativeCurve")
      .def_property_readonly("label", [](const PyCurve& c) { return c.raw.label; })
      .def_property_readonly("file", [](const PyCurve& c) { return c.file; })
      .def_property_readonly("column", [](const PyCurve& c) { return c.column; })
      .def_property_readonly("model", [](const PyCurve& c) { return c.model; })
      .def_property_readonly("s0", [](const PyCurve& c) { return c.raw.s0; })
      .def_property_readonly("x0", [](const PyCurve& c) { return c.raw.x0; })
      .def_property_readonly("ci", [](const PyCurve& c) { return c.raw.ci; })
      .def_property_readonly("time_unit",
                             [](const PyCurve& c) { return std::string(kin::cli::to_string(*c.raw.unit)); })
      .def_property_readonly("t", [](const PyCurve& c) {
        std::vector<double> t;
        for (const auto& o : c.raw.rows) t.push_back(o.t);
        return t;
      })
      .def_property_readonly("c", [](const PyCurve& c) {
        std::vector<double> v;
        for (const auto& o : c.raw.rows) v.push_back(o.c);
        return v;
      });

  py::class_<FitSettings>(m, "FitSettings")
      .def(py::init<>())
      .def_readwrite("model", &FitSettings::model)
      .def_readwrite("start", &FitSettings::start)
      .def_readwrite("weight", &FitSettings::weight)
      .def_readwrite("level", &FitSettings::level)
      .def_readwrite("share", &FitSettings::share)
      .def_readwrite("profiles", &FitSettings::profiles)
      .def_readwrite("programs", &FitSettings::programs);

  m.def("make_curve", &make_curve, py::arg("t"), py::arg("c"), py::arg("s0"), py::arg("x0"), py::arg("ci"),
        py::arg("time_unit"), py::arg("label"));
  m.def("read_csv", &read_csv, py::arg("path"), py::arg("model"), py::arg("columns"), py::arg("s0"), py::arg("x0"),
        py::arg("ci"), py::arg("time_unit"), py::arg("start"));
  m.def("read_data_file", &read_data_file, py::arg("path"));
  m.def("fit_json", &fit_json, py::arg("curves"), py::arg("settings"));
  m.def("compare_json", &compare_json, py::arg("curves"), py::arg("models"), py::arg("settings"));
  m.def("batch_rows", &batch_rows, py::arg("curves"), py::arg("settings"), py::arg("jobs"));
  m.def("concentrations", &concentrations, py::arg("model"), py::arg("parameters"), py::arg("s0"), py::arg("t"),
        py::arg("second"), py::arg("time_unit"));
  m.def("models", &models);
}
