/*
 * Translates a comma-separated list of language names into the "+"-joined codes Tesseract takes,
 * and a single code into its package name. The list is checked in full before the result is
 * touched, so an unknown name leaves the caller's codes as they were.
 */
#include "languages.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace lexotor {

bool TesseractLanguages(const std::string& names, std::string& codes, std::string& unknown) {
    // Names match exactly, including case. Two of them share "por".
    static const std::map<std::string, std::string> table = {
        {"English", "eng"},       {"ChinesePRC", "chi_sim"},     {"ChineseTaiwan", "chi_tra"},
        {"Thai", "tha"},          {"German", "deu"},             {"Russian", "rus"},
        {"Greek", "ell"},         {"Korean", "kor"},             {"Spanish", "spa"},
        {"PortugueseStandard", "por"}, {"Italian", "ita"},       {"Swedish", "swe"},
        {"French", "fra"},        {"Indonesian", "ind"},         {"Polish", "pol"},
        {"Hungarian", "hun"},     {"Croatian", "hrv"},           {"Romanian", "ron"},
        {"Japanese", "jpn"},      {"Portuguese", "por"},
    };
    std::vector<std::string> picked;
    std::stringstream stream(names);
    std::string name;
    while (std::getline(stream, name, ',')) {
        // For a name of blanks only, the first erase removes everything; the second then gets npos
        // + 1, which is 0, and is harmless. Such names are skipped, so a trailing comma does no
        // damage.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name.empty()) continue;
        const auto found = table.find(name);
        if (found == table.end()) {
            unknown = name;
            return false;
        }
        // Keeps the order given and drops repeats: "German, English, German" becomes "deu+eng".
        if (std::find(picked.begin(), picked.end(), found->second) == picked.end()) picked.push_back(found->second);
    }
    if (picked.empty()) picked.push_back("eng");
    codes.clear();
    for (const auto& code : picked) codes += (codes.empty() ? "" : "+") + code;
    return true;
}

// Takes one code, not a joined list. Debian package names cannot hold an underscore, so "chi_sim"
// gives "tesseract-ocr-chi-sim".
std::string LanguagePackage(const std::string& code) {
    std::string package = "tesseract-ocr-" + code;
    std::replace(package.begin(), package.end(), '_', '-');
    return package;
}

}  // namespace lexotor
