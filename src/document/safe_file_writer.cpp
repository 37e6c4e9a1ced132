/*
 * Writes files so that a reader of the target sees either its old or its new whole contents.
 * Replace writes the bytes to a temporary file beside the target, gives it the owner, mode and
 * user attributes of the old file (or of `like`), syncs it, optionally checks that the target
 * still has the `expected` identity, then renames it over the target (or only where the name is
 * free) and syncs the directory. Every I/O step goes through the writer's function members, which
 * System fills with real calls and tests can replace. Failures come back in SResult with an errno
 * cause and a message, and the temporary file is removed.
 */
#include "document/safe_file_writer.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

const std::string kTempSuffix = ".tmp";

std::string Describe(const char* what, const std::string& path) {
  // A step that failed without setting errno is described as EIO, so the message always names a
  // cause.
  return std::string(what) + " '" + path + "': " + std::strerror(errno ? errno : EIO);
}

// Records a failure with errno's cause.
void Fail(CSafeFileWriter::SResult& result, const char* what, const std::string& path) {
  // For the same reason `cause` is never 0 after a failure.
  result.cause = errno ? errno : EIO;
  result.error = Describe(what, path);
}

// Writes all of `bytes`, however short the single writes; false when one
// takes nothing (errno tells why).
bool WriteAll(const CSafeFileWriter& writer, const std::string& bytes, FILE* file) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Cleared before each write, so a write that takes nothing without setting errno reports EIO,
    // not an older cause.
    errno = 0;
    size_t wrote = writer.write(bytes.data() + done, bytes.size() - done, file);
    // A write that takes nothing ends the loop; otherwise it would spin forever.
    if (wrote == 0) return false;
    done += wrote;
  }
  return true;
}

// Writes the file itself: an export to a file the user named.
CSafeFileWriter::SResult WritePlain(const CSafeFileWriter& writer, const std::string& path, const std::string& bytes) {
  CSafeFileWriter::SResult result;
  const std::string target = ResolveLinks(path);
  errno = 0;
  // The target itself is truncated and written, so an interrupted write leaves a partial file.
  FILE* file = writer.open(target.c_str());
  if (!file) {
    Fail(result, "cannot create", target);
    return result;
  }
  bool ok = WriteAll(writer, bytes, file);
  if (!ok) Fail(result, "cannot write", target);
  errno = 0;
  // A close error is recorded only after successful writes, so it never hides the first cause.
  if (writer.close(file) != 0 && ok) {
    Fail(result, "cannot close", target);
    ok = false;
  }
  result.ok = ok;
  return result;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // Examples: "a/b.md" gives "a", "/b.md" gives "/", and "b.md" gives ".".
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void SyncDirectoryOf(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  // The rename is already done; a directory that cannot be synced only
  // weakens the guarantee against power loss, so it is not an error.
  ::fsync(fd);
  ::close(fd);
}

// Copies the user extended attributes of `from` to the open file `fd`;
// false when one of them could not be copied.
bool CopyUserAttributes(const std::string& from, int fd) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  // No attributes, or a file system without them (ENOTSUP), counts as nothing to copy.
  if (size <= 0) return size == 0 || errno == ENOTSUP;
  std::vector<char> names(size_t(size) + 1);
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size < 0) return false;
  bool ok = true;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    // Only the "user." namespace is copied; other namespaces are skipped.
    if (std::strncmp(name, "user.", 5) != 0) continue;
    ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) {
      ok = false;
      continue;
    }
    std::vector<char> value(size_t(length) + 1);
    length = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (length < 0 || ::fsetxattr(fd, name, value.data(), size_t(length), 0) != 0) ok = false;
  }
  return ok;
}

int RenameNew(const char* from, const char* to) {
  // Where the target exists, this fails with EEXIST, which Replace reports as `exists`.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
}

}  // namespace

std::string ResolveLinks(const std::string& start) {
  std::string path = start;
  // At most 40 hops, so a loop of links ends with the path reached.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    // With an empty or truncated target, the link itself is returned.
    if (n <= 0 || size_t(n) >= sizeof target) return path;
    std::string link(target, size_t(n));
    // A relative target is resolved against the link's directory: "/n/a.md" pointing to "x/b.md"
    // gives "/n/x/b.md".
    path = link[0] == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return path;
}

CSafeFileWriter CSafeFileWriter::System() {
  CSafeFileWriter writer;
  writer.open = [](const char* path) -> FILE* {
    // Not even a link made at the name since it was checked is followed.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "wb");
    // The descriptor is closed when fdopen fails, so it does not leak.
    if (!file) ::close(fd);
    return file;
  };
  writer.write = [](const void* data, size_t size, FILE* file) { return std::fwrite(data, 1, size, file); };
  // The stdio buffer must reach the kernel before fsync can force it to disk.
  writer.sync = [](FILE* file) {
    if (std::fflush(file) != 0) return -1;
    return ::fsync(fileno(file));
  };
  writer.close = [](FILE* file) { return std::fclose(file); };
  writer.rename = [](const char* from, const char* to) { return std::rename(from, to); };
  writer.rename_new = RenameNew;
  return writer;
}

