#pragma once
// The speech tests' model server: model_server.py serving `root` on the
// loopback address (see the script for the modes its paths pick), each
// request logged to `log`. It stops with the object, and with the test
// process however that ends.

#include <sys/types.h>

#include <filesystem>

namespace speech_testing {

class ModelServer {
public:
    ModelServer(const std::filesystem::path& root, const std::filesystem::path& log);
    ~ModelServer();
    ModelServer(const ModelServer&) = delete;
    ModelServer& operator=(const ModelServer&) = delete;

    // The port it listens on; 0 when it did not start within 20 s.
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace speech_testing
