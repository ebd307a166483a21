#pragma once

#include <string>
#include <vector>

namespace lexotor {

// The language names of the export dialog's list ("English", "ChinesePRC", ...) as
// Tesseract language codes ("eng", "chi_sim", ...). Returns false with the unknown name
// in `unknown`. An empty string means English.
bool TesseractLanguages(const std::string& names, std::string& codes, std::string& unknown);

// The Debian package that holds the data of a Tesseract language code.
std::string LanguagePackage(const std::string& code);

}  // namespace lexotor
