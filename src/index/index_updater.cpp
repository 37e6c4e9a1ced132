/*
 * Reconciles the index with the disk: Update scans the notes under a path while the stored stamps
 * are fetched on another thread, then reads only the notes whose stamp differs and removes entries
 * whose files are gone. Reads happen inside a transaction that is committed and reopened every 300
 * ms, and any exception rolls back the open transaction and is rethrown. ReadNote supplies each
 * note's text and stamp, and note_links supplies the link targets stored with it.
 */
#include "index/index_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "index/note_links.h"
#include "index/note_scanner.h"

namespace {

// Readers see the notes read so far at least this often during a long update.
const auto kCommitEvery = std::chrono::milliseconds(300);

}  // namespace

CIndexUpdater::CIndexUpdater(CIndexDatabase& db, std::string base) : db(db), base(std::move(base)) {}

bool CIndexUpdater::ReadNote(const std::string& file, std::string& text, SNoteStamp& stamp) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    // The stamp is size, modification time in nanoseconds (seconds times 10^9 plus the nanosecond
    // part) and inode; a difference in any one of the three makes Update read the note again.
    stamp = {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_ino)};
    text.resize(size_t(st.st_size));
    size_t got = 0;
    for (;;) {
      // Reads until end of file rather than trusting st_size: each time the buffer fills it grows
      // by 64 KiB, so a file that grew after fstat is still read whole; e.g. size 0 makes the
      // first read ask for 65536 bytes.
      if (got == text.size()) text.resize(got + 65536);
      const ssize_t n = read(fd, &text[got], text.size() - got);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      got += size_t(n);
    }
    // Trims to the bytes actually read, so a file that shrank after fstat leaves no trailing zero
    // bytes.
    text.resize(got);
  }
  close(fd);
  return ok;
}

std::vector<std::string> CIndexUpdater::Update(const std::string& from) {
  CNoteScanner scanner(base);
  scanner.on_folder = on_folder;
  // The index is read while the disk is walked.
  auto storedLater = std::async(std::launch::async, [this, &from]() { return db.Stamps(from); });
  std::vector<std::pair<std::string, SNoteStamp>> onDisk;
  try {
    onDisk = scanner.Scan(from);
  } catch (...) {
    // Lets the database read finish before the exception leaves, since the task uses `this` and
    // `from`.
    storedLater.wait();
    throw;
  }
  auto stored = storedLater.get();

  std::vector<const std::pair<std::string, SNoteStamp>*> toRead;
  for (const auto& note : onDisk) {
    auto found = stored.find(note.first);
    // Erasing each matched entry leaves in `stored` only the notes no longer on disk; the pointers
    // kept in toRead stay valid because onDisk is not changed after this loop.
    if (found == stored.end() || found->second != note.second) toRead.push_back(&note);
    if (found != stored.end()) stored.erase(found);
  }
  std::vector<std::string> changed;
  // Nothing differs, so no transaction is opened and nothing is reported.
  if (toRead.empty() && stored.empty()) return changed;

  db.Begin();
  try {
    for (const auto& gone : stored)
      for (auto& path : db.Remove(gone.first)) changed.push_back(std::move(path));
    auto lastCommit = std::chrono::steady_clock::now();
    std::string text;
    for (size_t i = 0; i < toRead.size(); ++i) {
      // Stopping still reaches the final Commit below, so every note read before the stop is kept.
      if (stop && stop->load()) break;
      const std::string& path = toRead[i]->first;
      SNoteStamp stamp;
      if (ReadNote(base + path, text, stamp)) {
        std::vector<std::string> targets;
        for (const auto& link : note_links::FindLinks(text)) {
          std::string target = note_links::LinkedPath(path, link.target);
          if (!target.empty()) targets.push_back(std::move(target));
        }
        db.PutNote(path, stamp, text, targets);
      } else {
        // A note the scan listed but that cannot be read now leaves the index, and is still
        // reported as changed.
        db.Remove(path);
      }
      changed.push_back(path);
      if (on_progress) on_progress(i + 1, toRead.size());
      if (std::chrono::steady_clock::now() - lastCommit > kCommitEvery) {
        db.Commit();
        db.Begin();
        lastCommit = std::chrono::steady_clock::now();
      }
    }
    db.Commit();
  } catch (...) {
    db.Rollback();
    throw;
  }
  return changed;
}
