#include "platform/adapterfile/adapter_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/adapter/bios.h"
#include "platform/common/unique_fd.h"

namespace kf {
namespace {

constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kGroupOtherBits = 077;
constexpr mode_t kGroupOtherWrite = 022;
constexpr const char* kAdapterName = "adapter";

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Where the adapter file is: a directory and a name in it. The private directory is opened
// without following a symbolic link and must be the user's own, closed to everyone else; a
// directory named in $KF_ADAPTER is the user's own choice and taken as named.
struct Location {
  std::string directory;
  std::string name;
  bool privateDirectory = false;
  std::string Path() const { return directory + "/" + name; }
};

Location Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path, false};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), false};
}

// The open directory, checked as opened, so it cannot be swapped between the check and the
// open of the file in it.
int OpenDirectory(const Location& where, std::string& error) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (where.privateDirectory ? O_NOFOLLOW : 0);
  UniqueFd dir(open(where.directory.c_str(), flags));
  if (dir.Get() < 0) {
    error = errno == ELOOP || errno == ENOTDIR
                ? where.directory +
                      " is not a private directory of this user (a symbolic link "
                      "or not a directory)"
                : Errno("cannot open " + where.directory);
    return -1;
  }
  if (where.privateDirectory) {
    struct stat st {};
    if (fstat(dir.Get(), &st) != 0) {
      error = Errno("cannot inspect " + where.directory);
      return -1;
    }
    if (st.st_uid != geteuid() || (st.st_mode & kGroupOtherBits) != 0) {
      error = where.directory + " is not a private directory of this user (owner only, mode 0700)";
      return -1;
    }
  }
  return dir.Release();
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  return {};
}

bool MakeParents(const std::string& path) {
  for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
    const std::string prefix = path.substr(0, at);
    if (mkdir(prefix.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::optional<Location> FindLocation(std::string& error) {
  if (const char* named = std::getenv("KF_ADAPTER"); named != nullptr && *named != '\0')
    return Split(named);
  std::string dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    dir = std::string(runtime) + "/kfont";
  } else {
    const std::string home = HomeDirectory();
    if (home.empty() || home[0] != '/') {
      error = "no home directory for the adapter file: set KF_ADAPTER or XDG_RUNTIME_DIR";
      return std::nullopt;
    }
    dir = home + "/.local/state/kfont";
    if (!MakeParents(dir)) {
      error = Errno("cannot create the parents of " + dir);
      return std::nullopt;
    }
  }
  if (mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) {
    error = Errno("cannot create " + dir);
    return std::nullopt;
  }
  Location where{dir, kAdapterName, true};
  const int fd = OpenDirectory(where, error);
  if (fd < 0) return std::nullopt;
  close(fd);
  return where;
}

bool LockFile(int fd, int operation) {
  while (flock(fd, operation) != 0)
    if (errno != EINTR) return false;
  return true;
}

// A file cut short under a mapping makes the next access to the lost pages a SIGBUS. That
// ends the program with one line and a status a script can test; a full-screen front end's
// own handler gives the terminal back first and then hands the fault on to this one.
constexpr int kMaxWatched = 8;
constexpr std::size_t kMessageBytes = 1024;

struct WatchedMapping {
  std::atomic<std::uintptr_t> begin{0};
  char message[kMessageBytes];
  std::size_t length = 0;
};
WatchedMapping gWatched[kMaxWatched];
struct sigaction gPreviousBusAction {};
bool gBusHandlerInstalled = false;

void OnBusError(int signal, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
  const bool fault = info != nullptr && info->si_code > 0;
  for (WatchedMapping& watched : gWatched) {
    const std::uintptr_t begin = watched.begin.load(std::memory_order_relaxed);
    if (fault && begin != 0 && at >= begin && at < begin + sizeof(AdapterState)) {
      (void)!write(STDERR_FILENO, watched.message, watched.length);
      _exit(kAdapterLostStatus);
    }
  }
  // Not ours: as it would have gone without us.
  sigaction(signal, &gPreviousBusAction, nullptr);
  if (!fault) raise(signal);
}

void Watch(const AdapterState* state, const std::string& path) {
  if (!gBusHandlerInstalled) {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &gPreviousBusAction) != 0) return;
    gBusHandlerInstalled = true;
  }
  for (WatchedMapping& watched : gWatched) {
    if (watched.begin.load() != 0) continue;
    const int length =
        std::snprintf(watched.message, sizeof watched.message,
                      "%s: the adapter file %s was cut short while in use; the card's state is "
                      "lost\n",
                      program_invocation_short_name, path.c_str());
    watched.length = length < 0 ? 0 : std::min<std::size_t>(length, sizeof watched.message - 1);
    watched.begin.store(reinterpret_cast<std::uintptr_t>(state));
    return;
  }
}

