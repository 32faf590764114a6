/*
 * Feeds signed update envelopes to verify_update_information and compares the outcome, flattened
 * to text by describe, with an exact expected string. Rows of one table mostly start from a good
 * envelope and change a single thing, through small helpers that return a function building the
 * body when the test runs. Smaller tests then pin the rules the verification rests on: strict
 * base64, version triples, allowed addresses and usable keys. The last ones cover a build without
 * update configuration and endpoints refused before a request.
 */
#include "app/updates/signed_info.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/services/app_info.hpp"
#include "app/updates/tests/update_fixture.hpp"

namespace update {
namespace {

using testing::as_text;
using testing::asset_json;
using testing::describe;
using testing::EnvelopeBuilder;
using testing::GOOD_SHA256;
using testing::ManifestSpec;
using testing::TestKey;
using testing::to_base64;

constexpr std::string_view PRODUCT = "zelm-sound";
// What an unchanged envelope gives. Rows that alter the version, size or notes and still succeed
// spell out their own text.
const std::string RELEASE =
    "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1048576 "
    "notes=Faster saving.";
// A prefix: rows append the precise reason. Failures of the key, signature, product or address
// have fixed texts of their own.
const std::string NOT_READABLE = "the update information is not readable: ";
const std::string UNKNOWN_KEY =
    "the update information is signed with a key this app does not know";
// Shared by signatures that do not decode, have the wrong length or fail the check, so the result
// does not tell these apart.
const std::string BAD_SIGNATURE = "the update information's signature does not match";
const std::string OTHER_PRODUCT = "the update information is for another product";
const std::string NOT_HTTPS = "an update file is not offered over HTTPS";

// The identity point: order 1, so any R = identity, S = 0 "verifies" under
// it with a lax verifier.
std::array<unsigned char, 32> identity_point() {
    std::array<unsigned char, 32> point{};
    // An encoded point is its y coordinate, little-endian, with the sign of x in the top bit. A 1
    // followed by zeros is therefore y = 1, x = 0.
    point[0] = 1;
    return point;
}

// (0, -1): the point of order 2.
std::array<unsigned char, 32> order_two_point() {
    std::array<unsigned char, 32> point{};
    // y = -1 is p - 1 = 2^255 - 20. In little-endian form the first byte is 256 - 20 = 236 = 0xec,
    // the middle ones are 0xff, and the last is 0x7f because the top bit is the sign of x, here 0.
    point.fill(0xff);
    point[0] = 0xec;
    point[31] = 0x7f;
    return point;
}

// The test key plus the point of order 2: on the curve, canonical, not of
// small order, but outside the prime-order subgroup.
std::array<unsigned char, 32> mixed_order_key() {
    std::array<unsigned char, 32> mixed{};
    auto key = TestKey::from_seed(7).public_key;
    auto two = order_two_point();
    // The addition fails if either input is not a valid point. Aborting stops the run, since an
    // all-zero key could be refused for another reason and the case would pass without testing
    // mixed order.
    if (crypto_core_ed25519_add(mixed.data(), key.data(), two.data()) != 0) {
        std::abort();
    }
    return mixed;
}

// The signature with L added to S: the same scalar, not its canonical form.
std::string non_canonical(std::string signature) {
    constexpr std::array<unsigned char, 32> order{0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                  0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    // A signature is R in bytes 0 to 31 and S in bytes 32 to 63, both little-endian. Only S
    // changes, added byte by byte from its lowest byte up.
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        // The cast matters where char is signed: a byte of 0xf0 must count as 240, not -16. With
        // it, 0xf0 + 0xed = 0x1dd stores 0xdd and carries 1. A canonical S is below L, so the sum
        // stays below 2L, fits in 32 bytes and leaves no final carry.
        unsigned sum = static_cast<unsigned char>(signature[32 + i]) + order[i] + carry;
        signature[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    return signature;
}

// One row of the table. body is a function, so the envelope is made inside the running test;
// expected is the whole text, not a part of it. keys defaults to the test keys and is given only
// by rows that need an unusual key.
struct EdgeCase {
    std::string name;
    std::function<std::string()> body;
    std::string expected;
    std::vector<UpdateKey> keys = testing::test_keys();
};

EnvelopeBuilder with_manifest(const ManifestSpec& spec) {
    EnvelopeBuilder builder;
    builder.manifest = spec.json();
    return builder;
}

// Changes a fresh manifest before it goes into the envelope, so the signature covers the change
// and the verifier gets as far as the manifest checks. change is captured by value because the
// returned function outlives this call.
std::function<std::string()> manifest_case(std::function<void(ManifestSpec&)> change) {
    return [change] {
        ManifestSpec spec;
        change(spec);
        return with_manifest(spec).json();
    };
}

// Changes the envelope itself. The builder is new on each call, so no row sees another row's
// change.
std::function<std::string()> envelope_case(std::function<void(EnvelopeBuilder&)> change) {
    return [change] {
        EnvelopeBuilder builder;
        change(builder);
        return builder.json();
    };
}

// files is raw JSON text that replaces the whole member, so it can also be an array or an empty
// object.
std::function<std::string()> files_case(std::string files) {
    return manifest_case([files](ManifestSpec& m) { m.files = files; });
}

// The arguments are JSON source text: url and sha256 bring their own quotes and size goes in bare.
// That lets rows write sizes such as -1, 10.5 or 2^64, which an integer parameter could not carry.
// Doubled braces in the format string come out as single ones.
std::function<std::string()> our_asset(std::string url, std::string sha256, std::string size) {
    return files_case(fmt::format(R"({{"linux-x64": {}}})", asset_json(url, sha256, size)));
}

// Adds the quotes itself, unlike our_asset. The row with a numeric version therefore goes through
// manifest_case.
std::function<std::string()> version_case(std::string version) {
    return manifest_case([version](ManifestSpec& m) { m.version = "\"" + version + "\""; });
}

// The quotes are part of the value, since it is pasted into JSON as it stands.
const std::string OUR_URL = R"("https://dl.zelm.example/vantro-1.2.2.run")";

// Limits are tried from both sides: a size of 2^31 passes and 2^31 + 1 does not. The format
// 4294967297 is 2^32 + 1, which would turn into 1 if it were cut to 32 bits before the range
// check. The expected texts are compared whole, so a changed message needs its rows changed too.
std::vector<EdgeCase> edge_cases() {
    // Columns in parse errors count from 1. The cut-off envelope has 13 characters, so its end is
    // met at column 14; with " x" appended, the x stands at the envelope's size + 2. Quoted input
    // is cut after 40 characters and gets an ellipsis: the opening quote plus 39 characters of the
    // signature there, 40 nines in the long version row.
    std::vector<EdgeCase> cases = {
        {"good", envelope_case([](EnvelopeBuilder&) {}), RELEASE},
        // The envelope
        {"envelope not JSON", [] { return std::string(R"({"manifest": )"); },
         NOT_READABLE + "parse error at line 1, column 14: syntax error while parsing value - "
                        "unexpected end of input; expected '[', '{', or a literal"},
        {"envelope an array", [] { return std::string("[]"); },
         NOT_READABLE + "envelope is not an object"},
        {"envelope with a fourth member",
         envelope_case([](EnvelopeBuilder& e) { e.extra = R"("expires": "never")"; }),
         NOT_READABLE + "envelope: unknown member \"expires\""},
        {"envelope member repeated",
         envelope_case([](EnvelopeBuilder& e) { e.extra = R"("key": "spare")"; }),
         NOT_READABLE + "repeated member \"key\""},
        {"envelope member missing",
         [] { return std::string(R"({"manifest": "e30=", "key": "release"})"); },
         NOT_READABLE + "envelope: missing member \"signature\""},
        {"envelope member not a string",
         [] { return std::string(R"({"manifest": "e30=", "key": 1, "signature": ""})"); },
         NOT_READABLE + "envelope: \"key\" is not a string"},
        {"trailing text after the envelope", [] { return EnvelopeBuilder{}.json() + " x"; },
         NOT_READABLE + "parse error at line 1, column " +
             std::to_string(EnvelopeBuilder{}.json().size() + 2) +
             ": syntax error while parsing value - invalid literal; last read: '\"" +
             to_base64(EnvelopeBuilder{}.raw_signature()).substr(0, 39) +
             "…'; expected end of input"},
        // The key
        {"key id not in the build", envelope_case([](EnvelopeBuilder& e) { e.key_id = "old"; }),
         UNKNOWN_KEY},
        {"key id compared byte for byte",
         envelope_case([](EnvelopeBuilder& e) { e.key_id = "Release"; }), UNKNOWN_KEY},
        {"signed by the spare key, cited as release",
         envelope_case([](EnvelopeBuilder& e) { e.signer = TestKey::from_seed(9); }),
         BAD_SIGNATURE},
        // The signature
        {"signature not base64",
         envelope_case([](EnvelopeBuilder& e) { e.signature = "not base64!"; }), BAD_SIGNATURE},
        {"signature without padding", envelope_case([](EnvelopeBuilder& e) {
             // 64 bytes encode to 88 characters ending in "==". Dropping those two loses no data,
             // so only the strict padding rule can refuse the text.
             std::string text = to_base64(e.raw_signature());
             e.signature = text.substr(0, text.size() - 2);
         }),
         BAD_SIGNATURE},
        {"signature of 63 bytes", envelope_case([](EnvelopeBuilder& e) {
             // 63 bytes encode to 84 characters without padding. The text is valid base64, so the
             // byte count has to be what refuses it.
             e.signature = to_base64(e.raw_signature().substr(0, 63));
         }),
         BAD_SIGNATURE},
        {"signature of 65 bytes", envelope_case([](EnvelopeBuilder& e) {
             // 65 bytes also encode to 88 characters, as many as a good signature, so checking the
             // length of the text alone would not catch this.
             e.signature = to_base64(e.raw_signature() + "x");
         }),
         BAD_SIGNATURE},
        {"wrong signature: one bit flipped", envelope_case([](EnvelopeBuilder& e) {
             std::string raw = e.raw_signature();
             // Byte 5 lies in R; S and the length stay as they were.
             raw[5] = static_cast<char>(raw[5] ^ 1);
             e.signature = to_base64(raw);
         }),
         BAD_SIGNATURE},
        {"signed without the context",
         envelope_case([](EnvelopeBuilder& e) { e.with_context = false; }), BAD_SIGNATURE},
        {"non-canonical signature (S + L)", envelope_case([](EnvelopeBuilder& e) {
             e.signature = to_base64(non_canonical(e.raw_signature()));
         }),
         BAD_SIGNATURE},
        {"small-order key with R = identity, S = 0",
         envelope_case([](EnvelopeBuilder& e) {
             // Byte 0 set to 1 makes R the identity, and the zeros after R make S = 0. With the
             // identity as key too, S*B = R + h*A reads identity = identity for every h, so the
             // equation holds whatever the message is. The refusal has to come from checking the
             // points.
             std::string forged(64, '\0');
             forged[0] = 1;
             e.signature = to_base64(forged);
         }),
         BAD_SIGNATURE,
         {UpdateKey{.id = "release", .key = identity_point()}}},
        {"key outside the prime-order subgroup",
         envelope_case([](EnvelopeBuilder&) {}),
         BAD_SIGNATURE,
         {UpdateKey{.id = "release", .key = mixed_order_key()}}},
        // The manifest's encoding and form
        {"manifest not base64", envelope_case([](EnvelopeBuilder& e) { e.manifest_b64 = "e30"; }),
         NOT_READABLE + "manifest is not base64"},
        {"manifest base64 with leftover bits",
         envelope_case([](EnvelopeBuilder& e) { e.manifest_b64 = "e31="; }),
         NOT_READABLE + "manifest is not base64"},
        {"manifest not JSON", envelope_case([](EnvelopeBuilder& e) { e.manifest = "{"; }),
         NOT_READABLE + "parse error at line 1, column 2: syntax error while parsing object key "
                        "- unexpected end of input; expected string literal"},
        {"manifest with an unknown member",
         manifest_case([](ManifestSpec& m) { m.extra = R"("channel": "beta")"; }),
         NOT_READABLE + "manifest: unknown member \"channel\""},
        {"manifest member repeated",
         manifest_case([](ManifestSpec& m) { m.extra = R"("version": "9.0.0")"; }),
         NOT_READABLE + "repeated member \"version\""},
        {"manifest without files", manifest_case([](ManifestSpec& m) { m.files.clear(); }),
         NOT_READABLE + "manifest: missing member \"files\""},
        {"manifest without notes", manifest_case([](ManifestSpec& m) { m.notes.clear(); }),
         "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1048576 "
         "notes=(none)"},
        {"notes null", manifest_case([](ManifestSpec& m) { m.notes = "null"; }),
         "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1048576 "
         "notes=(none)"},
        {"notes a number", manifest_case([](ManifestSpec& m) { m.notes = "3"; }),
         NOT_READABLE + "manifest: \"notes\" is not a string"},
        {"files an array", files_case("[]"), NOT_READABLE + "manifest: \"files\" is not an object"},
        {"format a string", manifest_case([](ManifestSpec& m) { m.format = R"("1")"; }),
         NOT_READABLE + "manifest: \"format\" is not an unsigned 32-bit integer"},
        {"format past 32 bits", manifest_case([](ManifestSpec& m) { m.format = "4294967297"; }),
         NOT_READABLE + "manifest: \"format\" is not an unsigned 32-bit integer"},
        {"format 2", manifest_case([](ManifestSpec& m) { m.format = "2"; }),
         NOT_READABLE + "format 2"},
        {"format 0", manifest_case([](ManifestSpec& m) { m.format = "0"; }),
         NOT_READABLE + "format 0"},
        {"another product", manifest_case([](ManifestSpec& m) { m.product = R"("zelm-video")"; }),
         OTHER_PRODUCT},
        {"product differing in case",
         manifest_case([](ManifestSpec& m) { m.product = R"("Zelm-Sound")"; }), OTHER_PRODUCT},
        // Versions
        {"version 1.2", version_case("1.2"), NOT_READABLE + "version 1.2"},
        {"version 01.2.3", version_case("01.2.3"), NOT_READABLE + "version 01.2.3"},
        {"version 1.2.3.4", version_case("1.2.3.4"), NOT_READABLE + "version 1.2.3.4"},
        {"version 1..3", version_case("1..3"), NOT_READABLE + "version 1..3"},
        {"version +1.2.3", version_case("+1.2.3"), NOT_READABLE + "version +1.2.3"},
        {"version 1.2.3 with a space", version_case("1.2. 3"), NOT_READABLE + "version 1.2. 3"},
        {"version of ten digits", version_case("1.2.1000000000"),
         NOT_READABLE + "version 1.2.1000000000"},
        {"long version quoted cut", version_case(std::string(60, '9')),
         NOT_READABLE + "version " + std::string(40, '9') + "…"},
        {"version a number", manifest_case([](ManifestSpec& m) { m.version = "122"; }),
         NOT_READABLE + "manifest: \"version\" is not a string"},
        {"same version", version_case("1.2.1"), "nothing newer"},
        {"older version", version_case("1.1.9"), "nothing newer"},
        {"newer minor beats older patch", version_case("1.10.0"),
         "release 1.10.0 https://dl.zelm.example/vantro-1.2.2.run "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1048576 "
         "notes=Faster saving."},
        {"newer without our platform",
         files_case(
             fmt::format(R"({{"windows-x64": {}}})", asset_json(OUR_URL, GOOD_SHA256, "1048576"))),
         "nothing newer"},
        {"newer with no files", files_case("{}"), "nothing newer"},
        // Addresses of the files, also those of other platforms
        {"plain-http url for another platform",
         files_case(
             fmt::format(R"({{"linux-x64": {}, "windows-x64": {}}})",
                         asset_json(OUR_URL, GOOD_SHA256, "1048576"),
                         asset_json(R"("http://dl.zelm.example/a.exe")", GOOD_SHA256, "10"))),
         NOT_HTTPS},
        {"plain-http url on loopback",
         our_asset(R"("http://127.0.0.1:8080/a.run")", std::string(GOOD_SHA256), "10"), NOT_HTTPS},
        {"url https:// alone", our_asset(R"("https://")", std::string(GOOD_SHA256), "10"),
         NOT_HTTPS},
        {"url in upper case",
         our_asset(R"("HTTPS://dl.zelm.example/a")", std::string(GOOD_SHA256), "10"), NOT_HTTPS},
        {"url not checked for an older version", manifest_case([](ManifestSpec& m) {
             // Version 1.0.0 alone would give "nothing newer". Expecting the HTTPS error shows
             // that addresses are checked before versions are compared.
             m.version = R"("1.0.0")";
             m.files = fmt::format(R"({{"linux-x64": {}}})",
                                   asset_json(R"("ftp://x")", GOOD_SHA256, "10"));
         }),
         NOT_HTTPS},
        // Digests
        {"sha256 in upper case",
         our_asset(OUR_URL, R"("0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef")",
                   "10"),
         NOT_READABLE + "sha256"},
        {"sha256 of 63 digits",
         our_asset(OUR_URL, R"("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde")",
                   "10"),
         NOT_READABLE + "sha256"},
        {"sha256 with a g",
         our_asset(OUR_URL, R"("g123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")",
                   "10"),
         NOT_READABLE + "sha256"},
        // Sizes
        {"size 0", our_asset(OUR_URL, std::string(GOOD_SHA256), "0"), NOT_READABLE + "size"},
        {"size 2^31", our_asset(OUR_URL, std::string(GOOD_SHA256), "2147483648"),
         "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 2147483648 "
         "notes=Faster saving."},
        {"size 2^31 + 1", our_asset(OUR_URL, std::string(GOOD_SHA256), "2147483649"),
         NOT_READABLE + "size"},
        {"size 1", our_asset(OUR_URL, std::string(GOOD_SHA256), "1"),
         "release 1.2.2 https://dl.zelm.example/vantro-1.2.2.run "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 1 "
         "notes=Faster saving."},
        {"size negative", our_asset(OUR_URL, std::string(GOOD_SHA256), "-1"),
         NOT_READABLE + "asset \"linux-x64\": \"size\" is not an unsigned 64-bit integer"},
        {"size a fraction", our_asset(OUR_URL, std::string(GOOD_SHA256), "10.5"),
         NOT_READABLE + "asset \"linux-x64\": \"size\" is not an unsigned 64-bit integer"},
        {"size past 64 bits", our_asset(OUR_URL, std::string(GOOD_SHA256), "18446744073709551616"),
         NOT_READABLE + "asset \"linux-x64\": \"size\" is not an unsigned 64-bit integer"},
        {"asset with an unknown member",
         files_case(
             R"({"linux-x64": {"url": "https://a/b", "sha256": "x", "size": 1, "md5": ""}})"),
         NOT_READABLE + "asset \"linux-x64\": unknown member \"md5\""},
        {"asset member repeated",
         files_case(
             R"({"linux-x64": {"url": "https://a/b", "url": "https://c", "sha256": "x", "size": 1}})"),
         NOT_READABLE + "repeated member \"url\""},
        {"asset without sha256", files_case(R"({"linux-x64": {"url": "https://a/b", "size": 1}})"),
         NOT_READABLE + "asset \"linux-x64\": missing member \"sha256\""},
    };
    return cases;
}

// Turns each row into a test of its own, so a failing row is reported by name and the others still
// run.
class SignedInformation : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(SignedInformation, GivesItsExactResult) {
    const EdgeCase& edge = GetParam();
    // describe gives a release, "nothing newer" and an error the same textual form, which is why
    // one comparison serves all rows.
    EXPECT_EQ(describe(verify_update_information(edge.body(), edge.keys, PRODUCT)), edge.expected);
}

INSTANTIATE_TEST_SUITE_P(EdgeList, SignedInformation, ::testing::ValuesIn(edge_cases()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters become underscores: "size 2^31" turns into size_2_31.
                             // Names must still differ afterwards; a new row "size 2 31" would
                             // clash with that one.
                             std::string name;
                             for (char c : info.param.name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // may have, hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(SigningContext, IsThirtyBytes) {
    // Ties the context's text to its declared size. The row "signed without the context" shows
    // that signatures have to cover it.
    EXPECT_EQ(signing_context().size(), SIGNING_CONTEXT_SIZE);
}

TEST(Base64, DecodesOnlyStrictStandardText) {
    // nullopt means the text must be refused. That differs from an empty result: "" is valid and
    // decodes to no bytes.
    struct Case {
        std::string_view text;
        std::optional<std::string_view> bytes;
    };
    // In "Zg==" the g has the value 32, binary 100000: its top two bits finish the byte and the
    // low four are left over, all zero. The h in "Zh==" is 33, which leaves a 1 there, so two
    // texts would decode to the same byte if it were accepted. Whitespace, the URL alphabet's -
    // and _, and anything after the padding are refused as well.
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"+/+/", "\xfb\xff\xbf"},
        {"Zg", std::nullopt},
        {"Zg=", std::nullopt},
        {"Zh==", std::nullopt},  // leftover bits
        {"Zm9=", std::nullopt},
        {"Z===", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm-v", std::nullopt},
        {"Zm_v", std::nullopt},
        {"=Zg=", std::nullopt},
        {"Zm 9", std::nullopt},
    };
    for (const Case& c : cases) {
        auto decoded = decode_base64(c.text);
        if (!c.bytes) {
            EXPECT_FALSE(decoded) << c.text;
            continue;
        }
        // ASSERT leaves the test here, so the next line does not dereference an empty result.
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
    }
}

TEST(VersionRule, ComparesTriplesOfPlainNumbers) {
    // A lone 0 is a valid part; a zero in front of other digits, as in 00.1.2 or 1.02.3, is not.
    EXPECT_EQ(parse_version("0.0.0"), (Version{0, 0, 0}));
    // Nine digits are the longest part accepted; the list below refuses a part of ten.
    EXPECT_EQ(parse_version("999999999.10.0"), (Version{999999999, 10, 0}));
    // The text must be the triple and nothing else, so signs, spaces and a final newline are
    // refused. The last entry starts with a full-width 1, which is not an ASCII digit.
    for (std::string_view bad :
         {"", "1", "1.2", "1.2.", ".1.2", "1.2.3.", "1.2.3.4", "00.1.2", "1.02.3", "1.2.-3",
          "1.2.3a", " 1.2.3", "1.2.3 ", "1.2.3\n", "1.2.1000000000", "１.2.3"}) {
        EXPECT_FALSE(parse_version(bad)) << bad;
    }
    // Parts compare as numbers: 10 is above 9, whereas as text "1.10.0" would sort before "1.9.9".
    EXPECT_GT(*parse_version("1.10.0"), *parse_version("1.9.9"));
}

TEST(AddressRule, AllowsHttpsAndLoopbackOnlyWhereAsked) {
    using net::Loopback;
    // refused and allowed name the loopback mode, not the verdict. Each holds what is_allowed_url
    // must return in that mode, so refused = true means the address is accepted even with loopback
    // refused.
    struct Case {
        std::string_view url;
        bool refused;
        bool allowed;
    };
    const Case cases[] = {
        {"https://a", true, true},
        {"https://", false, false},
        {"HTTPS://a.example", false, false},
        {"http://a.example/x", false, false},
        {"http://127.0.0.1:8080/u", false, true},
        {"http://127.0.0.1/", false, true},  // 17 characters
        {"http://127.0.0.1:", false, true},
        {"http://localhost:1", false, true},
        {"http://localhost/x/y", false, false},
        {"http://127.0.0.10/", false, false},
        {"http://127.0.0.1.evil/", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_allowed_url(Loopback::Refused, c.url), c.refused) << c.url;
        EXPECT_EQ(is_allowed_url(Loopback::Allowed, c.url), c.allowed) << c.url;
    }
}

// Writes one line of the key list in the form id:base64, without surrounding spaces. No check is
// made here, so rows can put unusable keys or ids into it.
std::string key_line(std::string_view id, const std::array<unsigned char, 32>& key) {
    return fmt::format("{}:{}", id, to_base64(as_text(key)));
}

TEST(KeyList, AcceptsOnlyUsableKeys) {
    auto good = TestKey::from_seed(7).public_key;
    auto non_canonical_one = identity_point();  // y = 1 + p: the identity, not canonical
    // 1 + p is 2^255 - 18, so the little-endian first byte is 256 - 18 = 238 = 0xee, the middle
    // ones are 0xff and the last is 0x7f. Every byte is overwritten; the starting point only
    // supplies the type.
    non_canonical_one.fill(0xff);
    non_canonical_one[0] = 0xee;
    non_canonical_one[31] = 0x7f;
    struct Case {
        std::string name;
        std::string lines;
        // The ids expected, in the order of the lines, or nullopt if the whole list must be
        // refused.
        std::optional<std::vector<std::string>> ids;
    };
    // Spaces, tabs and a carriage return around either part are dropped, and blank lines and lines
    // starting with # are skipped, even when indented. A list that ends up with no key is refused
    // like a bad one, and a single bad line discards the good keys beside it.
    const Case cases[] = {
        {"one key", key_line("release", good), std::vector<std::string>{"release"}},
        {"spaces around the parts", "  release \t:  " + to_base64(as_text(good)) + "  \r\n",
         std::vector<std::string>{"release"}},
        {"comments and blank lines",
         "# keys\n\n" + key_line("a", good) + "\n  # old\n" + key_line("b", good),
         std::vector<std::string>{"a", "b"}},
        {"only comments", "# none\n\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"no colon", "release " + to_base64(as_text(good)), std::nullopt},
        {"key not base64", "release:****", std::nullopt},
        {"key of 31 bytes", "release:" + to_base64(as_text(good).substr(0, 31)), std::nullopt},
        {"small-order key", key_line("weak", identity_point()), std::nullopt},
        {"order-2 key", key_line("weak", order_two_point()), std::nullopt},
        {"key outside the prime-order subgroup", key_line("mixed", mixed_order_key()),
         std::nullopt},
        {"non-canonical encoding", key_line("odd", non_canonical_one), std::nullopt},
        {"one bad line spoils the list",
         key_line("release", good) + "\n" + key_line("weak", identity_point()), std::nullopt},
        {"not UTF-8", key_line("rel\xff", good), std::nullopt},
    };
    for (const Case& c : cases) {
        auto config = config_from("https://updates.zelm.example/v1", c.lines);
        // Must be an ASSERT: once both sides agree, a config that exists guarantees that c.ids can
        // be dereferenced below.
        ASSERT_EQ(config.has_value(), c.ids.has_value()) << c.name;
        if (!config) {
            continue;
        }
        std::vector<std::string> ids;
        for (const UpdateKey& key : config->keys) {
            ids.push_back(key.id);
            // Every accepted row uses the same key under different ids, so one comparison checks
            // the decoding for all of them.
            EXPECT_EQ(key.key, good) << c.name;
        }
        EXPECT_EQ(ids, *c.ids) << c.name;
        // A config made from the build's texts must not open loopback by itself.
        EXPECT_EQ(config->allow_loopback, net::Loopback::Refused);
    }
    // A usable key list is not enough: without an endpoint there is no configuration.
    EXPECT_FALSE(config_from(std::nullopt, key_line("release", good)));
}

TEST(BuildWithoutUpdateInformation, HasNoConfiguration) {
    // The app's identity is set for the whole process, so each test that depends on it sets it
    // first instead of relying on test order.
    services::set_app(services::APP_INFO);
    EXPECT_FALSE(load_config());
    EXPECT_FALSE(is_available_in_build());
    // The version is the one the table treats as "same version", and the platform is the key under
    // which its files are offered.
    EXPECT_EQ(user_agent(), "zelm-sound/1.2.1 (linux-x64)");
}

TEST(FetchAndVerify, RefusesEndpointsThatAreNotHttpsBeforeAnyRequest) {
    services::set_app(services::APP_INFO);
    // The first has no host, the second is loopback over plain HTTP, and the third has another
    // scheme.
    for (std::string endpoint : {"https://", "http://127.0.0.1:9/update.json", "ftp://x/y"}) {
        UpdateConfig config{.endpoint = endpoint, .keys = testing::test_keys()};
        EXPECT_EQ(describe(fetch_and_verify(config)), NOT_HTTPS) << endpoint;
    }
}

}  // namespace
}  // namespace update
