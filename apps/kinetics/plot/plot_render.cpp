// The picture's bytes through the drawing module: loaded at the first picture, from the
// folder of the program (or library) that holds this code.

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "kinetics/records/text_case.hpp"
#include "plot/plot_figure.hpp"
#include "plot/plot_module.hpp"

namespace kin::cli {
namespace {

// The address of this function tells the dynamic linker which loaded object holds it, so a library
// finds its own folder and not that of the host program. A relative name is not accepted, because
// it would depend on the current directory.
std::string own_folder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&own_folder), &info) && info.dli_fname && info.dli_fname[0] == '/')
    return std::filesystem::path(info.dli_fname).parent_path().string();
  // The program itself, whose name dladdr gives as it was started.
  char exe[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length n; an
  // error gives -1 and falls through to the current folder.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) return std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path().string();
  return ".";
}

// The module is never closed on success, so the returned pointer stays valid while the process
// runs. RTLD_NOW resolves its functions here, so a missing one fails the load and not a later
// drawing.
PlotRenderer load_renderer() {
  const std::string path = own_folder() + "/" + PLOT_MODULE;
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error("cannot load the drawing module: " + std::string(::dlerror()));
  auto render = reinterpret_cast<PlotRenderer>(::dlsym(module, PLOT_ENTRY));
  if (!render) throw std::runtime_error(path + ": not the drawing module (no " + PLOT_ENTRY + ")");
  return render;
}

}  // namespace

std::optional<PlotFormat> format_of(const std::string& path) {
  // The text after the last dot decides: "fit.v2.PNG" gives png, while "out.d/fit" yields "d/fit"
  // and so no format.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string ext = lower_case(path.substr(dot + 1));
  if (ext == "png") return PlotFormat::png;
  if (ext == "svg") return PlotFormat::svg;
  if (ext == "pdf") return PlotFormat::pdf;
  return std::nullopt;
}

std::string render_figure(const Figure& figure, PlotFormat format, int width, int height) {
  static std::mutex loading;
  static PlotRenderer render = nullptr;
  {
    // The lock covers only the loading, so pictures can be drawn at the same time. If loading
    // throws, render stays null and the next call tries again.
    const std::lock_guard<std::mutex> lock(loading);
    if (!render) render = load_renderer();
  }
  std::string bytes, error;
  if (!render(&figure, static_cast<int>(format), width, height, &bytes, &error)) throw std::runtime_error(error);
  return bytes;
}

}  // namespace kin::cli
