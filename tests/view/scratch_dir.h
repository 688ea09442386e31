// A fresh directory for each test of the files the pictures are written to,
// removed with everything in it; and what those tests read and write there.
#ifndef TESTS_VIEW_SCRATCH_DIR_H
#define TESTS_VIEW_SCRATCH_DIR_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/view_files_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override
    {
        chmod(dir_.c_str(), 0700);
        for (const std::string& f : entries()) {
            const std::string path = dir_ + "/" + f;
            struct stat st {};
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                chmod(path.c_str(), 0700);
                remove_tree(path);
            } else {
                unlink(path.c_str());
            }
        }
        rmdir(dir_.c_str());
    }

    // The names in the directory (or in dir_/sub), sorted.
    std::vector<std::string> entries(const std::string& sub = "") const
    {
        std::vector<std::string> out;
        if (DIR* d = opendir((sub.empty() ? dir_ : dir_ + "/" + sub).c_str())) {
            while (const dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // What `work` returns when run by a child process without root's
    // rights (the superuser writes anywhere), or "child failed".
    static std::string as_nobody(const std::function<std::string()>& work)
    {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return "child failed";
        const pid_t child = fork();
        if (child < 0) return "child failed";
        if (child == 0) {
            close(pipe_fds[0]);
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            const std::string out = work();
            if (write(pipe_fds[1], out.data(), out.size()) < 0) _exit(4);
            _exit(0);
        }
        close(pipe_fds[1]);
        std::string out;
        char buffer[256];
        for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
        close(pipe_fds[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
        return out;
    }

    // What `work` returns while the largest file this process may write is
    // `bytes` (RLIMIT_FSIZE), with SIGXFSZ ignored: a write past it fails
    // with EFBIG, the way a file system runs full in the middle of a run.
    static std::string with_file_size_limit(rlim_t bytes, const std::function<std::string()>& work)
    {
        struct rlimit old {};
        if (getrlimit(RLIMIT_FSIZE, &old) != 0) return "getrlimit failed";
        struct rlimit small = old;
        small.rlim_cur = bytes;
        void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "setrlimit failed";
        const std::string out = work();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
        return out;
    }

    std::string dir_;

private:
    static void remove_tree(const std::string& path)
    {
        if (DIR* d = opendir(path.c_str())) {
            while (const dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                const std::string inner = path + "/" + e->d_name;
                if (unlink(inner.c_str()) != 0) remove_tree(inner);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    }
};

#endif
