#include "batch/batch_plots.hpp"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "batch/batch_interrupt.hpp"
#include "batch/summary_cells.hpp"
#include "output/output_file.hpp"
#include "plot/plot_build.hpp"

namespace kin::cli {
namespace {

std::string html_escaped(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string index_html(const std::string& table, const std::vector<std::string>& pictures) {
  std::vector<std::string> cells;
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kinetics batch</title>\n"
      "<style>body{font-family:sans-serif;font-size:12px}table{border-collapse:collapse}"
      "td,th{border:1px solid #bbb;padding:2px 4px;vertical-align:top}"
      "img{width:360px;height:256px;display:block}.error{color:#a00}</style></head><body>\n"
      "<h1>kinetics batch</h1>\n<table>\n";
  // Records, not lines: a quoted cell (a file name) may hold a line end.
  const std::vector<CsvRecord> records = csv_records(table).records;
  for (size_t row = 0; row < records.size() && row <= pictures.size(); ++row) {
    parse_csv_record(records[row].text, cells);
    for (std::string& c : cells) c = from_spreadsheet_text(c);
    html += "<tr>";
    if (row == 0) {
      html += "<th>picture</th>";
      for (const std::string& c : cells) html += "<th>" + html_escaped(c) + "</th>";
    } else {
      const std::string& picture = pictures[row - 1];
      html += picture.empty() ? "<td>(no picture)</td>"
                              : fmt::format("<td><a href=\"{0}\"><img src=\"{0}\" alt=\"{1}\"></a></td>",
                                            html_escaped(picture), html_escaped(cells[0]));
      for (size_t i = 0; i < cells.size(); ++i)
        html += (i + 1 == cells.size() && !cells[i].empty() ? "<td class=\"error\">" : "<td>") +
                html_escaped(cells[i]) + "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</table>\n</body></html>\n";
}

}  // namespace

std::string picture_name(size_t i, const RowSource& source) {
  std::string base = std::filesystem::path(source.file).filename().string();
  if (!source.column.empty()) base += "-" + source.column;
  for (char& ch : base)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_' && ch != '.') ch = '_';
  return fmt::format("{:04d}-{}.png", i + 1, base);
}

void write_batch_plots(const std::string& dir, const std::vector<BatchCurve>& curves,
                       const std::vector<std::optional<FittedCurve>>& fitted, const analysis::ModelInfo& model,
                       const std::string& table) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error(dir + ": cannot create the folder (" + ec.message() + ")");
  std::vector<std::string> pictures;  // one per row of the table, empty where none
  for (size_t i = 0; i < curves.size(); ++i) {
    std::string name;  // none for a curve not done: its row says so
    // A curve that was read is drawn, fitted or not: its points show what went wrong.
    // After an interrupt the pictures stop; the index still shows those drawn.
    if (fitted[i] && curves[i].loaded && !InterruptGuard::requested()) {
      name = picture_name(i, curves[i].source);
      PlotSources sources{fitted[i]->result ? &*fitted[i]->result : nullptr, nullptr, ""};
      Figure figure = fit_figure(model, {curves[i].loaded->curve}, sources, {fitted[i]->units});
      write_output(dir + "/" + name, render_figure(figure, PlotFormat::png, 720, 512), "picture");
    }
    pictures.push_back(name);
  }
  write_output(dir + "/index.html", index_html(table, pictures), "index file");
}

}  // namespace kin::cli
