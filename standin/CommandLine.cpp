/*
 * Turns the program's argument list into a CommandLine. A small cursor class splits each argument
 * into an option and an optional inline value, ParseCommandLine dispatches on that option, and
 * ParseFault reads the comma-separated form of --fault. Shortcut options such as --silent or
 * --refuse each build one Fault and append it, so faults keep the order given. Sample settings are
 * gathered first and applied only after every argument is read. Every bad input ends in
 * std::invalid_argument with a message meant for the user.
 */
#include "standin/CommandLine.h"

#include <cstdlib>
#include <stdexcept>

namespace Standin {
namespace {

// Picks the data folder: XDG_DATA_HOME when set, else a folder under HOME's .local/share, else a
// relative folder in the working directory. An empty variable counts as unset, so HOME="" falls
// through to the relative name.
std::string DefaultDataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/kestrine-phone";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kestrine-phone";
    return "kestrine-phone-data";
}

// Reads the whole string as an int: "12" gives 12, while "12x" (2 of 3 characters used) and "x"
// throw with the option's name in the message. An out-of-range value also throws, because stoi's
// own exception is caught and turned into used = 0.
int ToNumber(const std::string& text, const std::string& option)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The used == 0 test is what rejects an empty string: there stoi throws, used stays 0, and 0
    // equals text.size().
    if (used == 0 || used != text.size())
        throw std::invalid_argument(option + " needs a number, not \"" + text + "\"");
    return value;
}

// Names must match exactly, including case; anything else throws.
FaultKind ToKind(const std::string& text)
{
    if (text == "silence")
        return FaultKind::Silence;
    if (text == "refuse")
        return FaultKind::Refuse;
    if (text == "broken-frame")
        return FaultKind::BrokenFrame;
    if (text == "broken-json")
        return FaultKind::BrokenJson;
    if (text == "slow")
        return FaultKind::Slow;
    if (text == "inflate-count")
        return FaultKind::InflateCount;
    if (text == "stall")
        return FaultKind::Stall;
    if (text == "cut")
        return FaultKind::Cut;
    if (text == "hang-up")
        return FaultKind::HangUp;
    throw std::invalid_argument("unknown fault \"" + text + "\"");
}

// "--name=value" or "--name value".
class Arguments {
public:
    // Keeps a reference to the caller's vector, so that vector must outlive the cursor;
    // ParseCommandLine keeps both in one scope.
    explicit Arguments(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    // Splits only arguments that start with "--" and contain '=', at the first '=': "--silent=3"
    // gives option "--silent" and inline value "3". "-d=x" stays one whole option and is later
    // reported as unknown. Returns false once every argument is consumed.
    bool Next()
    {
        if (index_ >= arguments_.size())
            return false;
        const std::string& argument = arguments_[index_++];
        const std::size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            option_ = argument.substr(0, equals);
            inlineValue_ = argument.substr(equals + 1);
        } else {
            option_ = argument;
            // Reset so an inline value from the previous argument cannot be mistaken for this
            // one's.
            inlineValue_.reset();
        }
        return true;
    }
    const std::string& Option() const { return option_; }
    // Lets options with an optional value tell "--silent" from "--silent=3"; those options never
    // take the following argument.
    bool HasInlineValue() const { return inlineValue_.has_value(); }
    // Without an inline value the following argument is consumed, so "--data DIR" uses two slots.
    // An option in last place with nothing after it throws.
    std::string Value()
    {
        if (inlineValue_)
            return *inlineValue_;
        if (index_ >= arguments_.size())
            throw std::invalid_argument(option_ + " needs a value");
        return arguments_[index_++];
    }
    int Number() { return ToNumber(Value(), option_); }

private:
    const std::vector<std::string>& arguments_;
    std::size_t index_ = 0;
    std::string option_;
    std::optional<std::string> inlineValue_;
};

} // namespace

