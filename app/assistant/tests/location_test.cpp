/*
 * Checks where the endpoint lies and who may use it: the folders and socket name worked out from
 * user, data folder and identity, the cleaning of client names, the session secret, the program to
 * register for assistants, and the check of the program at the other end of a socket. The path
 * tests compare fixed inputs with fixed results, while the registration and peer tests work on
 * real files and sockets.
 */
#include "app/assistant/location.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/scratch_folder.hpp"
#include "platform/local_socket.hpp"

namespace assistant {
namespace {

std::string name_of(const EndpointLocation& location) {
    return location.socket_path.filename().string();
}

TEST(EndpointLocation, FoldersAndSocketName) {
    const auto location = endpoint_location_in(
        "/home/u/.local/share", std::filesystem::path("/run/user/1000"), "zz.zelm.sound", "1000");
    EXPECT_EQ(location.ai_dir, "/home/u/.local/share/zz.zelm.sound/ai");
    EXPECT_EQ(location.secret_file, "/home/u/.local/share/zz.zelm.sound/ai/secret");
    EXPECT_EQ(location.socket_path.parent_path(), "/run/user/1000");
    // SHA-256 of "1000", a zero byte and the "ai" folder; its first 8 bytes.
    EXPECT_EQ(name_of(location), "zz.zelm.sound-ai-44ec929649a234d8");

    // The runtime folder decides where the socket lies but is no part of the hash, so the name
    // stays the same without it.
    const auto without_runtime =
        endpoint_location_in("/home/u/.local/share", std::nullopt, "zz.zelm.sound", "1000");
    EXPECT_EQ(without_runtime.socket_path.parent_path(), without_runtime.ai_dir);
    EXPECT_EQ(name_of(without_runtime), name_of(location));
}

TEST(EndpointLocation, UserAndIdentityEnterTheName) {
    const std::filesystem::path data = "/home/u/.local/share";
    // The checks below change one input at a time against this name: the user, the identity, then
    // the data folder.
    const auto base = name_of(endpoint_location_in(data, std::nullopt, "zz.zelm.sound", "1000"));
    EXPECT_NE(name_of(endpoint_location_in(data, std::nullopt, "zz.zelm.sound", "1001")), base);
    EXPECT_NE(name_of(endpoint_location_in(data, std::nullopt, "zz.zelm.other", "1000")), base);
    EXPECT_NE(name_of(endpoint_location_in("/home/v/.local/share", std::nullopt, "zz.zelm.sound",
                                           "1000")),
              base);
    // The space and the underscore turn into dashes, and the two-byte letter at the end into a
    // single one. The second dash before "ai" belongs to the fixed "-ai-".
    const auto odd = name_of(endpoint_location_in(data, std::nullopt, "My App_2\xc3\xa9", "1000"));
    EXPECT_TRUE(odd.starts_with("My-App-2--ai-")) << odd;
    // The 16 are the hex digits of the 8 hash bytes.
    EXPECT_EQ(odd.size(), std::string("My-App-2--ai-").size() + 16);
}

// The real paths differ between machines, so the test holds to what is true on each: the last
// folder's name and an absolute socket path.
TEST(EndpointLocation, FromTheEnvironment) {
    const auto location = endpoint_location("zz.zelm.sound");
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->ai_dir.filename(), "ai");
    EXPECT_TRUE(location->socket_path.is_absolute());
}

TEST(ClientName, Cleaning) {
    const std::string seventy(70, 'n');
    struct Case {
        std::string given;
        std::string kept;
    };
    // The rows fix the order of the steps. 64 control characters before "ok" leave "ok", so they
    // are dropped before the cut to 64. 63 letters, a space and "b" leave the 63 letters, so
    // trimming follows the cut. A tab inside a word vanishes without leaving a space, a name with
    // nothing left becomes "AI", and an invalid byte becomes the replacement character.
    const std::vector<Case> cases = {
        {"Claude", "Claude"},
        {seventy, std::string(64, 'n')},
        {"\x01\x02\x7f", "AI"},
        {"   \t ", "AI"},
        {"", "AI"},
        {"Co\tdex", "Codex"},
        {"  Codex  ", "Codex"},
        {std::string(63, 'a') + " b", std::string(63, 'a')},
        {"\xc2\x85\xc2\x9f"
         "é",
         "é"},
        {std::string(64, '\x01') + "ok", "ok"},
        {"a\xff", "a\xEF\xBF\xBD"},
    };
    for (const auto& [given, kept] : cases) {
        EXPECT_EQ(sanitize_client_name(given), kept) << given;
    }
}

TEST(SessionSecret, SixtyFourLowercaseDigitsEachTime) {
    auto first = make_session_secret();
    auto second = make_session_secret();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 64u);
    // npos means that no character lies outside the lowercase hex digits.
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*first, *second);
}

