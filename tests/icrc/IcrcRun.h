// Running the icrc driver from tests, and the executable cases that .icr
// files carry in their comments. Header-only: only *_test.cpp files are
// compiled into the test program.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace ICR {
namespace TestIcrc {

struct Run {
    int status;
    std::string out;
    std::string err;
};

// The directives of an executable case: "; RUN: c asm x86-64" names the
// paths (C built by gcc, 32-bit assembly, x86-64 assembly linked by gcc; a
// RUN line of options belongs to a text test, TextCase.h), "; DRIVER: ..."
// lines form the C driver, "; EXPECT: ..." lines the output, "; CFLAGS: ..."
// adds options for gcc on the C path (with -m32 the program is run like the
// assembly path's).
struct ExecCase {
    std::vector<std::string> paths;
    std::string cflags;
    std::string driver;
    std::string expected;
};

inline std::string icrcPath() { return VORNICR_BINARY_DIR "/bin/icrc"; }

// Runs icrc with `args` (already quoted for the shell) and `input` on its
// standard input; stdout and stderr are kept apart.
inline Run icrc(const std::string& args, const std::string& input = "") {
    std::string in = TestSupport::writeTempFile(input, ".icr");
    std::string err = TestSupport::tempPath(".err");
    auto r = TestSupport::runCommand(TestSupport::shellQuote(icrcPath()) + " " + args + " <" +
                                     TestSupport::shellQuote(in) + " 2>" + TestSupport::shellQuote(err));
    return {r.status, r.output, TestSupport::readFile(err)};
}

// Adds the .icr files directly in `dir`. A folder that holds no file is
// not in a checkout at all.
inline void addIcrFiles(const std::filesystem::path& dir, std::vector<std::string>& files) {
    if (!std::filesystem::is_directory(dir)) return;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".icr") files.push_back(e.path().string());
}

// The .icr files of examples/ and tests/icrc/cases/, sorted: the units the
// driver's own tests (golden files, the interpreter) run.
inline std::vector<std::string> icrFiles() {
    std::vector<std::string> files;
    addIcrFiles(VORNICR_SOURCE_DIR "/examples", files);
    addIcrFiles(VORNICR_SOURCE_DIR "/tests/icrc/cases", files);
    std::sort(files.begin(), files.end());
    return files;
}

// The .icr files of every cases/ folder under tests/ (TextCase.h), sorted.
inline std::vector<std::string> caseFiles() {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(VORNICR_SOURCE_DIR "/tests"))
        if (e.is_directory() && e.path().filename() == "cases") addIcrFiles(e.path(), files);
    std::sort(files.begin(), files.end());
    return files;
}

// The files whose executable cases run: the examples and every case file.
inline std::vector<std::string> executableFiles() {
    std::vector<std::string> files = caseFiles();
    addIcrFiles(VORNICR_SOURCE_DIR "/examples", files);
    std::sort(files.begin(), files.end());
    return files;
}

inline ExecCase readDirectives(const std::string& text) {
    ExecCase c;
    std::istringstream in(text);
    std::string line;
    auto take = [&](const char* key, std::string& rest) {
        size_t at = line.find(key);
        if (at == std::string::npos || line.find_first_not_of(" \t") != line.find(';')) return false;
        rest = line.substr(at + std::char_traits<char>::length(key));
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        return true;
    };
    std::string rest;
    while (std::getline(in, line)) {
        if (take("; RUN:", rest)) {
            if (rest.rfind("-", 0) == 0) continue;
            std::istringstream words(rest);
            for (std::string w; words >> w;) c.paths.push_back(w);
        } else if (take("; CFLAGS:", rest)) {
            c.cflags += " " + rest;
        } else if (take("; DRIVER:", rest)) {
            c.driver += rest + "\n";
        } else if (take("; EXPECT:", rest)) {
            c.expected += rest + "\n";
        }
    }
    return c;
}

} // namespace TestIcrc
} // namespace ICR
