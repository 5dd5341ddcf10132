#pragma once
// Lets file modes refuse this process for one scope even when it runs as
// root: the two capabilities by which root reads past a file's mode
// (overriding access checks, and reading and searching any folder) leave the
// effective set of the calling thread, and come back at the end. Threads
// started meanwhile by this thread inherit the smaller set.
//
// Refuses() tells whether a file of mode 000 really cannot be read now; a
// test of unreadable files is skipped where it cannot (a system that does
// not let the capabilities go).
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

class ScopedFilePermissions {
public:
    explicit ScopedFilePermissions(const std::string& probeFolder)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, m_saved) == 0) {
            m_have = true;
            __user_cap_data_struct less[2] = {m_saved[0], m_saved[1]};
            less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            syscall(SYS_capset, &header, less);
        }
        const std::string probe = probeFolder + "/.mode-probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::chmod(probe.c_str(), 0);
            const int again = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
            m_refuses = again < 0;
            if (again >= 0)
                ::close(again);
            ::unlink(probe.c_str());
        }
    }
    ~ScopedFilePermissions()
    {
        if (m_have) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            syscall(SYS_capset, &header, m_saved);
        }
    }
    ScopedFilePermissions(const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;

    bool Refuses() const { return m_refuses; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_have = false;
    bool m_refuses = false;
};