void Unwatch(const AdapterState* state) {
  for (WatchedMapping& watched : gWatched)
    if (watched.begin.load() == reinterpret_cast<std::uintptr_t>(state)) watched.begin.store(0);
}

std::string RefusalOf(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file; refusing it as the adapter file";
  if (st.st_uid != geteuid() || (st.st_mode & kGroupOtherWrite) != 0)
    return path +
           " belongs to another user or others can write it; refusing it as the adapter file";
  if (st.st_nlink > 1)
    return path + " has other names (hard links); refusing it as the adapter file";
  return {};
}

// The open and mapped adapter file in `opened` and `mapped`, or false with `error` set.
bool OpenIn(int dir, const std::string& name, const std::string& path, std::ostream& warnings,
            std::string& error, int& opened, AdapterState*& mapped) {
  UniqueFd fd(
      openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (fd.Get() < 0) {
    error = errno == ELOOP ? path + " is a symbolic link; refusing it as the adapter file"
                           : Errno("cannot open the adapter file " + path);
    return false;
  }
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) {
    error = Errno("cannot inspect " + path);
    return false;
  }
  if (error = RefusalOf(path, st); !error.empty()) return false;
  // Whether to create or repair is judged under the lock, so only the first of several
  // programs started together does it.
  if (!LockFile(fd.Get(), LOCK_EX)) {
    error = Errno("cannot lock " + path);
    return false;
  }
  if (fstat(fd.Get(), &st) != 0) {
    error = Errno("cannot inspect " + path);
    return false;
  }
  const bool fresh = st.st_size == 0;
  const bool rightSize = st.st_size == static_cast<off_t>(sizeof(AdapterState));
  if (!rightSize && ftruncate(fd.Get(), sizeof(AdapterState)) != 0) {
    error = Errno("cannot size " + path);
    return false;
  }
  void* map = mmap(nullptr, sizeof(AdapterState), PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  if (map == MAP_FAILED) {
    error = Errno("cannot map " + path);
    return false;
  }
  auto* state = static_cast<AdapterState*>(map);
  Watch(state, path);
  if (fresh) {
    InitialiseAdapterState(*state, AdapterKind::kVga);
  } else {
    std::string why = rightSize ? ValidateAdapterState(*state) : "adapter file of the wrong size";
    if (!why.empty()) {
      warnings << "kfont: " << path << ": " << why << "; starting a freshly powered VGA instead\n";
      InitialiseAdapterState(*state, AdapterKind::kVga);
    }
  }
  LockFile(fd.Get(), LOCK_UN);
  opened = fd.Release();
  mapped = state;
  return true;
}

bool OpenLocation(const Location& where, std::ostream& warnings, std::string& error, int& opened,
                  AdapterState*& mapped) {
  UniqueFd dir(OpenDirectory(where, error));
  if (dir.Get() < 0) return false;
  return OpenIn(dir.Get(), where.name, where.Path(), warnings, error, opened, mapped);
}

}  // namespace

std::string AdapterFilePath(std::string& error) {
  const auto where = FindLocation(error);
  return where ? where->Path() : std::string();
}

std::string ValidateAdapterState(const AdapterState& state) {
  if (std::memcmp(state.magic, kAdapterMagic, sizeof state.magic) != 0)
    return "not an adapter file";
  if (state.version != kAdapterVersion) return "adapter file of another version";
  if (state.size != sizeof(AdapterState)) return "adapter file of another layout";
  if (state.kind >= kAdapterKindCount) return "unknown kind of adapter";
  return {};
}

std::unique_ptr<MappedAdapter> MappedAdapter::Open(const std::string& path, std::ostream& warnings,
                                                   std::string& error) {
  int fd = -1;
  AdapterState* state = nullptr;
  if (!OpenLocation(Split(path), warnings, error, fd, state)) return nullptr;
  return std::unique_ptr<MappedAdapter>(new MappedAdapter(fd, state));
}

std::unique_ptr<MappedAdapter> MappedAdapter::OpenUsers(std::ostream& warnings,
                                                        std::string& error) {
  const auto where = FindLocation(error);
  int fd = -1;
  AdapterState* state = nullptr;
  if (!where || !OpenLocation(*where, warnings, error, fd, state)) return nullptr;
  return std::unique_ptr<MappedAdapter>(new MappedAdapter(fd, state));
}

MappedAdapter::~MappedAdapter() {
  Unwatch(state_);
  munmap(state_, sizeof(AdapterState));
  close(fd_);
}

}  // namespace kf
