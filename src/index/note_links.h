#pragma once

#include <string>
#include <vector>

// Markdown links from one note to others.
namespace note_links {

struct SLink {
  size_t start = 0;    // of the link's "["
  size_t end = 0;      // after its closing ")" or its definition's target
  std::string target;  // as written, without angle brackets or title
};

// Inline links "[text](target)" and reference definitions "[label]: target"
// outside code; images are not links.
std::vector<SLink> FindLinks(const std::string& text);

// The note path a link from `notePath` leads to, resolved as the editor
// opens links: percent escapes decoded, relative to the note's folder or,
// for "/...", to the base. Empty for a link with a scheme (a web address),
// one that is only a "#fragment", or one that climbs out of the base.
std::string LinkedPath(const std::string& notePath, const std::string& target);

}  // namespace note_links
