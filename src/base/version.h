// The program's name and version, as it names itself on the console, in
// the JSON and on the web page; the version is the project's.
#pragma once

#ifndef ZELKA_VERSION
#error "ZELKA_VERSION comes from the build"
#endif

inline constexpr const char* programVersion = "ZELKA " ZELKA_VERSION;
