#pragma once

#include <string>
#include <vector>

namespace qm::scene {

// Prose printed on rendered pages: paragraphs from public-domain books, so that OCR
// meets real words and real sentence structure.
struct Passage {
    std::string title;                    // used as the running head
    std::vector<std::string> paragraphs;  // UTF-8
};

const std::vector<Passage>& latinPassages();
const std::vector<Passage>& chinesePassages();

}  // namespace qm::scene
