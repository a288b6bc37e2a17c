// Text tests: an .icr file whose comments say how to run icrc over it and
// what must come out (docs/testing.md). Header-only: only *_test.cpp files
// are compiled into the test program.
//
//   ; RUN: --pass=const --emit=ir       icrc's arguments; the run succeeds
//   ; RUN-FAIL: --emit=asm              the run fails (a nonzero status)
//   ; OUT: text                         one line of the run's stdout
//   ; ERR: text                         one line of the run's stderr
//
// OUT and ERR lines belong to the RUN above them and hold the whole of each
// stream: none means the stream is empty. A RUN line whose first word is not
// an option ("; RUN: c asm") names the paths of an executable case instead
// (IcrcRun.h) and is left to that runner.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace ICR {
namespace TestText {

struct TextRun {
    bool fail = false;
    std::string args;
    std::string out;
    std::string err;
};

// The part of `line` after "; `key`:" (one blank dropped), when the line is
// that directive.
inline bool directive(const std::string& line, const char* key, std::string& rest) {
    std::string head = std::string("; ") + key + ":";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, head.size(), head) != 0) return false;
    rest = line.substr(start + head.size());
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return true;
}

inline bool isOption(const std::string& args) {
    size_t first = args.find_first_not_of(" \t");
    return first != std::string::npos && args[first] == '-';
}

// The runs of `text` in order. An OUT or ERR line before any RUN is an
// error in the file; `problem` says so.
inline std::vector<TextRun> parseTextRuns(const std::string& text, std::string& problem) {
    std::vector<TextRun> runs;
    std::istringstream in(text);
    std::string line, rest;
    for (int number = 1; std::getline(in, line); ++number) {
        if (directive(line, "RUN", rest) || directive(line, "RUN-FAIL", rest)) {
            if (!isOption(rest)) continue;
            runs.push_back({line.find("RUN-FAIL:") != std::string::npos, rest, "", ""});
        } else if (directive(line, "OUT", rest) || directive(line, "ERR", rest)) {
            if (runs.empty()) {
                problem = "line " + std::to_string(number) + ": an expectation before any RUN";
                return {};
            }
            (line.find("; OUT:") != std::string::npos ? runs.back().out : runs.back().err) += rest + "\n";
        }
    }
    return runs;
}

// `stream` as expectation lines. Text that does not end in a newline gets
// one, so such output never matches and shows up as a failure.
inline std::string expectationLines(const char* key, const std::string& stream) {
    std::string lines;
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);)
        lines += std::string("; ") + key + ":" + (line.empty() ? "" : " ") + line + "\n";
    return lines;
}

// `text` with its expectations replaced by `actual`, run for run: each
// RUN line is followed by the OUT and then the ERR lines of its result.
inline std::string withExpectations(const std::string& text, const std::vector<TextRun>& actual) {
    std::string result;
    std::istringstream in(text);
    std::string line, rest;
    size_t next = 0;
    while (std::getline(in, line)) {
        if (directive(line, "OUT", rest) || directive(line, "ERR", rest)) continue;
        result += line + "\n";
        bool run = directive(line, "RUN", rest) || directive(line, "RUN-FAIL", rest);
        if (run && isOption(rest) && next < actual.size()) {
            result += expectationLines("OUT", actual[next].out) + expectationLines("ERR", actual[next].err);
            ++next;
        }
    }
    return result;
}

} // namespace TestText
} // namespace ICR
