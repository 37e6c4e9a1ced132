/*
 * Collects the note files at or below a path of a base folder, each paired with a stamp of size,
 * modification time in nanoseconds and inode. A folder walk shares one stack of folders still to
 * read, guarded by a mutex, between the calling thread and up to three helpers. Each thread fills
 * its own list of notes, and the lists are joined after all threads end, so the result has no
 * fixed order. A set of device and inode pairs lets each folder in once, so symbolic links that
 * lead back into the tree cannot loop.
 */
#include "index/note_scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "tree/tree_rules.h"

namespace {

SNoteStamp StampOf(const struct stat& st) {
  // Seconds and nanoseconds become one count: 2 s and 500 ns give 2000000500.
  return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_ino)};
}

}  // namespace

bool CNoteScanner::Stamp(const std::string& file, SNoteStamp& stamp) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = StampOf(st);
  return true;
}

std::vector<std::pair<std::string, SNoteStamp>> CNoteScanner::Scan(const std::string& from) const {
  std::vector<std::pair<std::string, SNoteStamp>> notes;
  struct stat st;
  if (stat((base + from).c_str(), &st) != 0) return notes;
  if (!S_ISDIR(st.st_mode)) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = from.substr(from.rfind('/') + 1);
    if (S_ISREG(st.st_mode) && IsNoteName(name) && !IsHiddenName(name)) notes.emplace_back(from, StampOf(st));
    return notes;
  }

  // Folders still to read, shared by the threads; most of the time goes
  // to the kernel's look-ups, which run in parallel.
  std::mutex mutex;
  std::condition_variable more;
  std::vector<std::string> folders{from};
  std::set<std::pair<dev_t, ino_t>> seen{{st.st_dev, st.st_ino}};
  size_t busy = 0;

  auto readFolder = [&](const std::string& folder, std::vector<std::pair<std::string, SNoteStamp>>& found,
                        std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>>& subfolders) {
    DIR* dir = opendir((base + folder).c_str());
    if (!dir) return;
    const int fd = dirfd(dir);
    struct stat entryStat;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (IsHiddenName(name)) continue;  // ".", "..", dot files and folders
      // The type from readdir spares a stat for plain files that are not notes. Links and entries
      // of unknown type still go to fstatat, which follows links, so a link to a folder is walked
      // as a folder.
      if (entry->d_type == DT_REG && !IsNoteName(name)) continue;
      if (fstatat(fd, entry->d_name, &entryStat, 0) != 0) continue;
      if (S_ISDIR(entryStat.st_mode))
        subfolders.push_back({folder + "/" + name, {entryStat.st_dev, entryStat.st_ino}});
      else if (S_ISREG(entryStat.st_mode) && IsNoteName(name))
        found.emplace_back(folder + "/" + name, StampOf(entryStat));
    }
    closedir(dir);
  };

  auto work = [&](std::vector<std::pair<std::string, SNoteStamp>>& found) {
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> subfolders;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // A thread with nothing to take waits while others are busy, since they may still push
      // subfolders; an empty stack with none busy ends every thread.
      more.wait(lock, [&]() { return !folders.empty() || busy == 0; });
      if (folders.empty()) return;
      const std::string folder = std::move(folders.back());
      folders.pop_back();
      ++busy;
      lock.unlock();
      if (on_folder) on_folder(folder);
      subfolders.clear();
      readFolder(folder, found, subfolders);
      lock.lock();
      --busy;
      for (auto& sub : subfolders)
        if (seen.insert(sub.second).second) folders.push_back(std::move(sub.first));
      // Wakes the waiters both for new folders and for the end, when this was the last busy
      // thread.
      more.notify_all();
    }
  };

  // The folder callback belongs to the caller's thread.
  const unsigned helpers = on_folder ? 0 : std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
  // With 8 hardware threads this gives three helpers. With one, or with 0 when the count is
  // unknown, it gives none, and the caller's thread walks alone.
  std::vector<std::vector<std::pair<std::string, SNoteStamp>>> parts(helpers);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(work, std::ref(parts[i]));
  work(notes);
  for (auto& thread : threads) thread.join();
  for (auto& part : parts) notes.insert(notes.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  return notes;
}
