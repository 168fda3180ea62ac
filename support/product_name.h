// The name the player knows the game and its launcher by. Texts that name it take it as a value
// of their form; the window's and the message boxes' captions are this name.
#pragma once
#include <string_view>

inline constexpr std::u16string_view kProductName = u"QELD Corvane";
