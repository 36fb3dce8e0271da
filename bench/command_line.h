// The benchmarks' command lines: each option is asked for by name and read whole; anything left
// over or malformed is a usage error (status 2, on stderr), so a typo never runs the defaults and
// records figures for what was not asked. --help prints the usage.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class CommandLine {
public:
    CommandLine(int argc, char** argv, const char* usage) : args_(argv + 1, argv + argc), used_(args_.size()), usage_(usage) {
        for (const std::string& a : args_) {
            if (a == "--help" || a == "-h") {
                std::printf("%s", usage_);
                std::exit(0);
            }
        }
    }

    // `name` alone sets `on`.
    CommandLine& flag(const char* name, bool& on) {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (args_[i] == name) used_[i] = true, on = true;
        }
        return *this;
    }

    // `name N`: a number from lo to hi (whole unless Number is floating).
    template <class Number>
    CommandLine& number(const char* name, Number lo, Number hi, Number& out) {
        if (const std::string* v = value(name); v && !parse(*v, lo, hi, out)) fault(name, *v);
        return *this;
    }

    // `name N,N,...`: whole numbers from lo to hi, at least one.
    CommandLine& numbers(const char* name, int lo, int hi, std::vector<int>& out) {
        const std::string* v = value(name);
        if (!v) return *this;
        std::vector<int> read;
        for (size_t from = 0; from <= v->size();) {
            const size_t comma = std::min(v->find(',', from), v->size());
            int n = 0;
            if (!parse(std::string_view(*v).substr(from, comma - from), lo, hi, n)) {
                fault(name, *v);
                return *this;
            }
            read.push_back(n);
            from = comma + 1;
        }
        out = read;
        return *this;
    }

    // Ends the program with the usage when an option was malformed or not one asked for.
    void finish() const {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (!used_[i]) usageError("unknown option " + args_[i]);
        }
        if (!fault_.empty()) usageError(fault_);
    }

private:
    const std::string* value(const char* name) {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (args_[i] != name) continue;
            used_[i] = true;
            if (i + 1 == args_.size()) {
                fault(name, "");
                return nullptr;
            }
            used_[i + 1] = true;
            return &args_[i + 1];
        }
        return nullptr;
    }

    template <class Number>
    static bool parse(std::string_view text, Number lo, Number hi, Number& out) {
        Number n{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return false;
        out = n;
        return true;
    }

    void fault(const char* name, const std::string& value) {
        if (fault_.empty()) fault_ = std::string(name) + (value.empty() ? " needs a value" : " cannot take \"" + value + "\"");
    }

    [[noreturn]] void usageError(const std::string& what) const {
        std::fprintf(stderr, "%s\n%s", what.c_str(), usage_);
        std::exit(2);
    }

    std::vector<std::string> args_;
    std::vector<bool> used_;
    const char* usage_;
    std::string fault_;
};

}  // namespace bench
