/*
 * Sends formatted records to output units and reads lines or single bytes from a string or a file
 * descriptor. write builds the text with edit_records and passes it to the unit's put, which
 * stores or buffers it and lets note_text follow the last non-empty line. In each line source
 * next_line and next_byte advance the same position, so calls to them can be mixed.
 */
#include "kinetics/records/units.hpp"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace kin {

void OutUnit::note_text(std::string_view text) {
  // Track the last non-empty line, continuing an open line (a prompt written in pieces).
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(RECORD_END, start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!piece.empty()) {
      if (line_open_) last_line_ += piece;
      else last_line_.assign(piece);
    }
    if (end == std::string_view::npos) {
      line_open_ = !piece.empty() || line_open_;
      return;
    }
    line_open_ = false;
    start = end + RECORD_END.size();
  }
}

void write(OutUnit& unit, const char* format, std::span<const Item> items) {
  std::string text;
  // The text is complete before the unit sees it, so an exception thrown here leaves the unit
  // unchanged.
  edit_records(text, format_of(format), items);
  unit.put(text);
}

void write(OutUnit& unit, const char* format, std::initializer_list<Item> items) {
  write(unit, format, std::span<const Item>(items.begin(), items.size()));
}

void BufferUnit::put(std::string_view text) {
  text_.append(text);
  note_text(text);
}

FdUnit::~FdUnit() { flush(); }

void FdUnit::put(std::string_view text) {
  note_text(text);
  buffer_.append(text);
  if (buffer_.size() >= capacity_) flush();
}

// Loops because a write may take only part of the buffer. Once error_ is set nothing more is
// written, and the buffer is emptied all the same, so it cannot grow without end.
void FdUnit::flush() {
  size_t done = 0;
  while (done < buffer_.size() && error_ == 0) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

bool StringLineSource::next_line(std::string& line) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  size_t stop = end == std::string::npos ? text_.size() : end;
  // The one byte beyond MAX_LINE tells a longer line from one that just fits; cutting it also
  // drops a '\r' that follows exactly MAX_LINE characters.
  line.assign(text_, pos_, std::min(stop - pos_, MAX_LINE + 1));
  if (line.size() > MAX_LINE) line.resize(MAX_LINE);
  else if (!line.empty() && line.back() == '\r') line.pop_back();
  pos_ = end == std::string::npos ? text_.size() : end + 1;
  return true;
}

std::optional<char> StringLineSource::next_byte() {
  if (pos_ >= text_.size()) return std::nullopt;
  return text_[pos_++];
}

FdLineSource::FdLineSource(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

// Call only when begin_ equals end_, since the read overwrites the buffer. A read error other than
// EINTR counts as end of input.
bool FdLineSource::fill() {
  if (eof_) return false;
  while (true) {
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    begin_ = 0;
    end_ = static_cast<size_t>(n);
    return true;
  }
}

std::optional<char> FdLineSource::next_byte() {
  if (begin_ == end_ && !fill()) return std::nullopt;
  return buffer_[begin_++];
}

bool FdLineSource::next_line(std::string& line) {
  line.clear();
  bool any = false;
  bool cut = false;
  size_t run = 0;  // bytes of this line so far
  while (true) {
    // An overlong run ends the input for good: its beginning is still returned, and the next call
    // finds nothing.
    if (run > MAX_RUN) {
      eof_ = true;
      begin_ = end_;
      break;
    }
    if (begin_ == end_ && !fill()) break;
    any = true;
    const char* start = buffer_ + begin_;
    size_t avail = end_ - begin_;
    const void* nl = std::memchr(start, '\n', avail);
    size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) : avail;
    if (!cut) {
      size_t room = MAX_LINE + 1 - line.size();
      line.append(start, std::min(take, room));
      if (line.size() > MAX_LINE) cut = true;
    }
    begin_ += take;
    run += take;
    if (nl) {
      ++begin_;
      break;
    }
  }
  // A last line without '\n' still counts; false means that no byte was left.
  if (!any) return false;
  if (cut) line.resize(MAX_LINE);
  else if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace kin
