#pragma once

#include <string>
#include <string_view>

// A field of free text in a CSV file (a marker's label, a clock text read from another file):
// quoted when it holds the separator, a quote or a line end, quotes doubled. Text that begins
// with '=', '+', '-', '@', a tab or a carriage return and is no number would be run by a
// spreadsheet as a formula: it gets a leading single quote inside quotes, which spreadsheets
// show as text. Numbers are written as they are.
std::string csv_text_field(std::string_view text, char separator = ',');