// The first comma-separated piece is the kind, and every later piece is key=value split at its
// first '='. For "cut,frames=2,message=a=b", the kind is Cut, frames is 2 and message is "a=b". A
// message can hold no comma. A key given twice keeps its last value.
Fault ParseFault(const std::string& text)
{
    Fault fault;
    std::size_t start = 0;
    bool first = true;
    // Looping while start <= size still reads a trailing empty piece. "" gives an empty kind,
    // which ToKind rejects. "slow," ends with an empty setting, which throws for lacking '='.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        // After the last piece, end is text.size(), so start passes the size and the loop ends.
        start = end + 1;
        if (first) {
            fault.kind = ToKind(part);
            first = false;
            continue;
        }
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos)
            throw std::invalid_argument("fault setting \"" + part + "\" needs key=value");
        const std::string key = part.substr(0, equals);
        const std::string value = part.substr(equals + 1);
        if (key == "method")
            fault.method = value;
        else if (key == "type")
            fault.type = ToNumber(value, key);
        else if (key == "skip")
            fault.skip = ToNumber(value, key);
        else if (key == "times")
            fault.times = ToNumber(value, key);
        else if (key == "code")
            fault.code = ToNumber(value, key);
        else if (key == "message")
            fault.message = value;
        else if (key == "ms")
            fault.delayMs = ToNumber(value, key);
        else if (key == "count")
            fault.count = ToNumber(value, key);
        else if (key == "frames")
            fault.frames = ToNumber(value, key);
        else
            throw std::invalid_argument("unknown fault setting \"" + key + "\"");
    }
    return fault;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Set before parsing so that a -d anywhere in the list overrides it.
    line.phone.dataFolder = DefaultDataFolder();
    // Kept as optionals to record whether each option was given, so SampleOptions keeps its own
    // default for any that were not.
    std::optional<std::uint32_t> seed;
    std::optional<int> cards;
    std::optional<int> entries;
    std::optional<int> calls;
    bool sample = false;
    Arguments args(arguments);
    while (args.Next()) {
        const std::string& option = args.Option();
        // Help only sets a flag and parsing goes on, so a bad option later in the list still
        // throws.
        if (option == "-h" || option == "--help") {
            line.help = true;
        } else if (option == "-d" || option == "--data") {
            line.phone.dataFolder = args.Value();
        } else if (option == "-n" || option == "--name") {
            line.phone.deviceName = args.Value();
        } else if (option == "--sample") {
            sample = true;
        } else if (option == "--seed") {
            // A negative number converts modulo 2^32, so --seed -1 gives 4294967295.
            seed = static_cast<std::uint32_t>(args.Number());
        } else if (option == "--cards" || option == "--entries" || option == "--calls") {
            // The nested conditional picks which of the three optionals receives the count.
            const int count = args.Number();
            if (count < 0)
                throw std::invalid_argument(option + " needs a count of 0 or more");
            (option == "--cards" ? cards : option == "--entries" ? entries : calls) = count;
        } else if (option == "--silent") {
            Fault fault(FaultKind::Silence);
            // "--silent" alone gives times 0, which Take treats as hitting every matching request;
            // "--silent=3" hits three. "--silent 3" leaves "3" as the next argument, which then
            // fails as an unknown option.
            fault.times = args.HasInlineValue() ? args.Number() : 0;
            line.faults.push_back(fault);
        } else if (option == "--refuse") {
            const std::string value = args.Value();
            // The code is the text before the first colon, or the whole value when there is none:
            // "4:full" gives code 4 and message "full", "4" gives code 4 and an empty message.
            const std::size_t colon = value.find(':');
            Fault fault(FaultKind::Refuse);
            // Times 0 makes the refusal hit every request instead of the single request a Fault
            // hits by default.
            fault.times = 0;
            fault.code = ToNumber(value.substr(0, colon), option);
            if (colon != std::string::npos)
                fault.message = value.substr(colon + 1);
            line.faults.push_back(fault);
        } else if (option == "--slow") {
            Fault fault(FaultKind::Slow);
            fault.times = 0;
            fault.delayMs = args.Number();
            line.faults.push_back(fault);
        } else if (option == "--broken-frame" || option == "--broken-json") {
            Fault fault(option == "--broken-frame" ? FaultKind::BrokenFrame : FaultKind::BrokenJson);
            fault.times = args.HasInlineValue() ? args.Number() : 0;
            line.faults.push_back(fault);
        } else if (option == "--fault") {
            // Faults from --fault keep their own times and skip, so they can be aimed at a single
            // request.
            line.faults.push_back(ParseFault(args.Value()));
        } else if (option == "--repeat") {
            line.repeatUploadFrames = args.Number();
        } else if (option == "--unplug-after") {
            line.unplugAfterFrames = args.Number();
        } else {
            throw std::invalid_argument("unknown option \"" + option + "\" (see --help)");
        }
    }
    // Checked after the loop, so --seed may come before or after --sample.
    if ((seed || cards || entries || calls) && !sample)
        throw std::invalid_argument("--seed, --cards, --entries and --calls need --sample");
    if (sample) {
        // Starts from SampleOptions' defaults and overrides only the fields that were given.
        line.sample = SampleOptions{};
        line.sample->seed = seed.value_or(line.sample->seed);
        line.sample->cards = cards.value_or(line.sample->cards);
        line.sample->directoryEntries = entries.value_or(line.sample->directoryEntries);
        line.sample->calls = calls.value_or(line.sample->calls);
    }
    return line;
}

