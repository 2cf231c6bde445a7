// FrameTrace.h - one hex line per frame received ("> ") and sent ("< ").
#pragma once

#include <cstdio>
#include <string>

#include "vkbd/FrameLayout.h"

namespace vkbd {

class FrameTrace {
  public:
    FrameTrace() = default;
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // Starts a new trace file, mode 0600, or empties the user's own old one.
    // A symbolic link, anything but a regular file, and a file of another
    // user are refused untouched: the trace must not overwrite a file that
    // the path was made to lead to. False with the reason in *problem when
    // the trace cannot be written.
    bool open(const std::string& path, std::string* problem = nullptr);

    void received(const Frame& frame) { write('>', frame); }
    void sent(const Frame& frame) { write('<', frame); }

    static std::string formatLine(char direction, const Frame& frame);

  private:
    void write(char direction, const Frame& frame);
    std::FILE* file_ = nullptr;
};

}  // namespace vkbd
