// Two zcsim processes started from one plant file form a cluster: each
// announces the other's port given on its command line, and each answers
// for the points of its own databases only.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "plant_fixture.h"

// Passed to posix_spawn so that the child inherits the test's environment.
extern char** environ;

using namespace simtest;
using rawc::Bytes;

namespace {

const std::string kZcsim = std::string(ZC_BINARY_DIR) + "/sim/zcsim";
const std::string kPlantFile = std::string(ZC_SOURCE_DIR) + "/sim/plants/default_plant.json";

// A zcsim process with --print-port; stopped with SIGTERM by the destructor.
class Process {
public:
    // In the child, stdout goes to the pipe's write end, stderr to /dev/null, and the read end is
    // closed; the parent closes its copy of the write end so that reads see EOF once the child
    // exits. If pipe() fails, both descriptors stay -1.
    explicit Process(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        args.insert(args.begin(), kZcsim);
        std::vector<char*> argv;
        // The argv pointers refer into args, which outlives the posix_spawn call.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn sets pid_ to -1, so neither the destructor nor exit_code touches a
        // process.
        if (posix_spawn(&pid_, kZcsim.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        out_ = out[0];
    }
    // waitpid after SIGTERM reaps the child so that no zombie outlives the test.
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    // The first line of its output (the port), waiting up to 10 s.
    std::string first_line() {
        std::string line;
        // Each chunk may take up to 10 s; the result is the text before the first newline, or
        // everything read if none came before EOF or a timeout.
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            char buf[64];
            if (::poll(&p, 1, 10000) <= 0) break;
            ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        return line.substr(0, line.find('\n'));
    }
    // Exit status once it has ended on its own (within 10 s), else -1.
    int exit_code() {
        // 1000 checks 10 ms apart give about 10 s; an exit by signal also gives -1, and pid_ is
        // cleared so the destructor won't signal a reaped pid.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

uint16_t port_of(Process& p) {
    std::string line = p.first_line();
    // Without output the port is 0, which the tests assert against.
    return static_cast<uint16_t>(line.empty() ? 0 : std::stoi(line));
}

// The ports of the server-list entries, by id.
std::map<uint32_t, uint32_t> listed_ports(rawc::Client& c) {
    // The cursor starts at offset 8, past the magic and one word, and reads the count; each entry
    // is then a kind byte plus Server area 1, whose layout and PO offset come from
    // default_plant(), taken to match kPlantFile.
    Bytes reply = round_trip(c, rawc::command(110, 0x40000000, 0, 0, 1, words({0xFFFFFFFF})));
    auto model = zcsim::default_plant();
    const zcsim::ClassDef* server = model->scheme().by_kind(15);
    const int32_t po = server->find("PO")->offset;
    std::map<uint32_t, uint32_t> out;
    Cursor r{reply, 8};
    uint32_t n = r.u32();
    for (uint32_t i = 0; i < n && !r.bad; ++i) {
        r.u8();
        Bytes area = r.bytes(static_cast<size_t>(server->area_size[1]));
        if (r.bad) break;
        out[rawc::get32(area, 0)] = rawc::get32(area, static_cast<size_t>(po));
    }
    return out;
}

TEST(SimClusterProcess, TwoProcessesFromOnePlantFile) {
    // Server 2 starts first because server 1 needs its port on the command line; port 0 with
    // --print-port lets the system pick a port and prints it.
    Process second({"--plant", kPlantFile, "--server-id", "2", "--port", "0", "--print-port", "--no-banner"});
    uint16_t p2 = port_of(second);
    ASSERT_NE(p2, 0);
    Process first({"--plant", kPlantFile, "--server-id", "1", "--port", "0", "--print-port", "--no-banner",
                   "--server-port", "2=" + std::to_string(p2)});
    uint16_t p1 = port_of(first);
    ASSERT_NE(p1, 0);

    auto c1 = logged_in(p1);
    auto c2 = logged_in(p2);
    // Server 1 lists itself at its own port and server 2 at the port passed with --server-port.
    EXPECT_EQ(listed_ports(*c1), (std::map<uint32_t, uint32_t>{{1, p1}, {2, p2}}));
    // COMMON (database 3) belongs to server 2 in the plant.
    Bytes ask = rawc::command(110, 0x21000000, 3, 1, 1, name_items({"COMMON.WATER.TANK_LVL"}));
    Bytes on_first = round_trip(*c1, ask), on_second = round_trip(*c2, ask);
    // 20 bytes is the magic, one word, the count, one id and the end magic.
    ASSERT_EQ(on_second.size(), 20u);
    // Server 1 does not hold database 3 and answers the id word with 0xFFFFFFFF.
    EXPECT_EQ(rawc::get32(on_first, 12), 0xFFFFFFFFu);
    // The bits above 21 of an id give its database, e.g. 0x00600000 >> 21 = 3.
    EXPECT_EQ(rawc::get32(on_second, 12) >> 21, 3u);
}

TEST(SimClusterProcess, PlantOptionsAreChecked) {
    // None of these sets passes --print-port, so exit_code only waits for the process to end with
    // status 2.
    const std::vector<std::string> bad[] = {
        {"--plant", "/nonexistent/plant.json"},
        {"--server-id", "9"},
        {"--server-port", "2:7000"},
        {"--server-port", "2=0"},
    };
    for (const auto& args : bad) {
        Process p(args);
        EXPECT_EQ(p.exit_code(), 2) << args[0] << " " << args[1];
    }
}

}  // namespace