// Help for -h. The fault defaults it names, such as times=1, code=2 and frames=1, are those of
// Fault.
std::string HelpText()
{
    return R"(Usage: kestrine-phone [OPTION]...
A stand-in for the desk telephone: appears as a USB device on the device-interface layer,
answers the Kestrine program from a data folder and stores what it sends. Logs each request it
handles on one line. Ends on Ctrl-C (SIGINT) or SIGTERM, unplugging itself first.

Data:
  -d, --data DIR        data folder of the telephone
                        (default: $XDG_DATA_HOME/kestrine-phone or ~/.local/share/kestrine-phone)
      --sample          replace the data folder's content with a sample telephone first:
                        300 cards, a group directory of 180, 60 calls and 4 local recordings
                        with Ogg Speex recordings, 4 ringtones, 4 JPEG pictures
      --seed N          seed of the sample (default 1); the same seed gives the same telephone
      --cards N         cards of the sample's phone book (default 300)
      --entries N       entries of the sample's group directory (default 180)
      --calls N         the sample's number of calls (default 60), e.g. 10000 for a long list
  -n, --name NAME       name of the device folder (default kestrine-phone)

Faults (each may be given several times; they apply in the order given):
      --silent[=N]      give no answer to the next N requests (default: to every request)
      --refuse CODE[:MESSAGE]
                        refuse every request with "return_code" CODE and "return_message" MESSAGE
      --broken-frame[=N]
                        answer the next N requests (default: all) with a frame that does not
                        start like a frame
      --broken-json[=N] answer the next N requests (default: all) with JSON cut in half
      --slow MS         pause MS milliseconds before every frame of every answer
      --repeat K        answer "repeat" to the next K upload frames that announce more
      --unplug-after N  drop out (disappear as a device and end) on the N-th frame received
      --fault KIND[,KEY=VALUE]...
                        a fault aimed at some requests. KIND is silence, refuse, broken-frame,
                        broken-json, slow, inflate-count, stall (answer nothing for a time, as a
                        stopped process, then go on with everything pending), cut (send only the
                        first frames of the answer) or hang-up (hang up the answer pipe, as a
                        telephone that died, but still take what the PC writes). KEYs:
                          method=M   only requests of method M (getcount, query.children,
                                     create, destroy, or upload for upload frames)
                          type=T     only requests of resource type T (40, 45 ... 54)
                          skip=N     let N matching requests pass first (default 0)
                          times=N    hit N matching requests (default 1; 0 for all)
                          code=C     refuse: the return_code (default 2)
                          message=S  refuse: the return_message
                          ms=MS      slow: the pause before each frame; stall: how long
                          count=N    inflate-count: the count the answer announces
                          frames=K   stall, cut: frames of the answer that go out first
                                     (default 1)
                        Example: --fault refuse,method=create,type=50,skip=1,code=4,message=满
                        refuses the second contact-card batch;
                        --fault cut,method=query.children,type=46,skip=1,frames=2
                        cuts the second recording request's answer after two frames.

  -h, --help            show this text
)";
}

} // namespace Standin
