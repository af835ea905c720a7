#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/Faults.h"
#include "standin/Phone.h"

namespace Standin {

// What kestrine-phone was asked to do.
struct CommandLine {
    PhoneOptions phone;
    std::optional<SampleOptions> sample; // --sample
    std::vector<Fault> faults;
    int repeatUploadFrames = 0;
    int unplugAfterFrames = 0;
    bool help = false;
};

// Parses the arguments after the program name; throws std::invalid_argument with a message for
// the user on a bad option.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
// Reads the value of one --fault option: KIND[,key=value...].
Fault ParseFault(const std::string& text);
std::string HelpText();

} // namespace Standin
