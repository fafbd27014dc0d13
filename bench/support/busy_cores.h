// One busy process per core at the lowest priority, for the life of the object: the
// measured threads take precedence, yet every core is always taken, as on a machine
// where other programs run.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class BusyCores {
public:
    BusyCores()
    {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                (void)!nice(19);
                for (;;) __asm__ volatile("" ::: "memory");
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyCores()
    {
        for (pid_t p : pids_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};
