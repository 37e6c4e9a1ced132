#include "document/note_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace note_sync {

namespace {

SFileIdentity FromStat(const struct stat& st) {
  SFileIdentity id;
  id.exists = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

bool SFileIdentity::operator==(const SFileIdentity& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size && mtime_ns == other.mtime_ns;
}

SFileIdentity ReadIdentity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

SFileIdentity IdentityOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}

bool ReadFile(const std::string& path, std::string& bytes, SFileIdentity& identity) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  identity = IdentityOf(fd);
  bytes.clear();
  char chunk[1 << 16];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, size_t(n));
  ::close(fd);
  return n == 0 && identity.exists;
}

EDisk CompareBytes(const std::string* diskBytes, const std::string* synced,
                   const std::function<const std::string&()>& editorText) {
  if (!diskBytes) return EDisk::kOther;
  if (synced && *diskBytes == *synced) return EDisk::kKnown;
  return *diskBytes == editorText() ? EDisk::kEditorsText : EDisk::kOther;
}

EAction Decide(EDisk disk, bool editorChanged, bool saving) {
  switch (disk) {
    case EDisk::kKnown:
      // Unchanged text is not written again: a new file with the same
      // bytes would only travel through every sync tool as a change.
      return saving && editorChanged ? EAction::kWrite : EAction::kNothing;
    case EDisk::kEditorsText:
      return EAction::kNothing;  // the file already says what the editor does
    case EDisk::kGone:
      // The editor's own change may bring it back, but a note the user did
      // not touch is not made again.
      return saving && editorChanged ? EAction::kWrite : EAction::kNothing;
    case EDisk::kOther:
      break;
  }
  return editorChanged ? EAction::kConflict : EAction::kReload;
}

std::string ConflictNotePath(const std::string& notePath, const std::tm& when, int attempt, size_t longestName) {
  size_t slash = notePath.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string stem = notePath, ext = ".md";
  if (notePath.size() - nameStart > 3 && notePath.compare(notePath.size() - 3, 3, ".md") == 0)
    stem = notePath.substr(0, notePath.size() - 3);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d.%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                when.tm_hour, when.tm_min);
  std::string tail = std::string(" (conflict ") + stamp;
  if (attempt > 1) tail += " " + std::to_string(attempt);
  tail += ")" + ext;
  size_t name = stem.size() - nameStart;
  if (name + tail.size() > longestName) {
    name = longestName > tail.size() ? longestName - tail.size() : 0;
    // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
    while (name > 0 && (static_cast<unsigned char>(stem[nameStart + name]) & 0xC0) == 0x80) --name;
    stem.resize(nameStart + name);
  }
  return stem + tail;
}

}  // namespace note_sync
