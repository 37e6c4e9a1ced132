// The `quillon` command. A search from the command line is answered here;
// everything else becomes the window program (main.cpp) in this same
// process. This program links only what a search needs: the toolkit's
// libraries take tens of milliseconds to load, more than the search.

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/search_command.h"

namespace {

// Beside this program in a build tree; else in the libexec folder of the
// prefix it was installed to, wherever that prefix now is; else where the
// build put it.
std::string WindowProgram() {
  std::string found;
  if (gchar* self = g_file_read_link("/proc/self/exe", nullptr)) {
    gchar* folder = g_path_get_dirname(self);
    for (const char* relative : {"/quillon-window", "/../" QL_LIBEXEC_RELATIVE "/quillon-window"}) {
      std::string candidate = std::string(folder) + relative;
      if (access(candidate.c_str(), X_OK) == 0) {
        found = candidate;
        break;
      }
    }
    g_free(folder);
    g_free(self);
  }
  return found.empty() ? QL_LIBEXEC_DIR "/quillon-window" : found;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (CSearchCommand::Wanted(argc, argv)) return CSearchCommand(argc, argv).Run();
  const std::string program = WindowProgram();
  execv(program.c_str(), argv);
  std::fprintf(stderr, "FATAL: Cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}
