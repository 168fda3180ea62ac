// The token the update server expects in "X-Corvane-Token". It is a build setting
// (CORVANE_ACCESS_TOKEN); the program carries it only scrambled, so it does not show up as
// plain text in the executable. It never goes into a log line or an error text.
#pragma once
#include <string>

// The plain token, rebuilt at each call; empty when the build has none.
std::string AccessToken();