CSafeFileWriter::SResult CSafeFileWriter::Replace(const std::string& path, const std::string& bytes,
                                                  const SOptions& options) const {
  if (options.plain) return WritePlain(*this, path, bytes);
  SResult result;
  const bool shared = options.shared_directory;
  // In a shared directory links are not resolved, and `like` is examined with lstat, so a link
  // there counts as no old file.
  const std::string target = shared ? path : ResolveLinks(path);
  // The temporary name is the target plus ".tmp", which is why LongestName reserves those four
  // bytes.
  std::string temp = target + kTempSuffix;
  const std::string like = options.like.empty() ? target : ResolveLinks(options.like);
  struct stat old;
  const bool hadFile = (shared ? ::lstat(like.c_str(), &old) : ::stat(like.c_str(), &old)) == 0 && S_ISREG(old.st_mode);

  FILE* file = nullptr;
  errno = 0;
  if (shared) {
    // Made exclusively under a name nobody knew in advance.
    temp = target + ".XXXXXX";
    // mkstemp fills the "XXXXXX" in place, so `temp` then holds the real name.
    int fd = ::mkstemp(&temp[0]);
    file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !file) {
      ::close(fd);
      ::unlink(temp.c_str());
    }
  } else {
    // A link left at the temporary name is removed, never followed.
    struct stat planted;
    if (::lstat(temp.c_str(), &planted) == 0 && S_ISLNK(planted.st_mode)) ::unlink(temp.c_str());
    errno = 0;
    // The System open truncates a leftover regular ".tmp" file and reuses it.
    file = open(temp.c_str());
  }
  if (!file) {
    Fail(result, "cannot create", temp);
    return result;
  }
  if (hadFile) {
    int fd = fileno(file);
    struct stat made;
    // Owner first: changing it may clear mode bits. Only a privileged
    // process may give a file away, so failing that is expected.
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // uid -1 leaves the owner unchanged and sets only the group.
      int kept = ::fchown(fd, uid_t(-1), old.st_gid);  // at least the group, where we belong to it
      (void)kept;
    }
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) result.warning = Describe("cannot keep the mode of", target);
    // Warnings do not fail the write; a later warning replaces an earlier one.
    if (!CopyUserAttributes(like, fd)) result.warning = Describe("cannot keep the attributes of", target);
  } else if (options.mode != 0 && ::fchmod(fileno(file), options.mode) != 0) {
    result.warning = Describe("cannot set the mode of", target);
  }
  bool ok = WriteAll(*this, bytes, file);
  if (!ok) Fail(result, "cannot write", temp);
  if (ok) {
    errno = 0;
    if (sync(file) != 0) {
      Fail(result, "cannot flush", temp);
      ok = false;
    }
  }
  // Taken from the open file after the sync. After the rename the target carries this identity,
  // which callers record as synced.
  if (ok) result.written = note_sync::IdentityOf(fileno(file));
  errno = 0;
  if (close(file) != 0 && ok) {
    Fail(result, "cannot close", temp);
    ok = false;
  }
  // With a default `expected` (no file), the check passes only while the target is absent.
  // `changed` lets a caller read the new version and try again.
  if (ok && options.check && note_sync::ReadIdentity(target) != options.expected) {
    result.changed = true;
    result.error = "'" + target + "' was changed by another program";
    ok = false;
  }
  if (ok) {
    errno = 0;
    if ((options.exclusive ? rename_new : rename)(temp.c_str(), target.c_str()) != 0) {
      result.exists = options.exclusive && errno == EEXIST;
      Fail(result, result.exists ? "already there:" : "cannot replace", target);
      ok = false;
    }
  }
  if (!ok) {
    // `written` is cleared too, so no caller records the identity of a file that never reached the
    // target.
    std::remove(temp.c_str());
    result.written = {};
    return result;
  }
  // The directory is synced so that the rename itself survives a power loss.
  SyncDirectoryOf(target);
  result.ok = true;
  return result;
}

size_t CSafeFileWriter::LongestName(const std::string& directory) {
  long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  // For example, a limit of 255 gives 251, so the temporary name still fits.
  return size_t(longest) - kTempSuffix.size();
}

bool CSafeFileWriter::Write(const std::string& path, const std::string& bytes, std::string& error) const {
  SResult result = Replace(path, bytes, SOptions());
  if (!result.ok) error = result.error;
  return result.ok;
}

CSafeFileWriter::SResult CSafeFileWriter::WriteTemporary(const std::string& pattern, const std::string& bytes,
                                                         std::string& path) const {
  SResult result;
  gchar* name = nullptr;
  GError* error = nullptr;
  // The file is created by pattern in the system's temporary directory; the returned name must be
  // freed.
  gint fd = g_file_open_tmp(pattern.c_str(), &name, &error);
  if (fd < 0) {
    result.error = error ? error->message : "cannot create a temporary file";
    if (error) g_error_free(error);
    return result;
  }
  path = name;
  g_free(name);
  errno = 0;
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    // `path` is already set here, so the caller learns which file was created.
    Fail(result, "cannot write", path);
    ::close(fd);
    return result;
  }
  bool ok = WriteAll(*this, bytes, file);
  if (!ok) Fail(result, "cannot write", path);
  errno = 0;
  if (close(file) != 0 && ok) {
    Fail(result, "cannot close", path);
    ok = false;
  }
  result.ok = ok;
  return result;
}
