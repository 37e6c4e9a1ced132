#include "editor/code_block_language.h"

#include <gtksourceviewmm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "document/safe_file_writer.h"
#include "editor/fence_languages.h"

namespace {

bool EnsureShared(const std::string& directory) {
  mode_t mask = umask(0);
  int made = mkdir(directory.c_str(), 0777);
  umask(mask);
  return made == 0 || errno == EEXIST;
}

}  // namespace

const std::set<std::string>& InstalledLanguages() {
  static const std::set<std::string> installed = [] {
    std::set<std::string> ids;
    auto manager = Gsv::LanguageManager::get_default();
    for (const auto& id : manager->get_language_ids()) {
      auto language = manager->get_language(id);
      if (language && !language->get_hidden()) ids.insert(id);
    }
    return ids;
  }();
  return installed;
}

std::string GenerateCodeBlockLanguage(const std::set<std::string>& wanted, const std::string& root) {
  // Each set has a directory of its own: the toolkit finds a language by
  // the id inside its file, so two listings cannot share one directory.
  const std::string directory = root + "/" + ListingDirectoryName(wanted);
  if (!EnsureShared(root) || !EnsureShared(directory)) {
    std::printf("Failed to create a temporary directory for syntax highlighting data.\n");
    return "";
  }
  const std::string file = directory + "/markdownlisting.lang";
  if (access(file.c_str(), R_OK) == 0) return directory;

  // In the toolkit's order, as a file of all languages would list them.
  std::vector<std::string> ids;
  auto manager = Gsv::LanguageManager::get_default();
  for (const auto& id : manager->get_language_ids())
    if (wanted.count(id) && InstalledLanguages().count(id)) ids.push_back(id);

  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                     "<language id=\"markdownlisting\" name=\"Markdown Code Listing\" version=\"2.0\" hidden=\"true\">\n"
                     " <definitions>\n";
  for (const auto& id : ids) {
    text += "  <context id=\"proxy-" + id + "\" class=\"no-spell-check mono\">\n";
    text += "   <start>^(```\\s*)(" + id + "(\\s.*)?)$</start>\n";
    text += "   <end>^(```)$</end>\n";
    text += "   <include>\n    <context id=\"proxy-" + id + "-contents\" extend-parent=\"false\">\n";
    text += "    <start></start>\n";
    text += "    <include>\n     <context ref=\"" + id + ":" + id + "\" />\n    </include>\n";
    text += "    </context>\n"
            "    <context sub-pattern=\"1\" where=\"start\" style-ref=\"markdown:tag\" class=\"cbstart invis\" />\n"
            "    <context sub-pattern=\"2\" where=\"start\" style-ref=\"markdown:known-lang\" class=\"cbtag\" />\n"
            "    <context sub-pattern=\"1\" where=\"end\" style-ref=\"markdown:tag\" class=\"cbend invis\" />\n"
            "   </include>\n  </context>\n";
  }
  text += "  <context id=\"proxy-fallback\" class=\"no-spell-check mono\" style-ref=\"markdown:code\">\n"
          "   <start>^(```\\s*)(.*)$</start>\n"
          "   <end>^(```)$</end>\n"
          "   <include>\n"
          "     <context sub-pattern=\"1\" where=\"start\" style-ref=\"markdown:tag\" class=\"cbstart invis\" />\n"
          "     <context sub-pattern=\"2\" where=\"start\" style-ref=\"markdown:unknown-lang\" class=\"cbtag\" />\n"
          "     <context sub-pattern=\"1\" where=\"end\" style-ref=\"markdown:tag\" class=\"cbend invis\" />\n"
          "   </include>\n  </context>\n";
  text += "  <context id=\"markdownlisting\">\n   <include>\n";
  for (const auto& id : ids) text += "    <context ref=\"proxy-" + id + "\"/>\n";
  text += "    <context ref=\"proxy-fallback\"/>\n";
  text += "   </include>\n  </context>";
  text += " </definitions>\n</language>\n";

  // Renamed over the file once complete: a file cut short (a full disk,
  // two starts at once) would be reused by every later start. The
  // directory is shared, so the temporary name is made unknown in advance
  // and a link planted at the name is replaced rather than followed; later
  // starts of other users read the file too.
  CSafeFileWriter::SOptions options;
  options.shared_directory = true;
  options.mode = 0644;
  if (!CSafeFileWriter::System().Replace(file, text, options).ok) {
    std::printf("Failed to create a language definition for syntax highlighting data.\n");
    return "";
  }
  return directory;
}
