// Failure lines: the message, the code in lower-case hexadecimal, a line end.
#pragma once

#include <cstdint>
#include <sstream>
#include <string_view>

// True when result is negative (a failure), after printing its line on
// standard output and flushing it.
bool CheckResult(int32_t result, std::string_view message);
// The composed form, for messages that carry an index.
bool CheckResult(int32_t result, std::ostringstream&& message);

// The same line for calls with another convention (a status, a last error).
void PrintFailureLine(std::string_view message, uint32_t code);
