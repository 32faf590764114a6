#pragma once

#include <cstdint>
#include <memory>

// The small C-style interface through which the program drives the time
// stretch and pitch shift engine. Buffers are interleaved: frame f of channel
// c at f * channels + c, with the channel count given at creation. Frame
// counts are signed 32-bit.
namespace dsp::stretch {

struct Handle;

// An engine for `channels` channels at `sample_rate`, with a block of
// 0.12 s and an interval of 0.03 s, seeded from the system's random source.
// Null for a rate at which the interval is under one frame (below about
// 34 Hz).
Handle* stretch_create(std::int32_t channels, float sample_rate);
// The same with a given seed, so a run can be repeated exactly.
Handle* stretch_create(std::int32_t channels, float sample_rate, std::uint32_t seed);
// Accepts a null handle.
void stretch_destroy(Handle* handle);
// From now on the engine spreads each block's independent parts over
// helper threads of its own, with the same results: for offline stretches
// only, as its calls then wait for the helpers, and only from a thread that
// flushes subnormals.
void stretch_spread_over_threads(Handle* handle);

// The whole input at once. True: the output holds output_frames frames
// aligned with the input's start. False (the output is not touched): the
// output is shorter than twice the output latency.
bool stretch_process_all(Handle* handle, const float* input, std::int32_t input_frames,
                         float* output, std::int32_t output_frames);
// The same over channels kept apart: inputs[c] and outputs[c] are channel
// c's samples.
bool stretch_process_all_channels(Handle* handle, const float* const* inputs,
                                  std::int32_t input_frames, float* const* outputs,
                                  std::int32_t output_frames);
// Streaming: the live pitch shifter passes equal input and output counts
// and reports input + output latency as its own.
void stretch_process(Handle* handle, const float* input, std::int32_t input_frames, float* output,
                     std::int32_t output_frames);
std::int64_t stretch_input_latency(const Handle* handle);
std::int64_t stretch_output_latency(const Handle* handle);
void stretch_reset(Handle* handle);
// Factor 2^(semitones / 12), taking effect at the next block start.
void stretch_set_pitch_semitones(Handle* handle, float semitones, float tonality_limit);

struct HandleDeleter {
    void operator()(Handle* handle) const { stretch_destroy(handle); }
};
using UniqueHandle = std::unique_ptr<Handle, HandleDeleter>;

}  // namespace dsp::stretch
