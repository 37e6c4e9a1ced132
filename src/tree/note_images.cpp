#include "tree/note_images.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

#include "document/percent_decode.h"

namespace {

const std::string kFolder = ".images/";

struct FileUnref {
  void operator()(GFile* file) const { g_object_unref(file); }
};
using FilePtr = std::unique_ptr<GFile, FileUnref>;

FilePtr FileFor(const std::string& path) { return FilePtr(g_file_new_for_path(path.c_str())); }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The link target that begins at `at`: up to the first blank or the
// unbalanced ")" that ends it, or inside "<" and ">".
std::string TargetAt(const std::string& text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '<') {
    size_t close = text.find_first_of(">\n", at + 1);
    return close == std::string::npos || text[close] != '>' ? "" : text.substr(at + 1, close - at - 1);
  }
  size_t end = at;
  int depth = 0;
  for (; end < text.size() && !Blank(text[end]); ++end) {
    if (text[end] == '(') ++depth;
    if (text[end] == ')' && depth-- == 0) break;
  }
  return text.substr(at, end - at);
}

// The name below ".images" that a target names; "" when it names none.
std::string NameOf(std::string target) {
  if (target.compare(0, 2, "./") == 0) target.erase(0, 2);
  if (target.compare(0, kFolder.size(), kFolder) != 0) return "";
  const std::string name = PercentDecode(target.substr(kFolder.size()));
  // Every part a plain name: nothing that climbs out or stays in place.
  size_t from = 0;
  for (;;) {
    size_t slash = name.find('/', from);
    const std::string part = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part.empty() || part == "." || part == "..") return "";
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return name;
}

bool Load(GFile* file, std::string& bytes) {
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_load_contents(file, nullptr, &data, &size, nullptr, nullptr)) return false;
  bytes.assign(data, size);
  g_free(data);
  return true;
}

// What the destination's file of that name means for the copy.
note_images::ECarry Compare(GFile* source, GFile* target) {
  std::string mine, theirs;
  if (!Load(source, mine) || !Load(target, theirs)) return note_images::ECarry::KEPT;
  return mine == theirs ? note_images::ECarry::PRESENT : note_images::ECarry::KEPT;
}

}  // namespace

std::vector<std::string> note_images::LinkedNames(const std::string& text) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& target) {
    std::string name = NameOf(target);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) add(TargetAt(text, at + 2));
  // Reference definitions: "[label]: target" at the start of a line.
  for (size_t line = 0; line < text.size();) {
    size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    size_t at = line;
    while (at < end && at - line < 3 && text[at] == ' ') ++at;
    if (at < end && text[at] == '[') {
      size_t close = text.find("]:", at);
      if (close != std::string::npos && close < end) add(TargetAt(text, close + 2));
    }
    line = end + 1;
  }
  return names;
}

std::vector<note_images::SCarried> note_images::Carry(const std::string& text, const std::string& from,
                                                      const std::string& to) {
  std::vector<SCarried> carried;
  if (from == to) return carried;
  for (const std::string& name : LinkedNames(text)) {
    SCarried item{name, ECarry::COPIED, ""};
    FilePtr source = FileFor(from + "/" + kFolder + name), target = FileFor(to + "/" + kFolder + name);
    if (g_file_query_file_type(source.get(), G_FILE_QUERY_INFO_NONE, nullptr) != G_FILE_TYPE_REGULAR) {
      item.result = ECarry::MISSING;
      carried.push_back(item);
      continue;
    }
    FilePtr parent(g_file_get_parent(target.get()));
    GError* error = nullptr;
    if (!g_file_make_directory_with_parents(parent.get(), nullptr, &error)) {
      // There already, most often; a real failure shows in the copy.
      g_clear_error(&error);
    }
    // Without overwriting: an existing picture is reported, never replaced.
    if (!g_file_copy(source.get(), target.get(), G_FILE_COPY_NONE, nullptr, nullptr, nullptr, &error)) {
      if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS)) {
        item.result = Compare(source.get(), target.get());
      } else {
        item.result = ECarry::FAILED;
        item.error = error->message;
        // What a failed copy left there is ours, and cut short.
        if (g_file_query_exists(target.get(), nullptr)) g_file_delete(target.get(), nullptr, nullptr);
      }
      g_error_free(error);
    }
    carried.push_back(item);
  }
  return carried;
}
