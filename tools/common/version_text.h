// What `--version` prints for the command-line programs: the program, the launcher build it goes
// with, and the versions of the libraries compiled into it.
#pragma once
#include <string>

#include <libdeflate.h>
#include <mbedtls/build_info.h>
#include <zlib.h>

#include "support/launcher_version.h"

// Set by the build from the dependency build's record (the exact packages it resolved); without
// it, the versions the headers declare.
#ifndef CORVANE_DEPS_VERSIONS
#define CORVANE_DEPS_VERSIONS \
  "mbedTLS " MBEDTLS_VERSION_STRING ", zlib " ZLIB_VERSION ", libdeflate " LIBDEFLATE_VERSION_STRING
#endif

inline std::string VersionText(const char* program) {
  return std::string(program) + " (launcher v" + std::to_string(LauncherVersion) + ")\n" +
         CORVANE_DEPS_VERSIONS + "\n";
}
