/*
 * Starts, uses and stops a private headless sway compositor. Start checks the tools, picks the
 * user sway runs as, makes a 0700 runtime folder with a config, forks sway into it and polls until
 * both its Wayland and IPC sockets appear; the destructor stops sway and removes the folder. Env()
 * derives what clients need from that folder, so Run and CWaylandKeyboard depend on a successful
 * Start. CWaylandKeyboard drives the keyboard helper over two pipes: one command line written, one
 * answer line read.
 */
#include "support/wayland_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/test_util.h"

namespace {

const char kUser[] = "quillon-wayland";

bool OnPath(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// Keeps the last match in readdir's order and skips lock files named after the socket, so a folder
// with wayland-1 and wayland-1.lock gives wayland-1; empty when nothing matches or the folder
// cannot be opened.
std::string SocketIn(const std::string& dir, const char* prefix) {
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos) found = name;
    }
    closedir(d);
  }
  return found;
}

void SetEnv(const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace

// Asks sway to end, then polls every 20 ms; if it is still running after about five seconds it is
// killed and waited for.
CWaylandSession::~CWaylandSession() {
  if (sway > 0) {
    kill(sway, SIGTERM);
    time_t end = time(nullptr) + 5;
    while (waitpid(sway, nullptr, WNOHANG) == 0) {
      if (time(nullptr) > end) {
        kill(sway, SIGKILL);
        waitpid(sway, nullptr, 0);
        break;
      }
      usleep(20000);
    }
  }
  if (!runtime.empty()) system(("rm -rf '" + runtime + "'").c_str());
}

bool CWaylandSession::Start() {
  for (const char* program : {"sway", "swaymsg", "grim", "wl-copy", "wl-paste"})
    if (!OnPath(program)) {
      problem = std::string(program) + " is not installed (scripts/setup installs it)";
      return false;
    }
  uid_t uid = getuid();
  gid_t gid = getgid();
  // As root, the compositor's user is looked up, and made with useradd when missing; its uid and
  // gid replace ours for the folder and the child.
  if (uid == 0) {
    if (!getpwnam(kUser) &&
        system((std::string("useradd --system --user-group --no-create-home --home-dir /nonexistent "
                            "--shell /usr/sbin/nologin ") +
                kUser)
                   .c_str()) != 0) {
      problem = "could not make the user " + std::string(kUser);
      return false;
    }
    passwd* user = getpwnam(kUser);
    if (!user) {
      problem = "no user " + std::string(kUser);
      return false;
    }
    uid = user->pw_uid;
    gid = user->pw_gid;
  }
  // mkdtemp replaces the XXXXXX in place, so folder holds the real path afterwards.
  char folder[] = "/tmp/quillon-wayland-XXXXXX";
  if (!mkdtemp(folder)) {
    problem = "no runtime folder";
    return false;
  }
  runtime = folder;
  WriteFileText(runtime + "/config",
                "output HEADLESS-1 resolution 1280x900\n"
                "xwayland disable\n");
  // The folder is handed to the user sway runs as and made private, since the child uses it as
  // both HOME and XDG_RUNTIME_DIR.
  if (chown(runtime.c_str(), uid, gid) != 0 || chown((runtime + "/config").c_str(), uid, gid) != 0 ||
      chmod(runtime.c_str(), 0700) != 0) {
    problem = "could not give the runtime folder to the compositor's user";
    return false;
  }
  sway = fork();
  if (sway < 0) {
    problem = "could not start sway";
    return false;
  }
  if (sway == 0) {
    // A session of its own: what the compositor signals on its way out
    // stays among its own clients.
    setsid();
    // sway's output and errors go to sway.log, which Log() reads back for failure messages.
    int log = open((runtime + "/sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 1);
    dup2(log, 2);
    if (chdir("/") != 0) _exit(126);
    // Groups are dropped, then the gid set, then the uid, because after setuid the process can no
    // longer change the others; any failure ends the child with 126.
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    // The child starts from an empty environment, so nothing of the test's own display or bus
    // reaches sway; the WLR_ variables choose the headless backend, no input devices and software
    // rendering.
    clearenv();
    SetEnv({{"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"HOME", runtime},
            {"XDG_RUNTIME_DIR", runtime},
            {"WLR_BACKENDS", "headless"},
            {"WLR_LIBINPUT_NO_DEVICES", "1"},
            {"WLR_RENDERER", "pixman"}});
    execlp("sway", "sway", "-c", (runtime + "/config").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Polls every 50 ms for about 15 seconds; a child that has already exited is caught here so its
  // log can be reported at once.
  time_t end = time(nullptr) + 15;
  while (time(nullptr) <= end) {
    if (waitpid(sway, nullptr, WNOHANG) == sway) {
      sway = -1;
      problem = "sway ended at once:\n" + Log();
      return false;
    }
    display = SocketIn(runtime, "wayland-");
    // Ready only once both sockets exist; display keeps the Wayland socket's name for Env().
    if (!display.empty() && !SocketIn(runtime, "sway-ipc.").empty()) return true;
    usleep(50000);
  }
  problem = "sway made no socket:\n" + Log();
  return false;
}

std::map<std::string, std::string> CWaylandSession::Env() const {
  return {{"XDG_RUNTIME_DIR", runtime},
          {"WAYLAND_DISPLAY", display},
          {"SWAYSOCK", runtime + "/" + SocketIn(runtime, "sway-ipc.")},
          {"GDK_BACKEND", "wayland"}};
}

std::string CWaylandSession::Log() const {
  std::string log;
  ReadFileText(runtime + "/sway.log", log);
  return log;
}

int CWaylandSession::Run(const std::vector<std::string>& args, std::string* out, const std::string& input,
                         int seconds) const {
  // The child reads its standard input from toChild and writes its standard output into fromChild;
  // the parent keeps the other two ends.
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return -1;
  pid_t child = fork();
  if (child < 0) {
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    return -1;
  }
  if (child == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    // The compositor's variables are added to the inherited environment rather than replacing it.
    SetEnv(Env());
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  // All input is written in one call and the write end closed so the program sees end of file; fed
  // records whether every byte went.
  bool fed = input.empty() || write(toChild[1], input.data(), input.size()) == ssize_t(input.size());
  close(toChild[1]);
  std::string text;
  time_t end = time(nullptr) + seconds;
  // Read until the program closes its output, or time runs out: wl-copy
  // leaves a child serving the clipboard, which must not hold us.
  fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
  int status = -1;
  bool exited = false;
  while (time(nullptr) <= end) {
    char chunk[4096];
    ssize_t n = read(fromChild[0], chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, size_t(n));
      continue;
    }
    // The loop ends only once the child has exited and its pipe is drained: n == 0 means every
    // writer closed, EAGAIN means a leftover writer such as wl-copy's server still holds the pipe
    // open.
    if (!exited && waitpid(child, &status, WNOHANG) == child) exited = true;
    if (exited && (n == 0 || (n < 0 && errno == EAGAIN))) break;
    usleep(10000);
  }
  close(fromChild[0]);
  // A program still running at the deadline is killed and reaped, and counts as -1 whatever it
  // printed.
  if (!exited) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
  }
  if (out) *out = text;
  // The program's own exit status is returned as is; death by a signal or a short input write
  // gives -1.
  return fed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Env() is computed before the fork; the child runs the helper at QL_WL_KEYBOARD, and the
// constructor blocks for up to ReadLine's 20 seconds waiting for "ready". On any failure ready
// stays false and Send refuses.
CWaylandKeyboard::CWaylandKeyboard(const CWaylandSession& session) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
  std::map<std::string, std::string> env = session.Env();
  child = fork();
  if (child < 0) {
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    return;
  }
  if (child == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    SetEnv(env);
    execl(QL_WL_KEYBOARD, QL_WL_KEYBOARD, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  in = toChild[1];
  out = fromChild[0];
  std::string line;
  ready = ReadLine(line) && line == "ready";
}

// Closing in gives the helper end of file, which ends its command loop; it then has about five
// seconds before a kill and a blocking wait.
CWaylandKeyboard::~CWaylandKeyboard() {
  if (in >= 0) close(in);
  if (child > 0) {
    time_t end = time(nullptr) + 5;
    while (waitpid(child, nullptr, WNOHANG) == 0 && time(nullptr) <= end) usleep(20000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (out >= 0) close(out);
}

// Bytes after the first newline stay in pending for the next call, so answers split across reads
// or merged in one come out a line at a time. False at end of file, on a read error, or after
// about 20 seconds without a whole line.
bool CWaylandKeyboard::ReadLine(std::string& line) {
  time_t end = time(nullptr) + 20;
  while (time(nullptr) <= end) {
    size_t at = pending.find('\n');
    if (at != std::string::npos) {
      line = pending.substr(0, at);
      pending.erase(0, at + 1);
      return true;
    }
    pollfd p{out, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      char chunk[256];
      ssize_t n = read(out, chunk, sizeof chunk);
      if (n <= 0) return false;
      pending.append(chunk, size_t(n));
    }
  }
  return false;
}

// One command, one answer: only "ok" counts as success; an "error: ..." line or silence gives
// false.
bool CWaylandKeyboard::Send(const std::string& command) {
  if (!ready) return false;
  std::string line = command + "\n";
  if (write(in, line.data(), line.size()) != ssize_t(line.size())) return false;
  std::string answer;
  return ReadLine(answer) && answer == "ok";
}
