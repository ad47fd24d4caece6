#include "winmsg.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "rundir.h"

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif

// Windows finds any top-level window of the desktop by class. Here each process that shows
// windows of a class serves that class on a socket named after it in the per-user runtime
// folder; another process asks it with one text line per connection and gets one line back:
//   FIND <title in hex, or ->          ->  WND <id>   or  NONE
//   POST <id> <msg> <wparam> <lparam>  ->  OK         or  GONE
//   RAISE <id>                         ->  OK         or  GONE
// The socket is mode 0600 inside a folder only the user may enter, and a peer of another
// user is turned away as well.

namespace {

constexpr int kTimeoutMs = 1000;
constexpr std::size_t kMaxLine = 4096;
const char kSocketPrefix[] = "kelo-wnd-";

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::optional<std::string> Unhex(const std::string& s) {
  if (s.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = s[i + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    out += static_cast<char>(v);
  }
  return out;
}

// Socket file of a class: class names compare without case, so the name is lower-cased,
// and hashed so that any class name fits the short socket path.
std::string SocketPath(const std::string& className) {
  std::string dir = win32::detail::RuntimeDir();
  if (dir.empty()) return {};
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : Lower(className)) h = (h ^ c) * 1099511628211ull;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  std::string path = dir + "/" + kSocketPrefix + buf;
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
  return path;
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Reads one line within the deadline; false on time-out, error or an overlong line.
bool ReadLine(int fd, std::string& line, long long deadline) {
  line.clear();
  for (;;) {
    long long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    line.append(buf, static_cast<std::size_t>(n));
    std::size_t nl = line.find('\n');
    if (nl != std::string::npos) {
      line.resize(nl);
      return true;
    }
    if (line.size() > kMaxLine) return false;
  }
}

bool WriteAll(int fd, const std::string& s, long long deadline) {
  std::size_t done = 0;
  while (done < s.size()) {
    long long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One request to the process serving a socket; nullopt when nobody answers.
std::optional<std::string> Ask(const std::string& path, const std::string& request) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_un addr = Address(path);
  long long deadline = NowMs() + kTimeoutMs;
  std::optional<std::string> reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN) {
    std::string line;
    if (WriteAll(fd, request + "\n", deadline) && ReadLine(fd, line, deadline)) reply = line;
  }
  close(fd);
  return reply;
}

// Whether a process listens on the socket (a refused connection means its file is stale).
bool Alive(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return true;
  sockaddr_un addr = Address(path);
  bool alive = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN;
  close(fd);
  return alive;
}

struct LocalWindow {
  std::string className;
  win32::WindowHooks hooks;
};

struct RemoteWindow {
  std::string socketPath;
  unsigned long long id;
};

class ClassServer;

struct Registry {
  std::recursive_mutex lock;
  uintptr_t next = 0x10000;
  std::map<uintptr_t, LocalWindow> local;
  std::map<uintptr_t, RemoteWindow> remote;
  std::map<std::string, std::unique_ptr<ClassServer>> servers;  // by lower-case class name
};

Registry& R() {
  static Registry* r = new Registry;  // outlives every window and socket notifier
  return *r;
}

std::string Handle(const std::string& className, const std::string& request);

// The listening socket of one class in this process.
class ClassServer {
 public:
  static std::unique_ptr<ClassServer> Start(const std::string& className) {
    if (!QCoreApplication::instance()) return nullptr;
    std::string path = SocketPath(className);
    if (path.empty()) return nullptr;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    sockaddr_un addr = Address(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      // A live server of another process keeps the class; a dead one left its file behind.
      if (errno != EADDRINUSE || Alive(path) || unlink(path.c_str()) != 0 ||
          bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return nullptr;
      }
    }
    struct stat st;
    if (chmod(path.c_str(), 0600) != 0 || stat(path.c_str(), &st) != 0 || listen(fd, 8) != 0) {
      close(fd);
      unlink(path.c_str());
      return nullptr;
    }
    return std::unique_ptr<ClassServer>(new ClassServer(className, path, fd, st.st_ino));
  }

  ~ClassServer() {
    notifier_.reset();
    close(fd_);
    // Remove the file only while it is still ours (a successor may have replaced it).
    struct stat st;
    if (stat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
  }

 private:
  ClassServer(std::string className, std::string path, int fd, ino_t inode)
      : className_(std::move(className)), path_(std::move(path)), fd_(fd), inode_(inode) {
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Serve(); });
  }

  void Serve() {
    for (;;) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) {
        if (errno == EINTR) continue;
        return;
      }
      ucred cred{};
      socklen_t len = sizeof cred;
      std::string request;
      long long deadline = NowMs() + kTimeoutMs;
      if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() &&
          ReadLine(c, request, deadline))
        WriteAll(c, Handle(className_, request) + "\n", deadline);
      close(c);
    }
  }

  std::string className_;
  std::string path_;
  int fd_;
  ino_t inode_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// This process's windows of a class (null: any) and title (null: any).
