// Other programs on both sides of our files: a manifest signed by the
// OpenSSL command line verifies, and Python's JSON reader reads our stamp.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "app/updates/checker.hpp"
#include "app/updates/signed_info.hpp"
#include "app/updates/tests/update_fixture.hpp"
#include "base/testing/tool_output/tool_output.hpp"

namespace update {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder and deletes it with its contents at scope end, also when an
// ASSERT returns early.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer rather than a
        // constant.
        std::string pattern = (fs::temp_directory_path() / "update-tools-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // Prefixed to a shell command so that relative names such as key.pem land in the folder. The
    // quotes allow blanks in the path but not a single quote.
    std::string cd() const { return "cd '" + path_.string() + "' && "; }

private:
    fs::path path_;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using base::testing_support::command_output;

TEST(OpensslSigner, ItsEd25519SignatureVerifies) {
    TempFolder temp;
    std::string manifest = testing::ManifestSpec{}.json();
    // The signed bytes are the context followed directly by the manifest, as in
    // EnvelopeBuilder::raw_signature. The temporary stream closes at the end of the statement, so
    // openssl sees the whole file.
    std::ofstream(temp.path() / "message", std::ios::binary) << signing_context() << manifest;
    command_output(temp.cd() + "openssl genpkey -algorithm ed25519 -out key.pem 2>&1");
    command_output(temp.cd() +
                   "openssl pkey -in key.pem -pubout -outform DER -out public.der 2>&1");
    // With -rawin the message itself is the input, not a digest computed beforehand.
    command_output(temp.cd() +
                   "openssl pkeyutl -sign -rawin -inkey key.pem -in message -out signature 2>&1");
    std::string der = read_file(temp.path() / "public.der");
    std::string signature = read_file(temp.path() / "signature");
    // Fatal checks, because substr(12) and tampered[63] below rely on these sizes.
    ASSERT_EQ(der.size(), 44u);  // the SubjectPublicKeyInfo prefix, then the 32-byte key
    ASSERT_EQ(signature.size(), 64u);

    auto config = config_from("https://updates.zelm.example/v1",
                              "openssl:" + testing::to_base64(der.substr(12)));
    ASSERT_TRUE(config);
    // The default manifest is ManifestSpec{}.json(), the same text that was signed above; only the
    // key id and signature are replaced.
    testing::EnvelopeBuilder envelope;
    envelope.key_id = "openssl";
    envelope.signature = testing::to_base64(signature);
    CheckResult result = verify_update_information(envelope.json(), config->keys, "zelm-sound");
    EXPECT_EQ(testing::describe(result).substr(0, 14), "release 1.2.2 ");

    std::string tampered = signature;
    // One flipped bit keeps the length at 64 and the base64 well formed, so the refusal comes from
    // the signature itself.
    tampered[63] = static_cast<char>(tampered[63] ^ 0x40);
    envelope.signature = testing::to_base64(tampered);
    EXPECT_EQ(
        testing::describe(verify_update_information(envelope.json(), config->keys, "zelm-sound")),
        "the update information's signature does not match");
}

TEST(Stamp, PythonReadsWhatWeWrite) {
    TempFolder temp;
    CheckerServices services;
    // The test never creates "data", so write_stamp has to.
    services.data_dir = [&] { return std::optional(temp.path() / "data"); };
    services.wall_clock = [] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'767'225'600));
    };
    write_stamp(services);
    fs::path stamp = temp.path() / "data" / STAMP_FILE;
    // Python prints an integer without a fraction, so this also shows that the time is not stored
    // as 1767225600.0.
    EXPECT_EQ(command_output("python3 -c 'import json, sys; "
                             "print(json.load(open(sys.argv[1]))[\"last_check\"])' '" +
                             stamp.string() + "'"),
              "1767225600\n");
    EXPECT_EQ(read_stamp(services), 1'767'225'600u);
}

}  // namespace
}  // namespace update
