// The recording writer draining a stereo 48 kHz take as fast as a producer
// can fill the capture ring (1024-frame blocks, as an input callback gives
// them): how many times real time the writer keeps up with, best of RUNS.
//
//     take_writer_bench [RUNS [SECONDS]]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sound/engine/take_writer.hpp"

namespace {

constexpr std::uint32_t RATE = 48000;
constexpr std::size_t BLOCK = 1024 * 2;

double run_once(const std::filesystem::path& path, std::uint64_t seconds) {
    std::filesystem::remove(path);
    auto [producer, consumer] = engine::make_ring<float>(RATE * 2 * 10);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto writer = engine::record::TakeWriter::create(path, {.channels = 2, .sample_rate = RATE},
                                                     std::move(consumer), stop,
                                                     std::make_shared<engine::TakeState>());
    if (!writer) {
        std::fprintf(stderr, "take_writer_bench: %s\n", writer.error().fmt().c_str());
        std::exit(1);
    }
    std::vector<float> samples(BLOCK);
    for (std::size_t i = 0; i < BLOCK; ++i) {
        samples[i] = static_cast<float>(i % 200) / 200.0f - 0.5f;
    }
    const auto start = std::chrono::steady_clock::now();
    std::thread draining([&] { (void)std::move(*writer).run(); });
    const std::uint64_t blocks = seconds * RATE * 2 / BLOCK;
    for (std::uint64_t b = 0; b < blocks;) {
        if (producer.push_some(samples) == BLOCK) {
            ++b;
        } else {
            std::this_thread::yield();
        }
    }
    stop->store(true);
    draining.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(seconds) / took.count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::uint64_t seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
    const auto path = std::filesystem::temp_directory_path() /
                      ("take-writer-bench-" + std::to_string(::getpid()) + ".wav");
    double best = 0.0;
    for (int run = 0; run < runs; ++run) {
        best = std::max(best, run_once(path, seconds));
    }
    std::filesystem::remove(path);
    std::printf("take-writer: %.0f x real time\n", best);
}
