// runs of the host program in tests: the folder, the start and wait, the log read back
#include "tests/morvane/host_run.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

host_run_t::host_run_t(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    folder = pattern;
    log = folder + "/run.log";
}

host_run_t::~host_run_t()
{
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}

int host_run_t::run(const char* program, std::vector<std::string> words) const
{
    std::string name = program;
    std::vector<char*> argv;
    argv.push_back(name.data());
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

std::string host_run_t::log_text() const
{
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool host_run_clean(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
