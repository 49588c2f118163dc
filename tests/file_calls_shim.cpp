// A shim preloaded into the program by the fault tests: it notes the calls
// that put a file in place, the forks and the libraries loaded, in their
// order, and fails those it is told to.
//   ZELKA_SHIM_LOG      a file that each call appends its name to
//   ZELKA_SHIM_FAIL     the name of a call that fails with EIO; "read" fails
//                       every read, "grow" lets the first read of a file
//                       succeed and then adds a line to that file; "aside"
//                       fails with EACCES every new file made in the folder
//                       ZELKA_SHIM_FOLDER, as a folder that takes none
//                       would (O_TMPFILE, O_CREAT | O_EXCL, and linkat)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Notes the call; true when it is to fail.
bool noted(const char* name) {
  if (const char* log = std::getenv("ZELKA_SHIM_LOG")) {
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::write(fd, name, std::strlen(name)) < 0 || ::write(fd, "\n", 1) < 0) {
      }
      ::close(fd);
    }
  }
  const char* fail = std::getenv("ZELKA_SHIM_FAIL");
  if (fail && std::strcmp(fail, name) == 0) {
    errno = EIO;
    return true;
  }
  return false;
}

template <typename Call>
Call real(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace {

// Whether a new file in this folder is to fail as in a read-only folder.
bool refusesNewFiles(int folder) {
  const char* fail = std::getenv("ZELKA_SHIM_FAIL");
  const char* refusing = std::getenv("ZELKA_SHIM_FOLDER");
  if (!fail || std::strcmp(fail, "aside") != 0 || !refusing) return false;
  char self[64], path[4096];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", folder);
  const ssize_t n = readlink(self, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return std::strcmp(path, refusing) == 0;
}

}  // namespace

extern "C" int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | __O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const bool creates = (flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  if (creates && refusesNewFiles(folder)) {
    errno = EACCES;
    return -1;
  }
  return real<int (*)(int, const char*, int, ...)>("openat")(folder, name, flags, mode);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (refusesNewFiles(toFolder)) {
    errno = EACCES;
    return -1;
  }
  return real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from, toFolder, to, flags);
}

extern "C" int fsync(int fd) {
  if (noted("fsync")) return -1;
  return real<int (*)(int)>("fsync")(fd);
}

extern "C" int fchmod(int fd, mode_t mode) {
  if (noted("fchmod")) return -1;
  return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  if (noted("rename")) return -1;
  return real<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder, to);
}

// A library the program loads as it runs: failing it stands for one that is
// not installed.
extern "C" void* dlopen(const char* file, int mode) {
  if (noted("dlopen")) return nullptr;
  return real<void* (*)(const char*, int)>("dlopen")(file, mode);
}

extern "C" pid_t fork() {
  if (noted("fork")) return -1;
  return real<pid_t (*)()>("fork")();
}

// Reads are not noted: the program makes many.
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  const char* fail = std::getenv("ZELKA_SHIM_FAIL");
  if (fail && std::strcmp(fail, "read") == 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t n = real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
  static bool grown = false;
  if (fail && std::strcmp(fail, "grow") == 0 && n > 0 && !grown) {
    grown = true;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int writer = ::open(self, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (writer >= 0) {
      if (::write(writer, ",9,Late,Town,Sysop,-Unpublished-,300\r\n", 38) < 0) {
      }
      ::close(writer);
    }
  }
  return n;
}
