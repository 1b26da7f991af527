// zccli: a command-line client of zelvaCore built on the public interface
// only. Subcommands plug in through the table in zccli_commands.cpp, one
// file each.
#pragma once

#include <string>
#include <vector>

#include "zcapi4.h"

namespace zccli {

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;         // required
    int timeout = 5;      // I/O timeout in seconds
    std::string user = "sis";
    std::string password;  // empty: log in without a password
    std::string gateway;   // "", "iso" or "wall"
    bool compress = false;
    // Load the scheme and the object tree at connect time: by-name calls
    // route through the tree. Set from the subcommand.
    bool load_scheme = false;
};

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the server or the connection failed
constexpr int kExitUsage = 2;

struct Subcommand {
    const char* name;
    const char* summary;
    // Runs against a connected client; returns an exit code.
    int (*run)(ZCClient* client, const Options& options, const std::vector<std::string>& args);
    // Whether it needs the scheme and object tree (Options::load_scheme).
    bool needs_scheme;
};

// Null when there is no such subcommand.
const Subcommand* find_subcommand(const std::string& name);
const std::vector<Subcommand>& subcommands();

// The zc2_init option bits for these options (kept in this one place).
int connect_options(const Options& options);
// Whether the connection has the scheme and object tree to ask about
// points: gateways have none (the library skips loading it for them).
bool has_schema(const Options& options);
// Connects and logs in; null after printing why.
ZCClient* connect(const Options& options);

// Prints "zccli: <what> failed: <code> (<explanation>)" on stderr.
void report_failure(const char* what, int code);
// One line on what a result code means.
const char* explain(int code);

int info(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int get(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int put(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int history(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int trend(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int alarms(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int ack(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int force(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int unforce(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int control(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int archive(ZCClient* client, const Options& options, const std::vector<std::string>& args);
// The alarms a condition text picks (alarms --where).
int alarms_where(ZCClient* client, const std::string& condition, bool history, double from, double to, bool csv);
int browse(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int object(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int id(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int select(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int sql(ZCClient* client, const Options& options, const std::vector<std::string>& args);
int watch(ZCClient* client, const Options& options, const std::vector<std::string>& args);

}  // namespace zccli
