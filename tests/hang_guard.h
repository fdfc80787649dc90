#pragma once
// Bounds on the time a piece of a test may take, so that a hang fails the test instead of
// stopping the test run. They guard against a hang, not a speed: give seconds.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process that is killed after `seconds`: the text that `body`
// returns there, or why the child gave none.
inline std::string inBoundedChild(unsigned seconds, const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(seconds);   // its default action ends the child
        std::string answer;
        try {
            answer = body();
        } catch (...) {
            answer = "unexpected exception";
        }
        for (std::size_t done = 0; done < answer.size();) {
            ssize_t n = ::write(channel[1], answer.data() + done, answer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char chunk[512];
    for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0)
            answer.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM
                   ? "not finished within " + std::to_string(seconds) + " s"
                   : std::string("child ended by signal ") + ::strsignal(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return answer;
}

// For a piece that must run in the test's own process (the window and its event loop):
// ends the whole test process with a message when the guard is still alive `seconds`
// after it was made.
class HangGuard {
public:
    HangGuard(unsigned seconds, std::string what)
        : watcher_([this, seconds, what = std::move(what)] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "%s: not finished within %u s\n", what.c_str(), seconds);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watcher_;   // last, so that it starts after the rest is made
};
