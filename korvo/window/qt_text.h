// Texts between the coordinator's std::string and the window's QString.
#pragma once

#include <QString>

#include <cstdio>
#include <string>

namespace korvo::window {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A number with a fixed count of decimals, in the C locale's form (a point,
// whatever the user's locale), as the files and the batch mode print it.
inline QString fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return QString::fromLatin1(text);
}

} // namespace korvo::window
