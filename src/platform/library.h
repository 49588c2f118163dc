// Shared libraries loaded when a run first needs them, not at its start: a
// library linked is loaded, with all it brings, by every run, and most runs
// compare two bare editions that need neither unpacking nor git.
//
// A library's calls are a record of pointers, each typed as the library's
// header declares the call, and filled by name. A library is one list of
// its calls and one line:
//
//     #define ZELKA_GIT_CALLS(X) X(git_, blob_free) X(git_, blob_lookup) ...
//     ZELKA_LIBRARY(GitCalls, git, loadGit, "libgit2.so.1.5", ZELKA_GIT_CALLS)
//
// declares the record `GitCalls` (a member `blob_free` for git_blob_free),
// `git()` that gives its one instance, and `loadGit(reason)` that loads the
// library on its first call: false, with the reason, where it cannot be
// had. Each X names a call by its prefix (empty for none) and the rest.
#pragma once

#include <initializer_list>
#include <string>

// One call to look up: its name in the library, and the address of the
// pointer that takes it.
struct LibraryCall {
  const char* name;
  void* pointer;
};

// Loads the library by its soname and fills every call's pointer; "" where
// all were found, else the reason ("libgit2.so.1.5 cannot be loaded (...)",
// "libgit2.so.1.5 lacks git_tree_walk"). A library loaded stays loaded.
std::string loadLibrary(const char* soname, std::initializer_list<LibraryCall> calls);

#define ZELKA_LIBRARY_MEMBER(prefix, name) decltype(&::prefix##name) name = nullptr;
#define ZELKA_LIBRARY_LOOKUP(prefix, name) LibraryCall{#prefix #name, &calls.name},
#define ZELKA_LIBRARY(Calls, accessor, loader, soname, LIST)    \
  struct Calls {                                                \
    LIST(ZELKA_LIBRARY_MEMBER)                                  \
  };                                                            \
  Calls& accessor() {                                           \
    static Calls instance;                                      \
    return instance;                                            \
  }                                                             \
  bool loader(std::string& reason) {                            \
    static const std::string failure = [] {                     \
      Calls& calls = accessor();                                \
      return loadLibrary(soname, {LIST(ZELKA_LIBRARY_LOOKUP)}); \
    }();                                                        \
    reason = failure;                                           \
    return failure.empty();                                     \
  }
