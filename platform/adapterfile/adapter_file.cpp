#include "platform/adapterfile/adapter_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/adapter/adapter.h"

namespace kf {
namespace {

constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A directory the user owns that nobody else can write to, created when missing.
bool EnsurePrivateDirectory(const std::string& dir, std::string& error) {
  if (mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) {
    error = Errno("cannot create " + dir);
    return false;
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    error = Errno("cannot inspect " + dir);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    error = dir + " is not a private directory of this user (owner only, mode 0700)";
    return false;
  }
  return true;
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

}  // namespace

std::string AdapterFilePath(std::string& error) {
  if (const char* named = std::getenv("KF_ADAPTER"); named != nullptr && *named != '\0')
    return named;
  std::string dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    dir = std::string(runtime) + "/kfont";
  } else {
    const std::string home = HomeDirectory();
    if (home.empty() || home[0] != '/') {
      error = "no home directory for the adapter file: set KF_ADAPTER or XDG_RUNTIME_DIR";
      return {};
    }
    dir = home + "/.local/state/kfont";
    if (!MakeParents(dir)) {
      error = Errno("cannot create the parents of " + dir);
      return {};
    }
  }
  if (!EnsurePrivateDirectory(dir, error)) return {};
  return dir + "/adapter";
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
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) {
    error = errno == ELOOP ? path + " is a symbolic link; refusing it as the adapter file"
                           : Errno("cannot open the adapter file " + path);
    return nullptr;
  }
  auto fail = [&](std::string why) {
    error = std::move(why);
    close(fd);
    return std::unique_ptr<MappedAdapter>();
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail(Errno("cannot inspect " + path));
  if (!S_ISREG(st.st_mode))
    return fail(path + " is not a regular file; refusing it as the adapter file");
  if (st.st_uid != geteuid() || (st.st_mode & 022) != 0)
    return fail(path +
                " belongs to another user or others can write it; refusing it as the adapter file");
  flock(fd, LOCK_EX);
  const bool fresh = st.st_size == 0;
  const bool rightSize = st.st_size == static_cast<off_t>(sizeof(AdapterState));
  if (!rightSize && ftruncate(fd, sizeof(AdapterState)) != 0)
    return fail(Errno("cannot size " + path));
  void* map = mmap(nullptr, sizeof(AdapterState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return fail(Errno("cannot map " + path));
  auto* state = static_cast<AdapterState*>(map);
  if (fresh) {
    InitialiseAdapterState(*state, AdapterKind::kVga);
  } else {
    std::string why = rightSize ? ValidateAdapterState(*state) : "adapter file of the wrong size";
    if (!why.empty()) {
      warnings << "kfont: " << path << ": " << why << "; starting a freshly powered VGA instead\n";
      InitialiseAdapterState(*state, AdapterKind::kVga);
    }
  }
  flock(fd, LOCK_UN);
  return std::unique_ptr<MappedAdapter>(new MappedAdapter(fd, state));
}

MappedAdapter::~MappedAdapter() {
  munmap(state_, sizeof(AdapterState));
  close(fd_);
}

}  // namespace kf
