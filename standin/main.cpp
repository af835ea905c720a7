#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <pthread.h>
#include <string>
#include <vector>

#include "standin/CommandLine.h"
#include "standin/Phone.h"

namespace {

// Signals are taken by sigwait in the main thread only; the telephone's thread never sees them.
sigset_t EndSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

} // namespace

int main(int argc, char** argv)
{
    Standin::CommandLine line;
    try {
        line = Standin::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "kestrine-phone: " << error.what() << "\n";
        return 2;
    }
    if (line.help) {
        std::cout << Standin::HelpText();
        return 0;
    }

    const sigset_t signals = EndSignals();
    // Blocking must come before the Phone is built, because POSIX threads inherit the mask at
    // creation. Blocked signals stay pending for sigtimedwait instead of taking their default
    // action.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        Standin::Phone phone(line.phone);
        // std::endl flushes each log line as it is written.
        phone.SetLog([](const std::string& text) { std::cout << text << std::endl; });
        if (line.sample) {
            std::cout << "making a sample telephone (seed " << line.sample->seed << ") in "
                      << line.phone.dataFolder.string() << std::endl;
            if (!phone.FillSample(*line.sample)) {
                std::cerr << "kestrine-phone: cannot write the sample data to " << line.phone.dataFolder.string()
                          << "\n";
                return 1;
            }
        }
        for (const Standin::Fault& fault : line.faults)
            phone.Inject(fault);
        phone.RepeatUploadFrames(line.repeatUploadFrames);
        phone.UnplugAfterFrames(line.unplugAfterFrames);
        phone.Plug();

        // Waits for a signal, or for the telephone to drop out by itself.
        const timespec slice{0, 200'000'000};
        for (;;) {
            const int signal = sigtimedwait(&signals, nullptr, &slice);
            if (signal > 0)
                break;
            if (!phone.IsPlugged()) {
                std::cout << "dropped out; ending" << std::endl;
                // The phone has already dropped out, so Unplug is skipped; the Phone is still
                // destroyed on return.
                return 0;
            }
        }
        phone.Unplug();
    } catch (const std::exception& error) {
        std::cerr << "kestrine-phone: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
