// platform shell: opening a web address in the user's browser
#include "platform/shell/shell_open.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

bool shell_url_allowed(const char* address)
{
    if (!address)
        return false;
    if (strncasecmp(address, "http://", 7) != 0 && strncasecmp(address, "https://", 8) != 0)
        return false;
    for (const char* c = address; *c; ++c)
        if (static_cast<unsigned char>(*c) <= 0x20 || *c == 0x7F)
            return false;
    return true;
}

bool shell_open_url(const char* address)
{
    if (!shell_url_allowed(address))
        return false;
    // Two forks: the middle child ends at once and is waited for here, so the opener is
    // adopted by the system and never becomes a zombie of this process.
    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        const pid_t opener = fork();
        if (opener == 0) {
            char program[] = "xdg-open";
            char* const argv[] = {program, const_cast<char*>(address), nullptr};
            execvp(program, argv);
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plat
