// Update checks over real HTTPS: `openssl s_server` serves files on the
// loopback address with certificates from an authority that the test makes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/services/app_info.hpp"
#include "app/updates/signed_info.hpp"
#include "app/updates/tests/update_fixture.hpp"

namespace update {
namespace {

namespace fs = std::filesystem;

// The command goes through the shell, so it may chain steps with "&&". ASSERT_EQ marks the test as
// failed but returns only from this function, and the caller carries on.
void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// A fresh authority, a certificate it signs for 127.0.0.1, one it signs for
// another name, and a self-signed one for 127.0.0.1.
class Certificates {
public:
    // The authority comes first because signed_by_ca reads its ca.pem and ca.key. The option
    // -nodes leaves the keys unencrypted, so neither openssl nor the server stops to ask for a
    // passphrase.
    explicit Certificates(const fs::path& folder) : folder_(folder) {
        std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        run(cd() + "openssl req -x509" + key +
            " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Vantro Test CA'"
            " -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign");
        signed_by_ca("loopback", "IP:127.0.0.1");
        // Signed by the same authority as the good certificate, so the name is the only reason to
        // refuse it.
        signed_by_ca("other-name", "DNS:other.example");
        // Names the right address, so the missing authority is the only reason to refuse it.
        run(cd() + "openssl req -x509" + key +
            " -keyout self.key -out self.pem -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1");
    }

    fs::path authority() const { return folder_ / "ca.pem"; }
    fs::path cert(std::string_view name) const { return folder_ / (std::string(name) + ".pem"); }
    fs::path key(std::string_view name) const { return folder_ / (std::string(name) + ".key"); }

private:
    std::string cd() const { return "cd '" + folder_.string() + "' && "; }

    void signed_by_ca(const std::string& name, const std::string& alt_name) {
        // The temporary stream closes at the end of this statement, so the extension file is
        // complete before openssl reads it.
        std::ofstream(folder_ / (name + ".ext"))
            << "subjectAltName=" << alt_name
            << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        run(cd() + "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
            name + ".key -out " + name + ".csr -subj /CN=" + name);
        // The extensions are given at this signing step because openssl x509 does not copy them
        // from the request by default.
        run(cd() + "openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key" +
            " -CAcreateserial -days 2 -out " + name + ".pem -extfile " + name + ".ext");
    }

