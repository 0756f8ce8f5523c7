#include "batch/batch_plots.hpp"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "batch/batch_interrupt.hpp"
#include "input/csv_table.hpp"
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

// A number of the summary at four significant digits, as a person reads it; the CSV keeps
// every digit. Other cells as they are.
std::string shown_cell(const std::string& cell) {
  if (std::optional<double> v = read_number(cell)) return fmt::format("{:.4g}", *v);
  return cell;
}

// A verdict cell coloured by its verdict, so a table of many curves reads at a glance.
std::string verdict_class(const std::string& header, const std::string& cell) {
  if (header.size() < 8 || header.compare(header.size() - 8, 8, "_verdict") != 0) return "";
  if (cell == "determined") return " class=\"verdict determined\"";
  if (cell == "one-sided") return " class=\"verdict one-sided\"";
  if (cell == "not determined") return " class=\"verdict undetermined\"";
  return " class=\"verdict\"";
}

// The page fits a laptop's window: the table scrolls inside its own box, long names and
// messages wrap, and each small picture links to the full one.
constexpr const char* INDEX_STYLE =
    "body{font-family:sans-serif;font-size:12px;margin:8px}"
    ".table{overflow:auto;max-width:100%;max-height:calc(100vh - 70px);border:1px solid #bbb}"
    "table{border-collapse:collapse}"
    "td,th{border:1px solid #bbb;padding:2px 4px;vertical-align:top;text-align:right}"
    "th{position:sticky;top:0;background:#eee}"
    "td.text{text-align:left;min-width:4em;max-width:12em;overflow-wrap:anywhere}"
    "td.error{color:#a00;text-align:left;min-width:14em;max-width:24em}"
    "img{width:160px;height:114px;display:block}"
    ".determined{background:#c8ecc8}.one-sided{background:#f7e3a8}.undetermined{background:#f4c0c0}";

std::string index_html(const std::string& table, const std::vector<std::string>& pictures) {
  std::vector<std::string> cells, header;
  std::string html = std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kinetics batch</title>\n") +
                     "<meta name=\"viewport\" content=\"width=device-width\">\n<style>" + INDEX_STYLE +
                     "</style></head><body>\n<h1>kinetics batch</h1>\n<div class=\"table\"><table>\n";
  // Records, not lines: a quoted cell (a file name) may hold a line end.
  const std::vector<CsvRecord> records = csv_records(table).records;
  for (size_t row = 0; row < records.size() && row <= pictures.size(); ++row) {
    parse_csv_record(records[row].text, cells);
    for (std::string& c : cells) c = from_spreadsheet_text(c);
    html += "<tr>";
    if (row == 0) {
      header = cells;
      html += "<th>picture</th>";
      // A header may break after its underscores: "Umax_<wbr>upper" is no wider than its numbers.
      for (const std::string& c : cells) {
        std::string name = html_escaped(c);
        for (size_t at = name.find('_'); at != std::string::npos; at = name.find('_', at + 6)) name.insert(at + 1, "<wbr>");
        html += "<th>" + name + "</th>";
      }
    } else {
      const std::string& picture = pictures[row - 1];
      html += picture.empty() ? "<td class=\"text\">(no picture)</td>"
                              : fmt::format("<td><a href=\"{0}\"><img src=\"{0}\" alt=\"{1}\"></a></td>",
                                            html_escaped(picture), html_escaped(cells[0]));
      for (size_t i = 0; i < cells.size(); ++i) {
        const std::string name = i < header.size() ? header[i] : "";
        std::string attributes = verdict_class(name, cells[i]);
        if (attributes.empty()) {
          if (name == "error") attributes = cells[i].empty() ? "" : " class=\"error\"";
          else if (!read_number(cells[i])) attributes = " class=\"text\"";
        }
        html += "<td" + attributes + ">" + html_escaped(shown_cell(cells[i])) + "</td>";
      }
    }
    html += "</tr>\n";
  }
  return html + "</table></div>\n</body></html>\n";
}

}  // namespace

std::string picture_name(size_t i, const RowSource& source) {
  std::string base = std::filesystem::path(source.file).filename().string();
  if (!source.column.empty()) base += "-" + source.column;
  for (char& ch : base)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_' && ch != '.') ch = '_';
  return fmt::format("{:04d}-{}.png", i + 1, base);
}

std::vector<std::string> write_pictures(const std::string& dir, const std::vector<BatchCurve>& curves,
                                        const std::vector<std::optional<FittedCurve>>& fitted,
                                        const analysis::ModelInfo& model, size_t first) {
  std::vector<std::string> pictures;  // one per curve, empty where none
  try {
    for (size_t i = 0; i < curves.size(); ++i) {
      std::string name;  // none for a curve not done: its row says so
      // A curve that was read is drawn, fitted or not: its points show what went wrong.
      // After an interrupt the pictures stop; the index still shows those drawn.
      if (fitted[i] && curves[i].loaded && !InterruptGuard::requested()) {
        name = picture_name(first + i, curves[i].source);
        PlotSources sources{fitted[i]->result ? &*fitted[i]->result : nullptr, nullptr, ""};
        Figure figure = fit_figure(model, {curves[i].loaded->curve}, sources, {fitted[i]->units});
        write_output(dir + "/" + name, render_figure(figure, PlotFormat::png, 720, 512), "picture");
      }
      pictures.push_back(name);
    }
  } catch (const std::runtime_error&) {
    remove_pictures(dir, pictures);
    throw;
  }
  return pictures;
}

void write_index(const std::string& dir, const std::string& table, const std::vector<std::string>& pictures) {
  write_output(dir + "/index.html", index_html(table, pictures), "index file");
}

void remove_pictures(const std::string& dir, const std::vector<std::string>& pictures) {
  std::error_code ec;
  for (const std::string& name : pictures)
    if (!name.empty()) std::filesystem::remove(dir + "/" + name, ec);
}

}  // namespace kin::cli
