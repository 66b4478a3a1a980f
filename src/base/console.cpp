/*
 * Sends tag, blank and text to standard output, ending with std::endl.
 */
#include "base/console.h"

#include <iostream>

void console(const std::string& text, const std::string& tag) {
    std::cout << tag << " " << text << std::endl;
}