    fs::path folder_;
};

// The port field stays 0, so the kernel picks an unused port at bind and getsockname reads it
// back. The socket is closed so that the server can bind the same port.
std::uint16_t free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool accepts_connections(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A server of the files of `root` on a free loopback port until dropped:
// `openssl s_server -WWW` over TLS, or Python's plain-http file server.
class FileServer {
public:
    enum class Scheme : std::uint8_t { Https, Http };

    FileServer(const fs::path& root, const fs::path& cert, const fs::path& key)
        : FileServer(root, Scheme::Https, [&](const std::string& port) {
              // This runs in the child process after it has changed to the served folder, so the
              // certificate and key paths must be absolute. A successful execlp does not return.
              std::string accept = "127.0.0.1:" + port;
              execlp("openssl", "openssl", "s_server", "-quiet", "-WWW", "-accept", accept.c_str(),
                     "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
          }) {}

    // Returning by value works although copying is deleted, because the returned object is built
    // directly in the caller's variable. The process therefore has one owner and is stopped once.
    static FileServer plain_http(const fs::path& root) {
        return FileServer(root, Scheme::Http, [](const std::string& port) {
            execlp("python3", "python3", "-m", "http.server", "--bind", "127.0.0.1", port.c_str(),
                   static_cast<char*>(nullptr));
        });
    }

    ~FileServer() {
        kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie remains and the server has ended before the test
        // goes on to delete its folder.
        waitpid(pid_, nullptr, 0);
    }
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    std::string url(std::string_view file) const {
        return std::string(scheme_ == Scheme::Https ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(port_) + "/" + std::string(file);
    }

private:
    template <class Exec>
    FileServer(const fs::path& root, Scheme scheme, Exec exec)
        : port_(free_port()), scheme_(scheme) {
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            // Both servers look up files relative to their working directory, so the child must
            // enter the root before it starts one.
            if (chdir(root.c_str()) == 0) {
                exec(std::to_string(port_));
            }
            // Reached only if chdir or exec failed. _exit skips the exit handlers and buffered
            // output that the child inherited from the test process.
            _exit(127);
        }
        // Waits until the server accepts a connection, with up to 200 pauses of 25 ms, about 5 s
        // in all. If it never does, construction still finishes and the test fails at its first
        // fetch.
        for (int tries = 0; tries < 200 && !accepts_connections(port_); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    std::uint16_t port_;
    Scheme scheme_;
    pid_t pid_ = -1;
};

class Https : public ::testing::Test {
protected:
    void SetUp() override {
        services::set_app(services::APP_INFO);
        std::string pattern = (fs::temp_directory_path() / "update-https-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        // Only this subfolder is served, which keeps the private keys beside it out of the
        // server's reach.
        fs::create_directory(folder_ / "www");
        certificates_.emplace(folder_);
        std::ofstream(folder_ / "www" / "update.json") << testing::EnvelopeBuilder{}.json();
        // One byte over the limit: 65537 spaces.
        std::ofstream(folder_ / "www" / "large.json") << std::string(BODY_LIMIT + 1, ' ');
        // The byte E9 opens a three-byte sequence in UTF-8, but a quote follows it, so the body is
        // not valid UTF-8.
        std::ofstream(folder_ / "www" / "latin1.json") << "{\"key\": \"caf\xe9\"}";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs a whole update check against the server and returns the outcome as one line of text.
    // Loopback stays refused as in real checks, which is no obstacle because the address is https.
    std::string check(const FileServer& server, std::string_view file) const {
        UpdateConfig config{.endpoint = server.url(file), .keys = testing::test_keys()};
        net::Agent agent = net::make_agent(user_agent(), config.allow_loopback);
        // Without this the client would not know the test's authority and would refuse even the
        // good certificate.
        agent.trusted_authorities = certificates_->authority();
        return testing::describe(fetch_and_verify(config, agent));
    }

    fs::path folder_;
    std::optional<Certificates> certificates_;
};

TEST_F(Https, VerifiesInformationServedUnderTheTestAuthority) {
    FileServer server(folder_ / "www", certificates_->cert("loopback"),
                      certificates_->key("loopback"));
    EXPECT_EQ(check(server, "update.json"),
              "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
              "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1048576 "
              "notes=Faster saving.");
    EXPECT_EQ(check(server, "large.json"), "network: the response is larger than 65536 bytes");
    EXPECT_EQ(check(server, "latin1.json"), "network: the response is not UTF-8");
}

TEST_F(Https, RefusesCertificatesTheAuthorityDidNotIssueForTheHost) {
    struct Case {
        std::string_view cert;
        std::string expected;
    };
    const Case cases[] = {
        {"self", "network: SSL certificate problem: self-signed certificate"},
        {"other-name",
         "network: SSL: no alternative certificate subject name matches target host name "
         "'127.0.0.1'"},
    };
    for (const Case& c : cases) {
        FileServer server(folder_ / "www", certificates_->cert(c.cert), certificates_->key(c.cert));
        // Both cases ask for the file that verifies under the good certificate, so the refusal can
        // come only from the certificate. The text after "network: " is the libraries' own wording
        // and may change with them.
        EXPECT_EQ(check(server, "update.json"), c.expected) << c.cert;
    }
}

}  // namespace
}  // namespace update

namespace update {
namespace {

// The status rule, over the plain http that only the shared address rule's
// loopback form allows (update checks themselves never do).
TEST_F(Https, AnAnswerOtherThan200IsAStatusError) {
    auto server = FileServer::plain_http(folder_ / "www");
    UpdateConfig config{.endpoint = server.url("missing.json"),
                        .keys = testing::test_keys(),
                        .allow_loopback = net::Loopback::Allowed};
    // This form of the call builds its own client, which suffices here because plain http involves
    // no certificate authority.
    EXPECT_EQ(testing::describe(fetch_and_verify(config)), "the server answered 404");
    // The same server and settings now succeed, which shows that the 404 came from the missing
    // file and not from a refusal of plain http.
    config.endpoint = server.url("update.json");
    EXPECT_EQ(testing::describe(fetch_and_verify(config)),
              "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
              "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1048576 "
              "notes=Faster saving.");
}

}  // namespace
}  // namespace update
