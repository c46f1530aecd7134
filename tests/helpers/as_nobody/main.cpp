// Runs a program as the unprivileged user 65534, for checks that root passes by its privileges
// alone (a file it may not read). Usage: test_as_nobody program [arguments...]

#include <grp.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: test_as_nobody program [arguments...]\n", stderr);
        return 2;
    }
    constexpr gid_t kNoGroup = 65534;
    constexpr uid_t kNobody = 65534;
    // Groups first: once the user is dropped, they can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
        std::perror("test_as_nobody: dropping root");
        return 3;
    }
    if (::setuid(0) == 0 || ::geteuid() != kNobody) {
        std::fputs("test_as_nobody: root could be regained\n", stderr);
        return 3;
    }
    ::execv(argv[1], argv + 1);
    std::perror("test_as_nobody: exec");
    return 127;
}
