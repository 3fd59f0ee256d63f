// The diagnostic log: plain lines that scripts and the runtime write.
// Lines are kept until someone takes them (the scenario runner's dump does); they can also be echoed to stderr.
#pragma once
#include <string>
#include <vector>

namespace eng {

class Log {
public:
    void write(const std::string& line);          // append one line
    std::vector<std::string> take();              // lines written since the last take
    const std::vector<std::string>& pending() const { return lines_; }
    void setEcho(bool on) { echo_ = on; }          // also print every line to stderr
private:
    std::vector<std::string> lines_;
    bool echo_ = false;
};

}  // namespace eng
