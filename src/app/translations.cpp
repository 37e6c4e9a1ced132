/*
 * Binds the gettext domain to the folder of the compiled catalogues. SetUpTranslations reads the
 * program's path from /proc/self/exe and, with whether QL_DEVEL is set, asks CatalogueFolder,
 * which tries the build tree, then the prefix the program's folder lies in, then the configured
 * folder.
 */
#include "app/translations.h"

#include <glib.h>
#include <glib/gi18n.h>

#include <clocale>
#include <cstdlib>

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string CatalogueFolder(bool devel, const std::string& program) {
  const std::string libexec = "/" QL_LIBEXEC_RELATIVE;
  if (!program.empty()) {
    gchar* folder = g_path_get_dirname(program.c_str());
    std::string dir = folder;
    g_free(folder);
    // The build compiles its catalogues into <build>/locale; its programs
    // are in <build> and the tests' in <build>/tests.
    if (devel)
      for (const std::string& locale : {dir + "/locale", dir + "/../locale"})
        if (g_file_test(locale.c_str(), G_FILE_TEST_IS_DIR)) return locale;
    // A program in <prefix>/QL_LIBEXEC_RELATIVE gives <prefix>/QL_LOCALEDIR_RELATIVE, if that
    // folder exists.
    if (EndsWith(dir, libexec)) {
      std::string locale = dir.substr(0, dir.size() - libexec.size()) + "/" QL_LOCALEDIR_RELATIVE;
      if (g_file_test(locale.c_str(), G_FILE_TEST_IS_DIR)) return locale;
    }
  }
  return QL_LOCALEDIR;
}

void SetUpTranslations() {
  std::setlocale(LC_ALL, "");
  std::string program;
  // When the link cannot be read, `program` stays empty and only the configured folder is
  // returned.
  if (gchar* self = g_file_read_link("/proc/self/exe", nullptr)) {
    program = self;
    g_free(self);
  }
  const std::string folder = CatalogueFolder(std::getenv("QL_DEVEL") != nullptr, program);
  bindtextdomain(GETTEXT_PACKAGE, folder.c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  textdomain(GETTEXT_PACKAGE);
}
