/*
 * Turns note paths into file paths with FilePath, wraps each in a CFile that owns its GFile, makes
 * one GIO call and, on failure, has Fail move the GError's message into `error`. Move, MakeFolder,
 * CreateNote, Trash and CanTrash act on a single entry. Delete walks a folder depth-first through
 * DeleteTree, emptying each folder before removing it. ReadFolder enumerates one level, keeps only
 * folders and notes that are not dot entries, and hands the survivors to SortLevel.
 */
#include "tree/tree_files.h"

#include <gio/gio.h>

namespace {

// Takes the error's message into `error`; always false, for returning.
bool Fail(GError* failure, std::string& error) {
  // A null GError still yields a message; the GError is freed here, so callers must not use it
  // afterwards.
  error = failure ? failure->message : "unknown error";
  if (failure) g_error_free(failure);
  return false;
}

// Owns the reference that g_file_new_for_path returns and drops it at scope end; copying is
// deleted so that reference is never released twice.
class CFile {
public:
  explicit CFile(const std::string& path) : file(g_file_new_for_path(path.c_str())) {}
  ~CFile() { g_object_unref(file); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  GFile* get() const { return file; }

private:
  GFile* file;
};

bool DeleteTree(GFile* file, std::string& error) {
  GError* failure = nullptr;
  // NOFOLLOW makes a symbolic link to a folder report as a link, so the link itself is deleted and
  // its target's contents are left alone.
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS,
                                      nullptr, &failure);
  if (!info) return Fail(failure, error);
  const bool directory = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
  g_object_unref(info);
  // A folder's children go first, because g_file_delete refuses a folder that is not empty.
  if (directory) {
    GFileEnumerator* children = g_file_enumerate_children(file, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                          G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, &failure);
    if (!children) return Fail(failure, error);
    bool ok = true;
    for (;;) {
      GFileInfo* child = nullptr;
      GFile* childFile = nullptr;
      // False means an error; true with a null `child` means the end. `childFile` belongs to the
      // enumerator and is not unreferenced here.
      if (!g_file_enumerator_iterate(children, &child, &childFile, nullptr, &failure)) {
        ok = Fail(failure, error);
        break;
      }
      if (!child) break;
      // The first child that fails stops the walk with its reason already in `error`; siblings
      // deleted before it stay deleted.
      if (!DeleteTree(childFile, error)) {
        ok = false;
        break;
      }
    }
    g_object_unref(children);
    if (!ok) return false;
  }
  if (!g_file_delete(file, nullptr, &failure)) return Fail(failure, error);
  return true;
}

}  // namespace

bool CTreeFiles::Move(const std::string& from, const std::string& to, std::string& error) const {
  CFile source(FilePath(from)), target(FilePath(to));
  GError* failure = nullptr;
  // NOFOLLOW moves a link as the link; ALL_METADATA keeps extended attributes such as the order
  // key when the move has to copy.
  const auto flags = GFileCopyFlags(G_FILE_COPY_NOFOLLOW_SYMLINKS | G_FILE_COPY_ALL_METADATA);
  if (!g_file_move(source.get(), target.get(), flags, nullptr, nullptr, nullptr, &failure)) return Fail(failure, error);
  return true;
}

bool CTreeFiles::MakeFolder(const std::string& notePath, std::string& error) const {
  CFile folder(FilePath(notePath));
  GError* failure = nullptr;
  if (!g_file_make_directory(folder.get(), nullptr, &failure)) return Fail(failure, error);
  return true;
}

bool CTreeFiles::CreateNote(const std::string& notePath, std::string& error) const {
  CFile note(FilePath(notePath));
  GError* failure = nullptr;
  // g_file_create fails when the name exists, which is what makes CreateNote refuse to replace an
  // entry.
  GFileOutputStream* stream = g_file_create(note.get(), G_FILE_CREATE_NONE, nullptr, &failure);
  if (!stream) return Fail(failure, error);
  // The stream is unreferenced whether or not closing worked, and a failed close still fails the
  // whole call.
  const bool closed = g_output_stream_close(G_OUTPUT_STREAM(stream), nullptr, &failure);
  g_object_unref(stream);
  if (!closed) return Fail(failure, error);
  return true;
}

bool CTreeFiles::CanTrash(const std::string& notePath) const {
  CFile entry(FilePath(notePath));
  GFileInfo* info = g_file_query_info(entry.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
  // A failed query, for example a missing entry, counts as not trashable and its error is dropped.
  if (!info) return false;
  const bool can = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
  g_object_unref(info);
  return can;
}

bool CTreeFiles::Trash(const std::string& notePath, std::string& error) const {
  CFile entry(FilePath(notePath));
  GError* failure = nullptr;
  if (!g_file_trash(entry.get(), nullptr, &failure)) return Fail(failure, error);
  return true;
}

bool CTreeFiles::Delete(const std::string& notePath, std::string& error) const {
  CFile entry(FilePath(notePath));
  return DeleteTree(entry.get(), error);
}

bool CTreeFiles::ReadFolder(const std::string& notePath, std::vector<SLevelEntry>& entries, std::string& error) const {
  // Cleared first, so `entries` is empty on every failure path.
  entries.clear();
  CFile folder(FilePath(notePath));
  GError* failure = nullptr;
  // Symbolic links are followed: a link to a folder is a folder.
  GFileEnumerator* children =
      g_file_enumerate_children(folder.get(), "standard::name,standard::type,xattr::qlorder,xattr::qlexpand",
                                G_FILE_QUERY_INFO_NONE, nullptr, &failure);
  if (!children) return Fail(failure, error);
  bool ok = true;
  // A null result marks both the end and an error; only `failure` tells them apart.
  while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, &failure)) {
    SLevelEntry entry;
    entry.name = g_file_info_get_name(info);
    entry.folder = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
    // IsNoteName replaces the name with its stem, so "Plan.md" is listed as "Plan". Other files
    // and dot entries are skipped, but their info is still released.
    if (!IsHiddenName(entry.name) && (entry.folder || IsNoteName(entry.name, &entry.name))) {
      gchar* order = g_file_info_get_attribute_as_string(info, "xattr::qlorder");
      entry.order = order ? order : "";
      g_free(order);
      const char* expand = g_file_info_get_attribute_string(info, "xattr::qlexpand");
      // Any non-empty stored value marks a folder as expanded; a note is never expanded.
      entry.expanded = entry.folder && expand && *expand;
      entries.push_back(std::move(entry));
    }
    g_object_unref(info);
  }
  if (failure) ok = Fail(failure, error);
  g_object_unref(children);
  // All or nothing: a level is never filled from half a read.
  if (!ok) {
    entries.clear();
    return false;
  }
  SortLevel(entries);
  return true;
}