// What the assistants start: the front beside the whole program when it is
// ours, else the image that runs.
TEST(ProgramToRegister, TheFrontBesideTheWholeProgramWhenItIsOurs) {
    namespace fs = std::filesystem;
    // What lies under the front's name beside the image.
    enum class Front : std::uint8_t { None, Executable, NotExecutable, Folder, OtherOwner };
    struct Case {
        const char* what;
        const char* image;
        Front front;
        bool front_registered;
    };
    // The last row has a perfectly usable front; the image's own name alone rules it out.
    const std::vector<Case> cases{
        {"the front beside", "vantro-full", Front::Executable, true},
        {"no front", "vantro-full", Front::None, false},
        {"a front that cannot run", "vantro-full", Front::NotExecutable, false},
        {"a folder of that name", "vantro-full", Front::Folder, false},
        {"another user's front", "vantro-full", Front::OtherOwner, false},
        {"another program's image", "tests", Front::Executable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.front == Front::OtherOwner && ::geteuid() != 0) {
            continue;  // only the superuser gives a file away
        }
        // A fresh folder for each row, so no front is left over from the row before.
        const base::testing_support::ScratchFolder folder;
        const fs::path image = folder / c.image;
        const fs::path front = folder / "vantro";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its mode is set.
        std::ofstream(image) << "image";
        fs::permissions(image, fs::perms::owner_all);
        if (c.front == Front::Folder) {
            fs::create_directory(front);
        } else if (c.front != Front::None) {
            std::ofstream(front) << "front";
            fs::permissions(front, c.front == Front::NotExecutable
                                       ? fs::perms::owner_read | fs::perms::owner_write
                                       : fs::perms::owner_all);
        }
        if (c.front == Front::OtherOwner) {
            // This row runs as user 0, so any other id makes the front someone else's. The mode
            // already allows running it, which leaves the owner as the reason to pass it over.
            ASSERT_EQ(::chown(front.c_str(), 65534, 65534), 0);
        }
        EXPECT_EQ(program_to_register(image), c.front_registered ? front : image);
    }
}

TEST(PeerCheck, TheSameProgramPasses) {
    auto own = own_image_path();
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->is_absolute());
    // Both ends belong to this process, so the peer found on either is the test program itself.
    auto pair = platform::socket_pair();
    ASSERT_TRUE(pair.has_value());
    EXPECT_TRUE(check_peer_program(*own, pair->first.get()).has_value());

    auto other = check_peer_program("/usr/bin/true", pair->first.get());
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error().kind, PeerError::Kind::OtherProgram);
    // The error names the program that was found, not the one that was asked for.
    EXPECT_EQ(other.error().program, *own);
    EXPECT_EQ(other.error().message(), "the connection comes from another program");
}

TEST(PeerCheck, WithoutAPeerNothingIsIdentified) {
    // An open file that is not a socket has no peer to ask about, which must give Unidentified and
    // not OtherProgram.
    platform::UniqueFd file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    auto result = check_peer_program("/x", file.get());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, PeerError::Kind::Unidentified);
    // Only the start is compared, because the system's own error text follows it.
    EXPECT_TRUE(
        result.error().message().starts_with("the connecting program could not be identified: "))
        << result.error().message();
}

}  // namespace
}  // namespace assistant
