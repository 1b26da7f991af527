// Running the independent implementations (python3-msgpack, the lz4 tool)
// from a test: temporary files and captured output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "memory_stream.h"

// A file under /tmp that is removed when the object goes.
class TempFile {
public:
    explicit TempFile(const Bytes& content) {
        char name[] = "/tmp/zc_transport_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            path_ = name;
            size_t done = 0;
            while (done < content.size()) {
                ssize_t n = ::write(fd, content.data() + done, content.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Standard output of a shell command, and its exit status.
struct CommandResult {
    Bytes out;
    int status = -1;
};

inline CommandResult run_command(const std::string& command) {
    CommandResult r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) r.out.insert(r.out.end(), chunk, chunk + n);
    r.status = pclose(p);
    return r;
}

inline std::string source_path(const std::string& relative) { return std::string(ZC_SOURCE_DIR) + "/" + relative; }
