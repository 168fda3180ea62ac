// Saving a screen picture as PNG, for a person to look at after the tests.
#pragma once
#include <string>

#include "tests/win32/driver/dialog_driver.h"

bool WritePng(const std::u16string& path, const driver::Image& image);
