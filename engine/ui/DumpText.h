#pragma once
// A component that knows what it shows on screen implements this to give the state
// dump (dumpScene) a short text, e.g. a label's text or a slider's value. Other
// components are dumped from their registered fields.

#include <string>

namespace sb {

class DumpText {
public:
    virtual ~DumpText() = default;
    // Appends a one-line description, without the type name or a line break.
    virtual void appendDumpText(std::string& out) const = 0;
};

}  // namespace sb

namespace sb {

// `text` in double quotes with JSON escapes, for dump lines.
std::string dumpQuoted(const std::string& text);
// A number with up to `decimals` decimals, trailing zeros dropped ("0.5", "1").
std::string dumpNumber(double value, int decimals = 3);

}  // namespace sb
