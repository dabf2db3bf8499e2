// Reading printed reports back: the text of a PDF file as pdftotext lays it out, and the rules drawn
// on its first page counted on the page rendered by pdftoppm (Debian poppler-utils).
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace testsupport {

// The text of the PDF file as pdftotext -layout lays it out: its lines without trailing blanks, a
// form feed before the first line of each further page.
inline std::vector<std::string> pdfLines(const std::filesystem::path& pdf) {
    std::istringstream in(run({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// Where each word of the PDF file's first page begins: its text and its left edge in points, as
// pdftotext -bbox gives them, in reading order.
struct PdfWord {
    std::string text;
    double left = 0;
};
inline std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf) {
    const std::string html = run({"/usr/bin/pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"}).out;
    std::vector<PdfWord> words;
    for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const size_t x = html.find("xMin=\"", at), open = html.find('>', at), close = html.find("</word>", at);
        if (x == std::string::npos || open == std::string::npos || close == std::string::npos) break;
        words.push_back({html.substr(open + 1, close - open - 1), std::stod(html.substr(x + 6))});
    }
    return words;
}

// The lines of LINES that hold text, leading blanks and form feeds cut, in order.
inline std::vector<std::string> pdfTextLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::string l : lines) {
        l.erase(0, l.find_first_not_of(" \f"));
        if (!l.empty()) out.push_back(l);
    }
    return out;
}

// Horizontal rules on page 1: groups of adjacent pixel rows that hold a dark run longer than half the
// page width (text never does).
inline int rulesOnFirstPage(const std::filesystem::path& pdf) {
    const std::filesystem::path stem = pdf.parent_path() / "page";
    run({"/usr/bin/pdftoppm", "-r", "60", "-gray", "-f", "1", "-l", "1", pdf.string(), stem.string()});
    std::filesystem::path pgm;
    for (const auto& e : std::filesystem::directory_iterator(pdf.parent_path()))
        if (e.path().extension() == ".pgm") pgm = e.path();
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
    std::filesystem::remove(pgm);
    int rules = 0;
    bool inRule = false;
    for (int y = 0; y < h; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < w; ++x) {
            run = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] < 160 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        const bool rule = longest > w / 2;
        if (rule && !inRule) ++rules;
        inRule = rule;
    }
    return rules;
}

}  // namespace testsupport