HWND FindLocal(const char* className, const char* title) {
  std::vector<std::pair<uintptr_t, win32::WindowHooks>> candidates;
  {
    std::lock_guard<std::recursive_mutex> g(R().lock);
    for (const auto& [id, w] : R().local)
      if (!className || SameText(w.className, className)) candidates.push_back({id, w.hooks});
  }
  for (const auto& [id, hooks] : candidates) {
    if (title && !SameText(hooks.title ? hooks.title() : std::string(), title)) continue;
    return reinterpret_cast<HWND>(id);
  }
  return nullptr;
}

// Runs a posted message from the event loop, if the window still exists then.
void QueueDelivery(uintptr_t id, UINT msg, WPARAM w, LPARAM l) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [id, msg, w, l] {
        std::function<void(UINT, WPARAM, LPARAM)> deliver;
        {
          std::lock_guard<std::recursive_mutex> g(R().lock);
          auto it = R().local.find(id);
          if (it == R().local.end()) return;
          deliver = it->second.hooks.deliver;
        }
        if (deliver) deliver(msg, w, l);
      },
      Qt::QueuedConnection);
}

bool LocalWindowOf(uintptr_t id, const std::string& className, win32::WindowHooks* hooks) {
  std::lock_guard<std::recursive_mutex> g(R().lock);
  auto it = R().local.find(id);
  if (it == R().local.end() || !SameText(it->second.className, className)) return false;
  if (hooks) *hooks = it->second.hooks;
  return true;
}

