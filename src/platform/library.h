// Shared libraries loaded when a run first needs them, not at its start: a
// library linked is loaded, with all it brings, by every run, and most runs
// compare two bare editions that need neither unpacking nor git.
//
// A library's calls are a record of pointers, each typed as the library's
// header declares the call, and filled by name.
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
