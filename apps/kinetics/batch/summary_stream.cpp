#include "batch/summary_stream.hpp"

namespace kin::cli {
namespace {

constexpr size_t PART = size_t{1} << 16;  // a write of 64 KiB, not one a row

}  // namespace

SummaryStream::SummaryStream(StreamedOutput& out, size_t files) : out_(out), done_(files, nullptr) {}

void SummaryStream::file_done(size_t file, std::string& rows) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_[file] = &rows;
  for (; taken_ < done_.size() && done_[taken_]; ++taken_) {
    part_ += *done_[taken_];
    std::string().swap(*done_[taken_]);
    done_[taken_] = nullptr;
  }
  if (part_.size() < PART) return;
  // The part is written without holding up the threads that finish files meanwhile; the
  // writing lock is taken before the rows' lock is let go, so the parts go out in order.
  std::string part;
  part.swap(part_);
  part_.reserve(2 * PART);
  std::lock_guard<std::mutex> writing(writing_);
  lock.unlock();
  out_.write(part);
}

void SummaryStream::commit(std::string_view rest) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::lock_guard<std::mutex> writing(writing_);
  out_.write(part_);
  part_.clear();
  out_.commit(rest);
}

}  // namespace kin::cli