std::string Handle(const std::string& className, const std::string& request) {
  std::istringstream in(request);
  std::string verb;
  in >> verb;
  if (verb == "FIND") {
    std::string arg;
    in >> arg;
    std::optional<std::string> title;
    if (arg != "-") {
      title = Unhex(arg);
      if (!title) return "NONE";
    }
    HWND h = FindLocal(className.c_str(), title ? title->c_str() : nullptr);
    return h ? "WND " + std::to_string(reinterpret_cast<uintptr_t>(h)) : "NONE";
  }
  unsigned long long id = 0;
  if (!(in >> id)) return "GONE";
  if (verb == "POST") {
    unsigned long long msg = 0, w = 0;
    long long l = 0;
    if (!(in >> msg >> w >> l) || !LocalWindowOf(id, className, nullptr)) return "GONE";
    QueueDelivery(id, static_cast<UINT>(msg), static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    return "OK";
  }
  if (verb == "RAISE") {
    win32::WindowHooks hooks;
    if (!LocalWindowOf(id, className, &hooks)) return "GONE";
    if (hooks.raise) hooks.raise();
    return "OK";
  }
  return "GONE";
}

HWND RemoteHandle(const std::string& path, unsigned long long id) {
  std::lock_guard<std::recursive_mutex> g(R().lock);
  for (const auto& [h, w] : R().remote)
    if (w.socketPath == path && w.id == id) return reinterpret_cast<HWND>(h);
  uintptr_t h = (R().next += 0x10);
  R().remote[h] = {path, id};
  return reinterpret_cast<HWND>(h);
}

HWND FindRemote(const std::string& path, const char* title) {
  auto reply = Ask(path, std::string("FIND ") + (title ? Hex(title) : "-"));
  unsigned long long id = 0;
  if (!reply || std::sscanf(reply->c_str(), "WND %llu", &id) != 1) return nullptr;
  return RemoteHandle(path, id);
}

bool ServedHere(const std::string& path) {
  std::lock_guard<std::recursive_mutex> g(R().lock);
  for (const auto& [name, server] : R().servers)
    if (server && SocketPath(name) == path) return true;
  return false;
}

// Sends a request about a window of another process; ERROR_INVALID_WINDOW_HANDLE when it
// or its process is gone.
BOOL AskRemote(const RemoteWindow& w, const std::string& request) {
  auto reply = Ask(w.socketPath, request);
  if (reply && *reply == "OK") return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

}  // namespace

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  if (HWND h = FindLocal(className, windowName)) return h;
  std::vector<std::string> paths;
  if (className) {
    paths.push_back(SocketPath(className));
  } else {
    std::string dir = win32::detail::RuntimeDir();
    if (DIR* d = dir.empty() ? nullptr : opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, kSocketPrefix, sizeof kSocketPrefix - 1) == 0)
          paths.push_back(dir + "/" + e->d_name);
      closedir(d);
    }
  }
  for (const std::string& path : paths) {
    // This process's own classes were searched above; asking ourselves would only block.
    if (path.empty() || ServedHere(path)) continue;
    if (HWND h = FindRemote(path, windowName)) return h;
  }
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  uintptr_t id = reinterpret_cast<uintptr_t>(hwnd);
  std::optional<RemoteWindow> remote;
  {
    std::lock_guard<std::recursive_mutex> g(R().lock);
    if (R().local.count(id)) {
      if (!QCoreApplication::instance()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      QueueDelivery(id, msg, wParam, lParam);
      return TRUE;
    }
    auto it = R().remote.find(id);
    if (it != R().remote.end()) remote = it->second;
  }
  if (!remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return AskRemote(*remote, "POST " + std::to_string(remote->id) + " " + std::to_string(msg) + " " +
                                std::to_string(static_cast<unsigned long long>(wParam)) + " " +
                                std::to_string(static_cast<long long>(lParam)));
}

BOOL SetForegroundWindow(HWND hwnd) {
  uintptr_t id = reinterpret_cast<uintptr_t>(hwnd);
  std::optional<RemoteWindow> remote;
  std::function<void()> raise;
  bool found = false;
  {
    std::lock_guard<std::recursive_mutex> g(R().lock);
    auto local = R().local.find(id);
    if (local != R().local.end()) {
      found = true;
      raise = local->second.hooks.raise;
    } else if (auto it = R().remote.find(id); it != R().remote.end()) {
      remote = it->second;
    }
  }
  if (found) {
    if (raise) raise();
    return TRUE;
  }
  if (!remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return AskRemote(*remote, "RAISE " + std::to_string(remote->id));
}

namespace win32 {

HWND RegisterTopLevelWindow(const char* className, WindowHooks hooks) {
  std::string name = className ? className : "";
  std::lock_guard<std::recursive_mutex> g(R().lock);
  uintptr_t id = (R().next += 0x10);
  R().local[id] = {name, std::move(hooks)};
  std::string key = Lower(name);
  // A failed start (another process serves the class, no event loop) is retried with the
  // next window of the class.
  auto& server = R().servers[key];
  if (!server && !name.empty()) server = ClassServer::Start(name);
  return reinterpret_cast<HWND>(id);
}

void UnregisterTopLevelWindow(HWND hwnd) {
  std::unique_ptr<ClassServer> closing;
  {
    std::lock_guard<std::recursive_mutex> g(R().lock);
    auto it = R().local.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == R().local.end()) return;
    std::string key = Lower(it->second.className);
    R().local.erase(it);
    for (const auto& [id, w] : R().local)
      if (Lower(w.className) == key) return;
    auto s = R().servers.find(key);
    if (s != R().servers.end()) {
      closing = std::move(s->second);
      R().servers.erase(s);
    }
  }
}

void* WindowWidget(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(R().lock);
  auto it = R().local.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == R().local.end() ? nullptr : it->second.hooks.widget;
}

}  // namespace win32
