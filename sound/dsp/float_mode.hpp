#pragma once

namespace dsp {

// Flush-to-zero and denormals-are-zero on the calling thread for the
// guard's lifetime; the thread's previous mode comes back after. Every
// thread that runs processors holds one: in silence, feedback loops and
// filter tails otherwise settle into subnormal values, which cost the
// processor several times the work of sound and slow the next one too.
class SubnormalsFlushed {
public:
    SubnormalsFlushed();
    ~SubnormalsFlushed();
    SubnormalsFlushed(const SubnormalsFlushed&) = delete;
    SubnormalsFlushed& operator=(const SubnormalsFlushed&) = delete;

private:
    unsigned saved_mode_;
};

}  // namespace dsp
