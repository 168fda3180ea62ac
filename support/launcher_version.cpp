// The build's number, the only definition in this file: a program that defines LauncherVersion
// itself never pulls this object from the library.
#include "support/launcher_version.h"

#ifndef CORVANE_LAUNCHER_VERSION
#define CORVANE_LAUNCHER_VERSION 2
#endif

const int32_t LauncherVersion = CORVANE_LAUNCHER_VERSION;
