#pragma once
// Units: the channels that records are written to (screen, report file) and lines are
// read from (keyboard, input data file).

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kinetics/records/format.hpp"

namespace kin {

class OutUnit {
 public:
  virtual ~OutUnit() = default;
  virtual void put(std::string_view text) = 0;
  virtual void flush() {}
  // The last non-empty line written, without its line end (the prompt a read answers).
  const std::string& last_line() const { return last_line_; }
  // A keyboard line was read: the answer's Enter ends the prompt's line, so what is
  // written next starts the next prompt, even though no record end was written.
  void answered() { line_open_ = false; }

 protected:
  void note_text(std::string_view text);

 private:
  std::string last_line_;
  bool line_open_ = false;
};

// One write statement: the items edited by the format, appended to the unit.
void write(OutUnit& unit, const char* format, std::span<const Item> items);
void write(OutUnit& unit, const char* format, std::initializer_list<Item> items = {});

// Collects records in memory (the report until it is committed; tests).
class BufferUnit : public OutUnit {
 public:
  void put(std::string_view text) override;
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// A file descriptor with an output buffer: a few write calls per buffer-full and per
// flush, not one per record. The first write error is kept for the owner to report.
class FdUnit : public OutUnit {
 public:
  explicit FdUnit(int fd, size_t capacity = 1 << 16) : fd_(fd), capacity_(capacity) {}
  ~FdUnit() override;
  void put(std::string_view text) override;
  void flush() override;
  int error() const { return error_; }  // errno of the first failed write, 0 when none

 private:
  int fd_;
  size_t capacity_;
  std::string buffer_;
  int error_ = 0;
};

// Lines of a keyboard or a file. Lines may end in LF or CR LF; a last line without its
// end still counts. Only the first MAX_LINE bytes of a line are kept; a line that runs
// on for more than MAX_RUN bytes without its end (a device of endless bytes) ends the input.
class LineSource {
 public:
  static constexpr size_t MAX_LINE = 4096;
  static constexpr size_t MAX_RUN = size_t{1} << 20;
  virtual ~LineSource() = default;
  // False at end of input.
  virtual bool next_line(std::string& line) = 0;
  // One byte for the pause on a terminal; no value at end of input.
  virtual std::optional<char> next_byte() = 0;
  virtual bool is_terminal() const { return false; }
};

class StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::string text) : text_(std::move(text)) {}
  bool next_line(std::string& line) override;
  std::optional<char> next_byte() override;

 private:
  std::string text_;
  size_t pos_ = 0;
};

class FdLineSource : public LineSource {
 public:
  explicit FdLineSource(int fd);
  bool next_line(std::string& line) override;
  std::optional<char> next_byte() override;
  bool is_terminal() const override { return terminal_; }
  int fd() const { return fd_; }

 private:
  bool fill();
  int fd_;
  bool terminal_;
  bool eof_ = false;
  char buffer_[8192];
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace kin
