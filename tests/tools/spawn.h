// Running the pdfa program from tests: its exit status, what it printed on
// standard output and standard error, with chosen standard input.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture.h"

extern char **environ;

namespace tooltest {

struct Proc {
    pid_t pid = -1;
    std::string out_file, err_file;
};

// Starts pdfa with the arguments; standard input from in_file (or
// /dev/null), standard error to err_fd when given (a terminal), else files.
inline Proc start(const std::vector<std::string> &args, const std::string &in_file = "",
                  int err_fd = -1) {
    static int serial = 0;
    Proc p;
    std::string base = fx::temp_dir() + "/run" + std::to_string(serial++);
    p.out_file = base + ".out";
    p.err_file = base + ".err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in_file.empty() ? "/dev/null" : in_file.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, p.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (err_fd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&fa, 2, p.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    std::vector<char *> argv;
    std::string exe = PDFA_CLI_PATH;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string &a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&p.pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return p;
}

struct Result {
    int rc = -1;  // exit status, or 128 + signal
    std::string out, err;
};

inline Result finish(const Proc &p) {
    Result r;
    int st = 0;
    if (p.pid < 0 || waitpid(p.pid, &st, 0) < 0) return r;
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = fx::read_file(p.out_file);
    r.err = fx::read_file(p.err_file);
    return r;
}

inline Result pdfa(const std::vector<std::string> &args, const std::string &in_file = "") {
    return finish(start(args, in_file));
}

// The lines of a text.
inline std::vector<std::string> lines(const std::string &s) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        v.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

// The raw value of "key" in a flat JSON object on one line: a string with
// its quotes, a number, true, false or null; "" when absent.
inline std::string field(const std::string &line, const std::string &key) {
    std::string k = "\"" + key + "\": ";
    size_t at = line.find(k);
    if (at == std::string::npos) return "";
    at += k.size();
    size_t end = at;
    if (line[at] == '"') {
        for (end = at + 1; end < line.size() && line[end] != '"'; end++)
            if (line[end] == '\\') end++;
        end++;
    } else {
        while (end < line.size() && line[end] != ',' && line[end] != '}') end++;
    }
    return line.substr(at, end - at);
}

inline std::string jstr(const std::string &s) { return "\"" + s + "\""; }

}  // namespace tooltest
