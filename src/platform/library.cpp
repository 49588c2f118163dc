/*
 * Opens a shared library at run time and fills the caller's function pointers by name, reporting
 * failure as text.
 */
#include "platform/library.h"

#include <cstring>

#include <dlfcn.h>

std::string loadLibrary(const char* soname, std::initializer_list<LibraryCall> calls) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    return std::string(soname) + " cannot be loaded (" + (why ? why : "no reason given") + ")";
  }
  for (const LibraryCall& call : calls) {
    // The first missing name ends the search, with the pointers before it already filled.
    void* found = dlsym(library, call.name);
    if (!found) return std::string(soname) + " lacks " + call.name;
    // A function's address as the pointer's own type holds it.
    std::memcpy(call.pointer, &found, sizeof found);
  }
  return "";
}
