/*
 * Tests CSafeFileWriter, which replaces a file by writing a temporary beside it and renaming it
 * into place. Its open, write, sync, close and rename members are replaceable function objects.
 * Tests start from System() and wrap or swap one step to inject failures, short writes, or a
 * rename by another program in the middle of a write. Write reports through an error string, while
 * Replace takes SOptions (check with an expected identity, exclusive with a model file, plain,
 * shared_directory with a mode) and returns an SResult. WriteTemporary makes a new file from a
 * pattern in the system temporary folder.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "document/safe_file_writer.h"
#include "support/test_util.h"

namespace {

TEST(SafeFileWriter, ReplacesTheWholeFile) {
  TempDir dir;
  // The old text is longer, so overwriting in place without truncating would leave a tail after
  // "new".
  WriteFileText(dir / "note.md", "old text that is longer than the new one");
  std::string error;
  ASSERT_TRUE(CSafeFileWriter::System().Write(dir / "note.md", "new", error)) << error;
  EXPECT_EQ(ReadFileText(dir / "note.md"), "new");
  // The temporary's name is the target's name plus .tmp, and a success must leave none.
  EXPECT_FALSE(PathExists(dir / "note.md.tmp"));
}

TEST(SafeFileWriter, AnyFailureLeavesTheOldFileAndNoTemporary) {
  struct Failure {
    const char* name;
    void (*inject)(CSafeFileWriter&);
  } failures[] = {
      {"cannot create", [](CSafeFileWriter& w) { w.open = [](const char*) -> FILE* { errno = EACCES; return nullptr; }; }},
      {"disk full on the first write",
       [](CSafeFileWriter& w) { w.write = [](const void*, size_t, FILE*) -> size_t { errno = ENOSPC; return 0; }; }},
      {"short write then full",
       [](CSafeFileWriter& w) {
         // The real write is kept so the first call writes half the data, leaving partial content
         // in the temporary when the next call fails.
         auto real = w.write;
         w.write = [real, calls = 0](const void* d, size_t n, FILE* f) mutable -> size_t {
           if (calls++ == 0) return real(d, n / 2, f);
           errno = ENOSPC;
           return 0;
         };
       }},
      {"fsync fails", [](CSafeFileWriter& w) { w.sync = [](FILE*) { errno = EIO; return -1; }; }},
      {"close fails",
       [](CSafeFileWriter& w) {
         // The file is really closed before failing, so the test leaks no handle.
         w.close = [](FILE* f) {
           std::fclose(f);
           errno = EIO;
           return -1;
         };
       }},
      {"rename fails", [](CSafeFileWriter& w) { w.rename = [](const char*, const char*) { errno = EXDEV; return -1; }; }},
  };
  for (const auto& failure : failures) {
    TempDir dir;
    WriteFileText(dir / "note.md", "the old note");
    CSafeFileWriter writer = CSafeFileWriter::System();
    failure.inject(writer);
    std::string error;
    // A large payload means partial writes leave a non-empty temporary to remove.
    EXPECT_FALSE(writer.Write(dir / "note.md", std::string(100000, 'n'), error)) << failure.name;
    EXPECT_FALSE(error.empty()) << failure.name;
    // The original text must be intact whichever step failed.
    EXPECT_EQ(ReadFileText(dir / "note.md"), "the old note") << failure.name;
    EXPECT_FALSE(PathExists(dir / "note.md.tmp")) << failure.name;
  }
}

TEST(SafeFileWriter, ShortWritesAreCompleted) {
  TempDir dir;
  CSafeFileWriter writer = CSafeFileWriter::System();
  auto real = writer.write;
  // Each call is capped at 7 bytes. The 1000 bytes need 143 calls, 142 of 7 and one of 6, so the
  // writer must keep writing until all are out.
  writer.write = [real](const void* d, size_t n, FILE* f) { return real(d, n < 7 ? n : 7, f); };
  std::string error, text(1000, 'z');
  ASSERT_TRUE(writer.Write(dir / "n.md", text, error));
  EXPECT_EQ(ReadFileText(dir / "n.md"), text);
}

// Returns nullopt when the attribute is absent or unreadable. 256 bytes holds the short values set
// in these tests.
std::optional<std::string> Xattr(const std::string& path, const char* name) {
  char value[256];
  ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, size_t(n));
}

TEST(SafeFileWriter, NewFileKeepsModeOwnerAndUserAttributes) {
  TempDir dir;
  const std::string note = dir / "note.md";
  WriteFileText(note, "old");
  ASSERT_EQ(chmod(note.c_str(), 0600), 0);
  // Filesystems without user extended attributes fail clearly here, since the rest of the test
  // depends on them.
  ASSERT_EQ(setxattr(note.c_str(), "user.qlorder", "7", 1, 0), 0) << "user extended attributes needed";
  ASSERT_EQ(setxattr(note.c_str(), "user.other", "kept too", 8, 0), 0);
  const bool root = geteuid() == 0;  // only root may give a file away
  if (root) {
    ASSERT_EQ(chown(note.c_str(), 4242, 4343), 0);
  }
  struct stat before;
  ASSERT_EQ(stat(note.c_str(), &before), 0);

  std::string error;
  ASSERT_TRUE(CSafeFileWriter::System().Write(note, "new", error)) << error;
  struct stat after;
  ASSERT_EQ(stat(note.c_str(), &after), 0);
  // A new inode shows the file was not overwritten in place, so mode, owner and attributes had to
  // be copied onto the temporary.
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file, renamed into place
  EXPECT_EQ(ReadFileText(note), "new");
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(Xattr(note, "user.qlorder"), "7");
  EXPECT_EQ(Xattr(note, "user.other"), "kept too");
  if (root) {
    EXPECT_EQ(after.st_uid, 4242u);
    EXPECT_EQ(after.st_gid, 4343u);
  }
}

TEST(SafeFileWriter, WritesThroughLinksBesideTheirTarget) {
  // A relative link to a link to the note, in other folders.
  TempDir dir;
  // The chain is notes/link.md to ../store/hop.md to deep/real.md, and each relative target
  // resolves against the folder of the link that holds it.
  ASSERT_EQ(system(("mkdir -p '" + dir / "notes" + "' '" + dir / "store/deep" + "'").c_str()), 0);
  const std::string target = dir / "store/deep/real.md";
  WriteFileText(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(setxattr(target.c_str(), "user.qlorder", "3", 1, 0), 0);
  ASSERT_EQ(symlink("deep/real.md", (dir / "store/hop.md").c_str()), 0);
  ASSERT_EQ(symlink("../store/hop.md", (dir / "notes/link.md").c_str()), 0);
  // ResolveLinks keeps the path unnormalised: the first hop gives notes/../store/hop.md, and its
  // target deep/real.md replaces the last component.
  EXPECT_EQ(ResolveLinks(dir / "notes/link.md"), dir / "notes/../store/deep/real.md");

  CSafeFileWriter writer = CSafeFileWriter::System();
  std::vector<std::string> opened;
  auto open = writer.open;
  // Every path opened is recorded, to show where the temporary was created.
  writer.open = [&](const char* path) {
    opened.push_back(path);
    return open(path);
  };
  std::string error;
  ASSERT_TRUE(writer.Write(dir / "notes/link.md", "through", error)) << error;
  // There is exactly one open, for the temporary beside the target rather than beside the link, so
  // the rename stays within the target's folder.
  EXPECT_EQ(opened, std::vector<std::string>{dir / "notes/../store/deep/real.md.tmp"});
  struct stat link, hop, real;
  ASSERT_EQ(lstat((dir / "notes/link.md").c_str(), &link), 0);
  ASSERT_EQ(lstat((dir / "store/hop.md").c_str(), &hop), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  // Both links survive because only the target was replaced.
  EXPECT_TRUE(S_ISLNK(hop.st_mode));
  EXPECT_EQ(ReadFileText(target), "through");
  ASSERT_EQ(stat(target.c_str(), &real), 0);
  EXPECT_EQ(real.st_mode & 07777, 0640u);
  EXPECT_EQ(Xattr(target, "user.qlorder"), "3");
  EXPECT_FALSE(PathExists(target + ".tmp"));
}

TEST(SafeFileWriter, ALinkAtTheTemporaryNameIsNotFollowed) {
  TempDir dir;
  WriteFileText(dir / "victim", "untouched");
  WriteFileText(dir / "note.md", "old");
  // A link already occupies the temporary name and points at another file.
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "note.md.tmp").c_str()), 0);
  std::string error;
  ASSERT_TRUE(CSafeFileWriter::System().Write(dir / "note.md", "new", error)) << error;
  // victim keeps its text, so the writer did not write through the link at note.md.tmp.
  EXPECT_EQ(ReadFileText(dir / "victim"), "untouched");
  EXPECT_EQ(ReadFileText(dir / "note.md"), "new");
}

// A sync tool's rename over the note, before the write or while it runs:
// the checked write replaces nothing and removes its temporary file.
TEST(SafeFileWriter, CheckedWriteNeverReplacesAChangeMadeMeanwhile) {
  // The competing rename runs once before Replace and once from inside the writer's write step.
  for (bool duringTheWrite : {false, true}) {
    SCOPED_TRACE(duringTheWrite ? "during the write" : "before the write");
    TempDir dir;
    const std::string note = dir / "note.md";
    WriteFileText(note, "read by the editor");
    CSafeFileWriter::SOptions options;
    options.check = true;
    // This is the note's identity as the editor read it. With check set, Replace compares the file
    // on disk against it.
    options.expected = note_sync::ReadIdentity(note);
    auto syncTool = [&] {
      WriteFileText(dir / ".sync-tmp", "from the sync tool");
      ASSERT_EQ(rename((dir / ".sync-tmp").c_str(), note.c_str()), 0);
    };
    CSafeFileWriter writer = CSafeFileWriter::System();
    if (duringTheWrite) {
      auto write = writer.write;
      // The wrapper runs the sync tool before each real write, so the note changes after the
      // writer has started.
      writer.write = [&syncTool, write](const void* data, size_t size, FILE* file) {
        syncTool();
        return write(data, size, file);
      };
    } else {
      syncTool();
    }
    CSafeFileWriter::SResult result = writer.Replace(note, "the editor's", options);
    EXPECT_FALSE(result.ok);
    // changed tells the caller that the note was altered on disk, as distinct from any other
    // failure.
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(ReadFileText(note), "from the sync tool");
    EXPECT_FALSE(PathExists(note + ".tmp"));
  }
  // Unchanged: the checked write goes ahead and tells what it wrote.
  TempDir dir;
  WriteFileText(dir / "n.md", "x");
  CSafeFileWriter::SOptions options;
  options.check = true;
  options.expected = note_sync::ReadIdentity(dir / "n.md");
  CSafeFileWriter::SResult result = CSafeFileWriter::System().Replace(dir / "n.md", "yz", options);
  ASSERT_TRUE(result.ok) << result.error;
  // written is the identity of the file the writer put in place, and it equals a fresh read
  // afterwards.
  EXPECT_EQ(result.written, note_sync::ReadIdentity(dir / "n.md"));
}

TEST(SafeFileWriter, ExclusiveWriteMakesANewFileLikeAnother) {
  TempDir dir;
  WriteFileText(dir / "note.md", "note");
  ASSERT_EQ(chmod((dir / "note.md").c_str(), 0600), 0);
  WriteFileText(dir / "taken.md", "someone's");
  CSafeFileWriter::SOptions options;
  // exclusive refuses to replace an existing name, and like names the file whose mode the new one
  // copies.
  options.exclusive = true;
  options.like = dir / "note.md";
  CSafeFileWriter::SResult taken = CSafeFileWriter::System().Replace(dir / "taken.md", "mine", options);
  EXPECT_FALSE(taken.ok);
  // exists separates a name that is already taken from other failures.
  EXPECT_TRUE(taken.exists);
  EXPECT_EQ(ReadFileText(dir / "taken.md"), "someone's");
  EXPECT_FALSE(PathExists(dir / "taken.md.tmp"));

  CSafeFileWriter::SResult made = CSafeFileWriter::System().Replace(dir / "copy.md", "mine", options);
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_EQ(ReadFileText(dir / "copy.md"), "mine");
  struct stat copy;
  ASSERT_EQ(stat((dir / "copy.md").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 07777, 0600u);  // as private as the note it copies
}

// The names in a folder, to see what a write left behind.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  // The names are sorted so comparisons do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

// An export writes the file the user named, through a link to it, and
// leaves nothing beside it; when it cannot, the cause comes back.
TEST(SafeFileWriter, PlainWriteWritesTheNamedFileItself) {
  TempDir dir;
  WriteFileText(dir / "target.md", "an older and much longer export");
  // export.md is a link to target.md, so a plain write should reach target.md through it.
  ASSERT_EQ(symlink((dir / "target.md").c_str(), (dir / "export.md").c_str()), 0);
  CSafeFileWriter::SOptions plain;
  plain.plain = true;
  const CSafeFileWriter::SResult result = CSafeFileWriter::System().Replace(dir / "export.md", "new", plain);
  ASSERT_TRUE(result.ok) << result.error;
  // The longer old content is gone, so the plain write truncated the target.
  EXPECT_EQ(ReadFileText(dir / "target.md"), "new");
  struct stat link;
  ASSERT_EQ(lstat((dir / "export.md").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  // Only the link and its target remain, so no temporary was left.
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"export.md", "target.md"}));

  const CSafeFileWriter::SResult missing = CSafeFileWriter::System().Replace(dir / "no/such/folder.md", "x", plain);
  EXPECT_FALSE(missing.ok);
  // cause carries the failing step's errno: ENOENT for the missing folder here, ENOSPC for the
  // injected full disk below.
  EXPECT_EQ(missing.cause, ENOENT);

  CSafeFileWriter full = CSafeFileWriter::System();
  full.write = [](const void*, size_t, FILE*) -> size_t {
    errno = ENOSPC;
    return 0;
  };
  const CSafeFileWriter::SResult failed = full.Replace(dir / "plain.md", "bytes", plain);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.cause, ENOSPC);
}

// In a folder other users share, a link planted at the file's name is
// replaced, never written through, the new file gets the mode asked for,
// and no temporary file stays behind.
TEST(SafeFileWriter, SharedDirectoryReplacesAPlantedLink) {
  TempDir dir;
  WriteFileText(dir / "victim", "untouched");
  // A link is planted at the name the writer is asked to create.
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "language.lang").c_str()), 0);
  CSafeFileWriter::SOptions shared;
  shared.shared_directory = true;
  // mode gives the new file's permission bits, checked below as 0644.
  shared.mode = 0644;
  const CSafeFileWriter::SResult result = CSafeFileWriter::System().Replace(dir / "language.lang", "<language/>", shared);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(ReadFileText(dir / "victim"), "untouched");
  struct stat made;
  ASSERT_EQ(lstat((dir / "language.lang").c_str(), &made), 0);
  // lstat, not stat, so a link left at the name would show as a link and fail this check.
  EXPECT_TRUE(S_ISREG(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFileText(dir / "language.lang"), "<language/>");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"language.lang", "victim"}));

  CSafeFileWriter failing = CSafeFileWriter::System();
  failing.rename = [](const char*, const char*) {
    errno = EXDEV;
    return -1;
  };
  // When the rename fails, the temporary must still be removed, and the listing matches the one
  // before.
  EXPECT_FALSE(failing.Replace(dir / "other.lang", "x", shared).ok);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"language.lang", "victim"}));
}

// A file handed to another program: each is new, made in the temporary
// folder under the pattern, and holds the bytes.
TEST(SafeFileWriter, TemporaryFilesAreNewAndWhole) {
  CSafeFileWriter writer = CSafeFileWriter::System();
  std::string first, second;
  const std::string bytes(100000, 'm');
  // The writer fills the XXXXXX part of the pattern, and the ".md" after it must survive, as
  // checked below.
  ASSERT_TRUE(writer.WriteTemporary("qltestXXXXXX.md", bytes, first).ok);
  ASSERT_TRUE(writer.WriteTemporary("qltestXXXXXX.md", "two", second).ok);
  EXPECT_NE(first, second);
  // rfind at position 0 tests that the path starts with the temporary folder followed by the
  // qltest prefix.
  EXPECT_EQ(first.rfind(std::string(g_get_tmp_dir()) + "/qltest", 0), 0u) << first;
  EXPECT_EQ(first.substr(first.size() - 3), ".md");
  EXPECT_EQ(ReadFileText(first), bytes);
  EXPECT_EQ(ReadFileText(second), "two");
  // The files stay until the caller removes them.
  std::remove(first.c_str());
  std::remove(second.c_str());
}

}  // namespace
