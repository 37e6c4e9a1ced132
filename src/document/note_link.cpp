/*
 * Turns link targets written in a note into note paths, URIs or refusals. Targets are split on "/"
 * and walked over a stack of folder names: the open note's folders first for relative targets,
 * then the target's own segments. Resolve joins the stack, and LeavesBase reports whether any ".."
 * met an empty stack. Interpret picks the kind: a scheme wins outright, otherwise the fragment is
 * cut, escapes are decoded, and the path is checked and resolved.
 */
#include "document/note_link.h"

#include <glib.h>

#include <vector>

#include "document/percent_decode.h"

namespace note_link {

namespace {

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  // Using <= keeps a trailing empty segment: "a//b/" gives "a", "", "b", "", and "" gives one
  // empty segment.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

// Walks the folders of the open note, then the target; false when a ".."
// finds no folder left to leave.
bool Walk(const std::string& openNotePath, const std::string& target, std::vector<std::string>& parts) {
  bool inside = true;
  auto push = [&parts, &inside](const std::string& path, bool dropLast) {
    std::vector<std::string> segments = Segments(path);
    // Dropping the note's own file name leaves its folder, so "/x/y/n.md" contributes "x" and "y".
    if (dropLast && !segments.empty()) segments.pop_back();
    for (const auto& s : segments) {
      if (s.empty() || s == ".") continue;
      if (s == "..") {
        // A ".." at the root is recorded but the walk goes on, so Resolve still clamps at the
        // root.
        if (parts.empty())
          inside = false;
        else
          parts.pop_back();
        continue;
      }
      parts.push_back(s);
    }
  };
  // With open note "/x/y/n.md" and target "../z.md" the stack goes x, y, then x, z, giving
  // "/x/z.md".
  if (target.empty() || target[0] != '/') push(openNotePath, true);
  push(target, false);
  return inside;
}

}  // namespace

std::string Scheme(const std::string& target) {
  gchar* scheme = g_uri_parse_scheme(target.c_str());
  if (!scheme) return "";
  std::string result = scheme;
  g_free(scheme);
  return result;
}

std::string Resolve(const std::string& openNotePath, const std::string& target) {
  std::vector<std::string> parts;
  Walk(openNotePath, target, parts);
  std::string result;
  for (const auto& p : parts) result += "/" + p;
  return result.empty() ? "/" : result;
}

bool LeavesBase(const std::string& openNotePath, const std::string& target) {
  std::vector<std::string> parts;
  return !Walk(openNotePath, target, parts);
}

STarget Interpret(const std::string& openNotePath, const std::string& target) {
  STarget result;
  if (target.empty()) return result;
  if (!Scheme(target).empty()) {
    result.kind = STarget::kUri;
    result.path = target;
    return result;
  }
  // The fragment is cut before decoding, so an escaped "#" stays part of the name.
  const std::string path = PercentDecode(target.substr(0, target.find('#')));
  // A target that was only "#fragment" ends here as kNothing.
  if (path.empty()) return result;
  if (LeavesBase(openNotePath, path)) {
    result.kind = STarget::kOutside;
    return result;
  }
  result.kind = STarget::kNote;
  result.path = Resolve(openNotePath, path);
  return result;
}

}  // namespace note_link
