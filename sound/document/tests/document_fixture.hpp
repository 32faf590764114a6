/*
 * Builds the JSON values, audio, chunks and packages that the document tests feed in, so that a
 * test spells out just the part it is about. Text goes through parsed into package_of, byte lists
 * go through shared into the constant buffers that chunks hold, and channels go through samples_of
 * into file_document. The helpers that parse text or create audio report a failure at the spot and
 * still return a value, so the test carries on.
 */
#pragma once
// Small documents and packages for the document tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "sound/document/document.hpp"

namespace document_fixture {

inline base::json::Value parsed(std::string_view text) {
    auto value = base::json::parse(text);
    EXPECT_TRUE(value) << text;
    // A text that does not parse has failed the test by now, and the caller goes on with a default
    // Value.
    return value.value_or(base::json::Value());
}

inline session::document::SharedAudio samples_of(std::uint32_t rate,
                                                 session::document::AudioData::Channels channels) {
    auto made = session::document::AudioData::create(rate, std::move(channels));
    EXPECT_TRUE(made);
    // After a failed create this is a null pointer, so a caller must not count on being able to
    // dereference it.
    return made.value_or(nullptr);
}

inline session::document::Document file_document(session::document::SharedAudio samples,
                                                 std::vector<session::Marker> markers = {}) {
    return session::document::Document(session::document::File{
        std::move(samples), session::markers::into_shared(std::move(markers))});
}

inline session::package::SharedBytes shared(std::vector<std::byte> bytes) {
    return std::make_shared<const std::vector<std::byte>>(std::move(bytes));
}

inline session::package::SharedBytes bytes_of(std::initializer_list<unsigned> values,
                                              std::size_t size = 0) {
    // The larger size wins, so size can pad with zero bytes but never cuts values short:
    // png_bytes() is the 8 signature bytes followed by 8 zeros.
    std::vector<std::byte> bytes(std::max(size, values.size()));
    std::size_t at = 0;
    for (unsigned value : values) {
        bytes[at++] = static_cast<std::byte>(value);
    }
    return shared(std::move(bytes));
}

inline session::package::SharedBytes png_bytes(std::size_t size = 16) {
    return bytes_of({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, size);
}

// The bytes of floats in little-endian order.
inline session::package::SharedBytes float_bytes(std::initializer_list<float> samples) {
    std::vector<std::byte> bytes;
    for (float sample : samples) {
        const auto bits = std::bit_cast<std::uint32_t>(sample);
        // Taking the low byte first gives the same order on any host: 1.0f has the bits 0x3F800000
        // and becomes 00 00 80 3F.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::byte>(bits >> shift));
        }
    }
    return shared(std::move(bytes));
}

inline std::string hex(const base::hash::Hash& hash) {
    return base::hash::hash_to_hex(hash);
}

// A package holding `document_text` and whatever chunks the test stored.
inline session::package::Package package_of(std::string_view document_text,
                                            session::package::ChunkMap chunks = {}) {
    session::package::Package package;
    package.document = parsed(document_text);
    package.chunks = std::move(chunks);
    return package;
}

inline std::string pretty(const session::package::Package& package) {
    return base::json::to_pretty_text(package.document);
}

}  // namespace document_fixture
