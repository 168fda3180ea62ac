// Letter case as Windows ignores it in file names: one UTF-16 code unit at a time, every cased
// letter of the Basic Multilingual Plane, not only A to Z ("Á" and "á" are one name, as are "Σ",
// "σ" and "ς"). A unit never becomes two ("ß" stays "ß"), and surrogates stay as they are.
#pragma once
#include <string_view>

// The unit's folded form (mostly its lower case).
char16_t FoldCaseUnit(char16_t unit);
// The same text apart from letter case, unit by unit.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);
