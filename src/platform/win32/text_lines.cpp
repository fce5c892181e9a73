// Windows keeps drawing names from the font atlas for now.
#include "platform/text_lines.h"

bool TextLinesAvailable() {
    return false;
}

TextLineImage DrawTextLine(const std::string&, const std::string&, float) {
    return {};
}
